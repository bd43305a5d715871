// The UDP transport's cost over KCP alone (bench_kcp):
//   - BM_UdpSessionStream: a UdpSession streaming fixed-size messages to our
//     server peer over a simulated network (10..30 ms one way) at 0 % and
//     10 % loss; CPU per delivered message covers both ends, the datagram
//     header layer and the network.
//   - BM_UdpSocketEcho: round trips of one message through a UdpSocket and
//     our UDP server on loopback (send thread, I/O thread, echo).

#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <span>
#include <stdexcept>
#include <vector>

#include "bench/stream_benchmark.h"
#include "network/transport/udp_session.h"
#include "network/transport/udp_socket.h"
#include "platform/core/dispatch_context.h"
#include "platform/core/log.h"
#include "platform/kcp/simulated_network.h"
#include "tests/support/udp_server/udp_server_peer.h"
#include "tests/support/udp_server/udp_test_server.h"

namespace {

using Engine::Kcp::LinkFaults;
using Engine::Kcp::SimulatedNetwork;
using Orvane::ByteToolkit::ByteBuffer;
using Orvane::Network::UdpPacket;
using Orvane::Network::UdpSession;
using Orvane::Network::UdpSocket;
using Orvane::Network::Testing::UdpServerBehaviour;
using Orvane::Network::Testing::UdpServerPeer;
using Orvane::Network::Testing::UdpTestServer;

// Both ends run on the calling thread in simulated time, so a link delay costs no real waiting.
// The duration returned is simulated time from the end of the handshake; the datagram count is
// read once at the end, with nothing subtracted for the handshake.
Bench::StreamTransfer Stream(double loss, size_t messageSize, size_t messages)
{
    SimulatedNetwork network(12345, LinkFaults{loss, 0.0, 10, 30});
    int32_t now = 0;
    size_t received = 0;
    UdpServerBehaviour quiet;
    quiet.echoMessages = false;
    // The endpoint given to Send is the sending side: the peer sends as B and its datagrams come
    // out at A's receiver, which feeds the session.
    UdpServerPeer peer(1000, 77, quiet, [&](std::span<const uint8_t> d) { network.Send(SimulatedNetwork::Endpoint::B, d); });
    // The session's clock reads `now` by reference, so its timers move only when the loops below
    // advance it.
    UdpSession session([&] { return now; }, [] { return UdpSession::WallClockTime{}; });
    session.outputHandler = [&](std::span<const uint8_t> d) { network.Send(SimulatedNetwork::Endpoint::A, d); };
    network.SetReceiver(SimulatedNetwork::Endpoint::A, [&](auto d) { session.OnPacket(UdpPacket::Decode(d)); });
    network.SetReceiver(SimulatedNetwork::Endpoint::B, [&](auto d) {
        // One datagram may complete no message, or several when it fills a gap in the sequence, so
        // progress is the growth of the peer's list.
        const size_t before = peer.Messages().size();
        peer.Input(d, static_cast<uint32_t>(now));
        received += peer.Messages().size() - before;
    });

    // The handshake may lose its server SYN at 10 % loss: start again.
    while (session.state() != UdpSession::STATE::ESTABLISHED) {
        if (session.state() == UdpSession::STATE::NONE) {
            session.Connect();
        }
        // The clock moves before the network delivers, because the receiver at B passes `now` to
        // the peer along with each datagram.
        now += 10;
        network.Advance(10);
        session.Update();
        peer.Update(static_cast<uint32_t>(now));
    }
    const int64_t start = now;
    const std::vector<uint8_t> message(messageSize, 0x5A);
    size_t sent = 0;
    while (received < messages) {
        // Keeps the send queue filled without handing over the whole stream at once. The check
        // precedes each write: at 255 waiting segments one more message still goes in whole, even
        // if it takes several segments.
        while (sent < messages && session.kcp()->WaitingSegments() < 256) {
            session.Write(message);
            ++sent;
        }
        now += 10;
        network.Advance(10);
        session.Update();
        peer.Update(static_cast<uint32_t>(now));
    }
    if (session.state() != UdpSession::STATE::ESTABLISHED) {
        throw std::runtime_error("session closed during the stream");
    }
    return {now - start, network.Stats().sent};
}

void BM_UdpSessionStream(benchmark::State& state)
{
    Engine::Log::SetConsoleEnabled(false);
    Bench::RunStreamBenchmark(state, Stream);
}

BENCHMARK(BM_UdpSessionStream)->Apply(Bench::StreamArguments);

void BM_UdpSocketEcho(benchmark::State& state)
{
    Engine::Log::SetConsoleEnabled(false);
    Engine::DispatchContext mainContext;
    Engine::DispatchContext::SetCurrent(&mainContext);
    {
        UdpTestServer server;
        auto socket = std::make_shared<UdpSocket>(1);
        socket->SetMaxReceiveOneStep(UdpSocket::DEFAULT_MAX_RECEIVE);
        std::atomic<int64_t> echoed{0};
        bool connected = false;
        socket->onConnected.AddListener([&] { connected = true; });
        socket->onRead.AddListener([&](ByteBuffer& buffer) {
            // Counts bytes, not reads, so the total holds however the echoes are divided among
            // callbacks.
            echoed += buffer.length();
            buffer.Reset();
        });
        socket->Connect(server.Address());
        // This thread plays the main thread, so the wait itself has to drain the context and
        // update the socket.
        while (!connected) {
            mainContext.Drain();
            socket->Update();
        }
        const std::vector<uint8_t> message(static_cast<size_t>(state.range(0)), 0x42);
        ByteBuffer buffer;
        int64_t expected = 0;
        for (auto _ : state) {
            buffer.WriteFrom(std::span<const uint8_t>(message), 0, static_cast<int32_t>(message.size()));
            socket->Send(buffer);
            // Both totals run across iterations: with 256-byte messages the third iteration waits
            // for 768.
            expected += static_cast<int64_t>(message.size());
            // The next message leaves only once this one is back, so an iteration measures a full
            // round trip, not pipelined throughput.
            while (echoed.load() < expected) {
                socket->Update();
            }
        }
        state.SetItemsProcessed(state.iterations());
        state.SetBytesProcessed(state.iterations() * state.range(0));
    }
    // The current context points at a local, so it is cleared before that local goes out of scope.
    Engine::DispatchContext::SetCurrent(nullptr);
}

// Wall time is needed because the work on other threads would not show in this thread's CPU time.
BENCHMARK(BM_UdpSocketEcho)->ArgNames({"bytes"})->Arg(256)->Arg(16384)->UseRealTime();

}  // namespace
