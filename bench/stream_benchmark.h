#pragma once
// The shared frame of the in-memory stream benchmarks (bench_kcp,
// bench_udp_kcp): one end streams fixed-size messages to the other over a
// simulated network, at the loss and message size of the benchmark's
// arguments, and the run reports CPU per delivered message plus the
// protocol's figures in virtual time.

#include <benchmark/benchmark.h>

#include <cstddef>
#include <cstdint>

namespace Bench {

// What one stream of `messages` took in virtual time.
struct StreamTransfer {
    int64_t virtualMs;
    uint64_t datagrams;
};

// Messages per stream: fewer of the large ones.
inline size_t StreamMessages(size_t messageSize) { return messageSize <= 1024 ? 20000 : 1000; }

// Runs stream(loss, messageSize, messages) once per iteration, with loss
// from argument 0 (percent) and the message size from argument 1. Returns
// the last run's transfer (a StreamTransfer or a type derived from it), for
// counters of the caller's own.
template <class Stream>
auto RunStreamBenchmark(benchmark::State& state, Stream&& stream)
{
    const double loss = static_cast<double>(state.range(0)) / 100.0;
    const auto messageSize = static_cast<size_t>(state.range(1));
    const size_t messages = StreamMessages(messageSize);
    decltype(stream(loss, messageSize, messages)) last{};
    for (auto _ : state) {
        last = stream(loss, messageSize, messages);
        benchmark::DoNotOptimize(last);
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * messages));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * messages * messageSize));
    const auto virtualMs = static_cast<double>(last.virtualMs);
    state.counters["virtual_msgs_per_s"] = static_cast<double>(messages) * 1000.0 / virtualMs;
    state.counters["virtual_MB_per_s"] = static_cast<double>(messages * messageSize) / 1000.0 / virtualMs;
    state.counters["datagrams_per_msg"] = static_cast<double>(last.datagrams) / static_cast<double>(messages);
    return last;
}

// The argument grid: 0 % and 10 % loss, 256-byte and 16 KiB messages.
inline void StreamArguments(benchmark::internal::Benchmark* benchmark)
{
    benchmark->ArgNames({"loss_pct", "bytes"})->Args({0, 256})->Args({10, 256})->Args({0, 16384})->Args({10, 16384});
    benchmark->Unit(benchmark::kMillisecond);
}

}  // namespace Bench
