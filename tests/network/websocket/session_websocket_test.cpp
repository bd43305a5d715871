// A message session over the real WebSocket transport, end to end on
// loopback: packing on the main thread, one binary message per send (at
// once, or once per frame when immediate sending is off), the server's
// replies decoded and dispatched at once on the main thread; and over the
// stable connection through a dropped link.

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <span>
#include <thread>
#include <vector>

#include "network/session/message_session.h"
#include "network/transport/web_socket.h"
#include "network/stable/stable_connection.h"
#include "platform/core/dispatch_context.h"
#include "platform/core/log.h"
#include "tests/network/session/loopback_frame_server.h"
#include "tests/network/session/test_messages.h"
#include "tests/support/ws_server/ws_stable_gateway.h"
#include "tests/support/ws_server/ws_test_server.h"

namespace Orvane::Network::Testing {
namespace {

constexpr int MaxFrames = 5'000'000;

// A game session: Score (3) is its one incoming message, whose values it
// collects; it sends Ping.
class ScoreSession : public Session {
public:
    explicit ScoreSession(int32_t id) : Session(id) {}

    using Session::Add2SendQueue;

    void CollectScores()
    {
        (*s2cListener)[3] =
            Protocols::Score::Listener([this](const Protocols::Score& m) { scores.push_back(m.value); });
    }
    WebSocket& web() const { return static_cast<WebSocket&>(*client()); }

    std::vector<int32_t> scores;
    int connected = 0;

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

class SessionWebSocketTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        Engine::Log::SetConsoleEnabled(false);
        Engine::DispatchContext::SetCurrent(&mainContext);
    }
    void TearDown() override { Engine::DispatchContext::SetCurrent(nullptr); }

    std::shared_ptr<ScoreSession> MakeSession()
    {
        auto session = Session::Create<ScoreSession>(7);
        session->Init(OrvaneProtocolType::Web);
        session->web().SetFrameTimeSource([] { return 0.5f; });
        session->CollectScores();
        return session;
    }

    // Drains the main thread and runs the session's frame until `done`.
    bool StepFramesUntil(ScoreSession& session, const std::function<bool()>& done)
    {
        for (int frame = 0; frame < MaxFrames; ++frame) {
            mainContext.Drain();
            if (done()) return true;
            session.Update();
            std::this_thread::yield();
        }
        return done();
    }

    static void QueuePings(ScoreSession& session, int32_t from, int32_t to)
    {
        for (int32_t serial = from; serial < to; ++serial) {
            session.Add2SendQueue(std::make_shared<Protocols::Ping>(serial));
        }
    }

    static std::vector<int32_t> Serials(int32_t count)
    {
        std::vector<int32_t> serials(static_cast<size_t>(count));
        for (int32_t i = 0; i < count; ++i) serials[static_cast<size_t>(i)] = i;
        return serials;
    }

    // Answers every frame a connection sends with a Score of its fields.
    static void EchoFrames(WsTestServer& server)
    {
        auto echoes = std::make_shared<std::map<int32_t, FrameEcho>>();  // server thread only
        server.SetHooks({.onMessage = [&server, echoes](int32_t id, std::span<const uint8_t> message) {
            const std::vector<uint8_t> replies = echoes->try_emplace(id, int16_t{3}).first->second.Feed(message);
            if (!replies.empty()) server.Send(id, replies);
        }});
    }

    Engine::DispatchContext mainContext;
};

TEST_F(SessionWebSocketTest, ImmediateSendingSendsOneMessagePerQueuedMessage)
{
    WsTestServer server;
    EchoFrames(server);
    auto session = MakeSession();
    session->Connect(server.Url());
    ASSERT_TRUE(StepFramesUntil(*session, [&] { return session->connected == 1; }));

    QueuePings(*session, 0, 300);
    ASSERT_TRUE(StepFramesUntil(*session, [&] { return session->scores.size() >= 300; }));
    EXPECT_EQ(session->scores, Serials(300));
    EXPECT_EQ(server.MessagesReceived(), 300);
}

TEST_F(SessionWebSocketTest, CollectedSendingSendsOneMessagePerFrame)
{
    WsTestServer server;
    EchoFrames(server);
    auto session = MakeSession();
    session->websocketSendImmediately = false;
    session->Connect(server.Url());
    ASSERT_TRUE(StepFramesUntil(*session, [&] { return session->connected == 1; }));

    for (int32_t frame = 0; frame < 5; ++frame) {
        QueuePings(*session, frame * 10, frame * 10 + 10);
        EXPECT_EQ(server.MessagesReceived(), frame);
        session->Update();
        ASSERT_TRUE(StepFramesUntil(*session, [&] { return server.MessagesReceived() == frame + 1; }));
    }
    ASSERT_TRUE(StepFramesUntil(*session, [&] { return session->scores.size() >= 50; }));
    EXPECT_EQ(session->scores, Serials(50));
    EXPECT_EQ(server.MessagesReceived(), 5);
}

// Over the stable connection a dropped link is resumed without the game
// noticing: one onConnected, every message once and in order.
TEST_F(SessionWebSocketTest, StableConnectionSurvivesADroppedLink)
{
    WsStableGateway gateway;
    StableServer& backend = gateway.Backend();
    auto echo = std::make_shared<FrameEcho>(int16_t{3});  // the stable server's thread only
    backend.SetStreamHandler([&backend, echo](int32_t sessionId, std::span<const uint8_t> bytes) {
        const std::vector<uint8_t> replies = echo->Feed(bytes);
        if (!replies.empty()) backend.Send(sessionId, replies);
    });

    auto session = MakeSession();
    session->web().stableConnection(std::make_shared<StableConnection>("gs", 1, 1 << 20));
    session->Connect(gateway.Url());
    ASSERT_TRUE(StepFramesUntil(*session, [&] { return session->connected == 1; }));
    QueuePings(*session, 0, 300);
    ASSERT_TRUE(StepFramesUntil(*session, [&] { return session->scores.size() >= 300; }));

    backend.DropConnections();
    QueuePings(*session, 300, 600);
    ASSERT_TRUE(StepFramesUntil(*session, [&] { return session->scores.size() >= 600; }));
    EXPECT_EQ(session->scores, Serials(600));
    EXPECT_EQ(session->connected, 1);
    EXPECT_GE(backend.ReconnectHandshakes(), 1);
}

}  // namespace
}  // namespace Orvane::Network::Testing
