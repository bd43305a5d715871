// Sessions over the real TCP transport on loopback: plain, and with the
// stable connection (RC4, transparent reconnect) against our stable server.

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include "loopback_frame_server.h"
#include "network/transport/tcp_socket.h"
#include "network/stable/stable_connection.h"
#include "session_test_support.h"
#include "demo/stable_server/stable_server.h"

namespace Orvane::Network::Testing {
namespace {

// A game session as the game writes one: Score (3) is its one incoming
// message, whose values it collects.
class ScoreSession : public Session {
public:
    explicit ScoreSession(int32_t id) : Session(id) {}

    using Session::Add2SendQueue;

    void CollectScores()
    {
        (*s2cListener)[3] = Protocols::Score::Listener([this](const Protocols::Score& m) { scores.push_back(m.value); });
    }
    TcpSocket& tcp() const { return static_cast<TcpSocket&>(*client()); }

    std::vector<int32_t> scores;  // main thread
    int connected = 0;            // main thread

protected:
    void InitPtoIdType() override
    {
        s2cConstructors.resize(4);
        s2cConstructors[3] = [] { return std::make_shared<Protocols::Score>(); };
    }
    void OnConnected() override
    {
        ++connected;
        Session::OnConnected();
    }
};

class SessionTcpTest : public SessionTest {
protected:
    // Init over TCP with frames of 0.5 s (reconnect timing advances by
    // frames, not by the wall clock).
    std::shared_ptr<ScoreSession> MakeSession()
    {
        auto session = Session::Create<ScoreSession>(7);
        session->Init(OrvaneProtocolType::Tcp);
        session->tcp().SetFrameTimeSource([] { return 0.5f; });
        session->CollectScores();
        return session;
    }

    // Drains the main thread and runs the session's frame until `done`
    // holds; the deadline only guards against a hang.
    bool PumpUntil(ScoreSession& session, const std::function<bool()>& done)
    {
        const auto deadline = std::chrono::steady_clock::now() + kHangGuard;
        while (std::chrono::steady_clock::now() < deadline) {
            mainContext.Drain();
            if (done()) return true;
            session.Update();
            std::this_thread::yield();
        }
        return done();
    }

    static void QueuePings(ScoreSession& session, int32_t from, int32_t to)
    {
        for (int32_t serial = from; serial < to; ++serial) session.Add2SendQueue(std::make_shared<Protocols::Ping>(serial));
    }

    static std::vector<int32_t> Serials(int32_t count)
    {
        std::vector<int32_t> serials(static_cast<size_t>(count));
        for (int32_t i = 0; i < count; ++i) serials[static_cast<size_t>(i)] = i;
        return serials;
    }
};

// Messages queued before the connection and after it all come back, in
// order, through the send thread, the loopback, the receiving thread and
// the main thread's dispatch.
TEST_F(SessionTcpTest, PlainConnectionCarriesMessagesBothWays)
{
    LoopbackFrameServer server(3);
    auto session = MakeSession();
    session->Connect(server.Address());
    QueuePings(*session, 0, 5);
    ASSERT_TRUE(PumpUntil(*session, [&] { return session->connected == 1; }));

    QueuePings(*session, 5, 1000);
    ASSERT_TRUE(PumpUntil(*session, [&] { return session->scores.size() >= 1000; }));
    EXPECT_EQ(session->scores, Serials(1000));
}

// The server going away is a final error on plain TCP: the game's onError
// hears of it on the main thread, and the send thread ends.
TEST_F(SessionTcpTest, LostServerReachesTheGameAndEndsTheSendThread)
{
    LogWaiter waiter;
    auto server = std::make_unique<LoopbackFrameServer>(3);
    auto session = MakeSession();
    NetworkExceptionPtr error;
    session->client()->onError = [&](const NetworkExceptionPtr& e) { error = e; };
    session->Connect(server->Address());
    ASSERT_TRUE(PumpUntil(*session, [&] { return session->connected == 1; }));
    ASSERT_TRUE(waiter.WaitFor(" 开始执行"));

    server.reset();
    ASSERT_TRUE(PumpUntil(*session, [&] { return error != nullptr; }));
    EXPECT_FALSE(error->isPurposely);
    EXPECT_TRUE(session->client()->isDisposed());
    EXPECT_TRUE(waiter.WaitFor(" 结束执行"));
}

// Over the stable connection a dropped link is resumed without the game
// noticing: one onConnected, one send thread, every message once and in
// order.
TEST_F(SessionTcpTest, StableConnectionSurvivesADroppedLink)
{
    StableServer server;
    FrameEcho echo(3);  // used on the server's thread only
    server.SetStreamHandler([&](int32_t sessionId, std::span<const uint8_t> bytes) {
        const std::vector<uint8_t> replies = echo.Feed(bytes);
        if (!replies.empty()) server.Send(sessionId, replies);
    });

    auto session = MakeSession();
    session->tcp().stableConnection(std::make_shared<StableConnection>("gs", 1, 1 << 20));
    session->Connect(server.Address());
    QueuePings(*session, 0, 300);
    ASSERT_TRUE(PumpUntil(*session, [&] { return session->scores.size() >= 300; }));

    server.DropConnections();
    QueuePings(*session, 300, 600);
    ASSERT_TRUE(PumpUntil(*session, [&] { return session->scores.size() >= 600; }));

    EXPECT_EQ(session->scores, Serials(600));
    EXPECT_EQ(session->connected, 1);
    EXPECT_GE(server.ReconnectHandshakes(), 1);
    EXPECT_EQ(log.Count(Engine::LogLevel::Info, " 开始执行"), 1);
}

}  // namespace
}  // namespace Orvane::Network::Testing
