// KCP in memory: two sessions with the UDP session's settings over a
// simulated network (10..30 ms one way), one streaming fixed-size messages to
// the other. Reports CPU per delivered message (items_per_second) and the
// protocol's throughput in virtual time at 0 % and 10 % loss.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "platform/kcp/session.h"
#include "platform/kcp/simulated_network.h"

namespace {

using Engine::Kcp::LinkFaults;
using Engine::Kcp::Session;
using Engine::Kcp::SimulatedNetwork;

void Configure(Session& session)
{
    session.SetWindowSize(32, 128);
    session.SetNoDelay(true, 10, 2, true);
    session.SetMinRto(30);
    session.SetMtu(1200);
}

struct Transfer {
    uint64_t virtualMs;
    uint64_t datagrams;
};

Transfer Stream(double loss, size_t messageSize, size_t messages)
{
    SimulatedNetwork network(12345, LinkFaults{loss, 0.0, 10, 30});
    Session sender(1, [&](std::span<const uint8_t> p) { network.Send(SimulatedNetwork::Endpoint::A, p); });
    Session receiver(1, [&](std::span<const uint8_t> p) { network.Send(SimulatedNetwork::Endpoint::B, p); });
    Configure(sender);
    Configure(receiver);
    network.SetReceiver(SimulatedNetwork::Endpoint::A, [&](auto d) { sender.Input(d); });
    network.SetReceiver(SimulatedNetwork::Endpoint::B, [&](auto d) { receiver.Input(d); });

    const std::vector<uint8_t> message(messageSize, 0x5A);
    std::vector<uint8_t> buffer(messageSize);
    size_t sent = 0;
    size_t received = 0;
    while (received < messages) {
        const auto now = static_cast<uint32_t>(network.Now());
        sender.Update(now);
        receiver.Update(now);
        while (sent < messages && sender.WaitingSegments() < 256) {
            sender.Send(message);
            ++sent;
        }
        while (receiver.PeekSize() > 0) {
            receiver.Recv(buffer);
            ++received;
        }
        network.Advance(10);
    }
    return {network.Now(), network.Stats().sent};
}

void BM_KcpStream(benchmark::State& state)
{
    const double loss = static_cast<double>(state.range(0)) / 100.0;
    const auto messageSize = static_cast<size_t>(state.range(1));
    const size_t messages = messageSize <= 1024 ? 20000 : 1000;
    Transfer last{};
    for (auto _ : state) {
        last = Stream(loss, messageSize, messages);
        benchmark::DoNotOptimize(last);
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * messages));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * messages * messageSize));
    state.counters["virtual_msgs_per_s"] = static_cast<double>(messages) * 1000.0 / static_cast<double>(last.virtualMs);
    state.counters["virtual_MB_per_s"] =
        static_cast<double>(messages * messageSize) / 1000.0 / static_cast<double>(last.virtualMs);
    state.counters["datagrams_per_msg"] = static_cast<double>(last.datagrams) / static_cast<double>(messages);
}

BENCHMARK(BM_KcpStream)
    ->ArgNames({"loss_pct", "bytes"})
    ->Args({0, 256})
    ->Args({10, 256})
    ->Args({0, 16384})
    ->Args({10, 16384})
    ->Unit(benchmark::kMillisecond);

}  // namespace
