// KCP in memory: two sessions with the UDP session's settings over a
// simulated network (10..30 ms one way), one streaming fixed-size messages to
// the other. Reports CPU per delivered message (items_per_second) and the
// protocol's throughput in virtual time at 0 % and 10 % loss.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "bench/stream_benchmark.h"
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

Bench::StreamTransfer Stream(double loss, size_t messageSize, size_t messages)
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
    return {static_cast<int64_t>(network.Now()), network.Stats().sent};
}

void BM_KcpStream(benchmark::State& state) { Bench::RunStreamBenchmark(state, Stream); }

BENCHMARK(BM_KcpStream)->Apply(Bench::StreamArguments);

}  // namespace
