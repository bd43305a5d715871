// Messages per second end to end through a message session on loopback:
// Add2SendQueue on the main thread, the send thread (packing, one write per
// pass), the TCP transport (with the stable connection: RC4 both ways and
// the resend buffer), a loopback peer that answers every frame with one
// incoming record, the receiving thread (framing, decoding), and the main
// thread's dispatch to the listener.
//
// Each iteration sends a batch of messages and pumps the main thread until
// all their answers were dispatched. Dump logging is off, as in a release
// build.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <span>
#include <stdexcept>
#include <vector>

#include "network/session/message_session.h"
#include "network/transport/tcp_socket.h"
#include "network/stable/stable_connection.h"
#include "platform/core/dispatch_context.h"
#include "platform/core/log.h"
#include "tests/network/session/loopback_frame_server.h"
#include "tests/network/session/test_messages.h"
#include "demo/stable_server/stable_server.h"

namespace {

using Orvane::Network::OrvaneProtocolType;
using Orvane::Network::Session;

constexpr int16_t kScoreId = 3;

class CountingSession : public Session {
public:
    explicit CountingSession(int32_t id) : Session(id) {}

    using Session::Add2SendQueue;

    void CountScores()
    {
        (*s2cListener)[kScoreId] = Protocols::Score::Listener([this](const Protocols::Score&) { ++received; });
    }
    Orvane::Network::TcpSocket& tcp() const { return static_cast<Orvane::Network::TcpSocket&>(*client()); }

    int64_t received = 0;  // main thread
    bool connected = false;

protected:
    void InitPtoIdType() override
    {
        s2cConstructors.resize(kScoreId + 1);
        s2cConstructors[kScoreId] = [] { return std::make_shared<Protocols::Score>(); };
    }
    void OnConnected() override
    {
        connected = true;
        Session::OnConnected();
    }
};

// The test thread as main thread, and a connected session to `address`.
struct Client {
    explicit Client(const std::string& address, bool stable)
    {
        Engine::Log::SetConsoleEnabled(false);
        Engine::DispatchContext::SetCurrent(&mainContext);
        session = Session::Create<CountingSession>(1);
        session->isEnabledDump = false;
        session->Init(OrvaneProtocolType::Tcp);
        session->tcp().SetFrameTimeSource([] { return 0.0f; });
        if (stable) session->tcp().stableConnection(std::make_shared<StableConnection>("gs", 1, 1 << 22));
        session->CountScores();
        session->Connect(address);
        PumpUntil([this] { return session->connected; });
    }
    ~Client()
    {
        session.reset();
        mainContext.Drain();
        Engine::DispatchContext::SetCurrent(nullptr);
    }

    template <class Done>
    void PumpUntil(Done done)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (!done()) {
            if (std::chrono::steady_clock::now() > deadline) throw std::runtime_error("loopback peer stopped answering");
            mainContext.Drain();
        }
    }

    // Sends `count` messages and waits for all their answers.
    void RoundTrip(int32_t count)
    {
        const int64_t target = session->received + count;
        for (int32_t serial = 0; serial < count; ++serial) {
            session->Add2SendQueue(std::make_shared<Protocols::Ping>(serial));
        }
        PumpUntil([&] { return session->received >= target; });
    }

    Engine::DispatchContext mainContext;
    std::shared_ptr<CountingSession> session;
};

void Run(benchmark::State& state, Client& client)
{
    const auto batch = static_cast<int32_t>(state.range(0));
    for (auto _ : state) client.RoundTrip(batch);
    // items_per_second: messages per second, there and back.
    state.SetItemsProcessed(state.iterations() * batch);
}

void BM_SessionPlainTcp(benchmark::State& state)
{
    Orvane::Network::Testing::LoopbackFrameServer server(kScoreId);
    Client client(server.Address(), false);
    Run(state, client);
}

void BM_SessionStableConnection(benchmark::State& state)
{
    Orvane::Network::Testing::StableServer server;
    Orvane::Network::Testing::FrameEcho echo(kScoreId);
    server.SetStreamHandler([&](int32_t sessionId, std::span<const uint8_t> bytes) {
        const std::vector<uint8_t> replies = echo.Feed(bytes);
        if (!replies.empty()) server.Send(sessionId, replies);
    });
    Client client(server.Address(), true);
    Run(state, client);
}

}  // namespace

BENCHMARK(BM_SessionPlainTcp)->Arg(1)->Arg(100)->Arg(1000)->UseRealTime();
BENCHMARK(BM_SessionStableConnection)->Arg(1)->Arg(100)->Arg(1000)->UseRealTime();
