// KCP in memory: two sessions with the UDP session's settings over a
// simulated network (10..30 ms one way), one streaming fixed-size messages to
// the other. Reports CPU per delivered message (items_per_second), the
// protocol's throughput in virtual time at 0 % and 10 % loss, the PUSH
// segments sent beyond the data's own (resends, in percent of the data
// segments) and the wire bytes of both ends per delivered byte. It uses only
// the session's public interface and counts from the wire, so the same
// program builds against earlier versions of the session for comparison
// (docs/kcp.md).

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

// What both ends put on the wire.
struct WireTally {
    uint64_t bytes = 0;
    uint64_t pushSegments = 0;

    void Count(std::span<const uint8_t> packet)
    {
        bytes += packet.size();
        for (size_t at = 0; packet.size() - at >= Engine::Kcp::HeaderSize;) {
            const auto header = Engine::Kcp::DecodeHeader(packet.subspan(at).first<Engine::Kcp::HeaderSize>());
            pushSegments += header.command == Engine::Kcp::Command::Push ? 1 : 0;
            at += Engine::Kcp::HeaderSize + header.length;
        }
    }
};

struct KcpTransfer : Bench::StreamTransfer {
    WireTally wire;
};

KcpTransfer Stream(double loss, size_t messageSize, size_t messages)
{
    SimulatedNetwork network(12345, LinkFaults{loss, 0.0, 10, 30});
    WireTally wire;
    Session sender(1, [&](std::span<const uint8_t> p) {
        wire.Count(p);
        network.Send(SimulatedNetwork::Endpoint::A, p);
    });
    Session receiver(1, [&](std::span<const uint8_t> p) {
        wire.Count(p);
        network.Send(SimulatedNetwork::Endpoint::B, p);
    });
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
    KcpTransfer transfer;
    transfer.virtualMs = static_cast<int64_t>(network.Now());
    transfer.datagrams = network.Stats().sent;
    transfer.wire = wire;
    return transfer;
}

void BM_KcpStream(benchmark::State& state)
{
    const KcpTransfer last = Bench::RunStreamBenchmark(state, Stream);
    const auto messageSize = static_cast<uint64_t>(state.range(1));
    const uint64_t messages = Bench::StreamMessages(messageSize);
    const uint64_t mss = 1200 - Engine::Kcp::HeaderSize;
    const auto dataSegments = static_cast<double>(messages * ((messageSize + mss - 1) / mss));
    state.counters["push_beyond_data_pct"] =
        (static_cast<double>(last.wire.pushSegments) - dataSegments) * 100.0 / dataSegments;
    state.counters["wire_bytes_per_byte"] =
        static_cast<double>(last.wire.bytes) / static_cast<double>(messages * messageSize);
}

BENCHMARK(BM_KcpStream)->Apply(Bench::StreamArguments);

}  // namespace
