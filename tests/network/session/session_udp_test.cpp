// A message session over the real UDP transport, end to end on loopback
// against our UDP server answering frame by frame: the send thread's passes
// through KCP, the replies decoded on the receiving thread and dispatched in
// order on the main thread, a disconnect by the game, and the server's close
// as the session's final error.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "network/transport/network_exception.h"
#include "network/transport/socket_error.h"
#include "session_test_support.h"
#include "test_messages.h"
#include "tests/support/udp_server/udp_test_server.h"

namespace Orvane::Network::Testing {
namespace {

constexpr int16_t ScoreId = 3;
constexpr int16_t NoticeId = 4;

// Outgoing, id 10: one text; the server answers it as a Notice of the text.
class Say final : public Client2Server {
public:
    explicit Say(std::string text) : text(std::move(text)) { ptoId(10); }

    std::string text;

    void Pack(Packer& packer) const override { packer.PackString(text); }

protected:
    void BuildString(int indentLevel, std::string& builder) const override
    {
        BuildFieldsString({{"text", text}}, indentLevel, builder);
    }
};

// A game session that collects the Scores and Notices it receives and the
// final error of its socket.
class EchoClient : public Session {
public:
    explicit EchoClient(int32_t id) : Session(id) {}

    using Session::Add2SendQueue;

    // The listeners live in this session's own table, so they may use it.
    void CollectReplies()
    {
        (*s2cListener)[ScoreId] =
            Protocols::Score::Listener([this](const Protocols::Score& m) { scores.push_back(m.value); });
        (*s2cListener)[NoticeId] =
            Protocols::Notice::Listener([this](const Protocols::Notice& m) { notices.push_back(m.text); });
    }

    std::vector<int32_t> scores;       // main thread
    std::vector<std::string> notices;  // main thread
    NetworkExceptionPtr error;         // main thread
    int connected = 0;                 // main thread

protected:
    void InitPtoIdType() override
    {
        s2cConstructors.resize(NoticeId + 1);
        s2cConstructors[ScoreId] = [] { return std::make_shared<Protocols::Score>(); };
        s2cConstructors[NoticeId] = [] { return std::make_shared<Protocols::Notice>(); };
    }
    void OnConnected() override
    {
        ++connected;
        Session::OnConnected();
    }
};

// The socket error number inside a UdpException, or nothing.
std::optional<int32_t> InnerSocketError(const NetworkException& error)
{
    const auto* udp = dynamic_cast<const UdpException*>(&error);
    if (udp == nullptr || !udp->innerException) return std::nullopt;
    try {
        std::rethrow_exception(udp->innerException);
    } catch (const SocketException& socketError) {
        return socketError.ErrorCode();
    } catch (...) {
        return std::nullopt;
    }
}

std::vector<int32_t> Serials(int32_t from, int32_t to)
{
    std::vector<int32_t> serials;
    for (int32_t serial = from; serial < to; ++serial) serials.push_back(serial);
    return serials;
}

// Every frame of every message the server received.
size_t FramesReceived(const UdpTestServer& server)
{
    size_t frames = 0;
    for (const Bytes& message : server.Messages()) frames += ParseFrames(message).size();
    return frames;
}

class SessionUdpTest : public SessionTest {
protected:
    // A server that answers each Ping with a Score of its serial.
    static UdpServerBehaviour ScoreReplies() { return UdpServerBehaviour{.frameReplyId = ScoreId}; }

    std::shared_ptr<EchoClient> MakeSession()
    {
        auto session = Session::Create<EchoClient>(7);
        session->Init(OrvaneProtocolType::Udp);
        session->CollectReplies();
        session->client()->onError = [weak = std::weak_ptr<EchoClient>(session)](const NetworkExceptionPtr& e) {
            if (const std::shared_ptr<EchoClient> alive = weak.lock()) alive->error = e;
        };
        return session;
    }

    // Connects and waits for one round trip, so the send thread is running.
    void ConnectAndRoundTrip(EchoClient& session, const UdpTestServer& server)
    {
        session.Connect(server.Address());
        session.Add2SendQueue(std::make_shared<Protocols::Ping>(-1));
        ASSERT_TRUE(PumpUntil(session, [&] { return session.scores.size() == 1; }));
    }

    // The game's frames: the main thread's posted work, then the session's
    // Update (KCP clock, pings), until `done` holds; the deadline only
    // guards against a hang.
    bool PumpUntil(EchoClient& session, const std::function<bool()>& done)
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

    static void QueuePings(EchoClient& session, int32_t from, int32_t to)
    {
        for (int32_t serial = from; serial < to; ++serial) {
            session.Add2SendQueue(std::make_shared<Protocols::Ping>(serial));
        }
    }
};

// Each message leaves in a pass of its own as soon as it is queued: the
// server has it before the game runs another frame, whatever the
// WebSocket-only flag says. Its reply comes back as a Score.
TEST_F(SessionUdpTest, EachQueuedMessageLeavesAtOnce)
{
    for (const bool websocketSendImmediately : {true, false}) {
        SCOPED_TRACE(websocketSendImmediately ? "websocketSendImmediately" : "!websocketSendImmediately");
        UdpTestServer server(ScoreReplies());
        auto session = MakeSession();
        session->websocketSendImmediately = websocketSendImmediately;
        session->Connect(server.Address());
        ASSERT_TRUE(PumpUntil(*session, [&] { return session->connected == 1; }));

        for (int32_t serial = 0; serial < 20; ++serial) {
            const auto sent = static_cast<size_t>(serial + 1);
            session->Add2SendQueue(std::make_shared<Protocols::Ping>(serial));
            ASSERT_TRUE(server.WaitUntil([&] { return server.Messages().size() == sent; }));
            ASSERT_TRUE(PumpUntil(*session, [&] { return session->scores.size() == sent; }));
        }
        EXPECT_EQ(session->scores, Serials(0, 20));
        for (const Bytes& message : server.Messages()) EXPECT_EQ(ParseFrames(message).size(), 1u);
    }
}

// Messages queued before the connection is ready leave together in the
// send thread's first pass; a thousand queued within one frame all come
// back, decoded and dispatched in the order sent.
TEST_F(SessionUdpTest, MessagesQueuedTogetherComeBackInOrder)
{
    UdpTestServer server(ScoreReplies());
    auto session = MakeSession();
    session->Connect(server.Address());
    QueuePings(*session, 0, 5);
    ASSERT_TRUE(PumpUntil(*session, [&] { return session->scores.size() == 5; }));
    ASSERT_EQ(server.Messages().size(), 1u);
    EXPECT_EQ(ParseFrames(server.Messages().front()).size(), 5u);

    QueuePings(*session, 5, 1000);
    ASSERT_TRUE(PumpUntil(*session, [&] { return session->scores.size() >= 1000; }));
    EXPECT_EQ(session->scores, Serials(0, 1000));
    EXPECT_EQ(FramesReceived(server), 1000u);
    EXPECT_EQ(session->connected, 1);
}

// A frame longer than one write crosses in chunks of 64 KB both ways; the
// server joins the pieces before it answers, and the session's reader joins
// the reply's pieces into one message.
TEST_F(SessionUdpTest, FramesLongerThanOneWriteArriveWhole)
{
    UdpTestServer server(UdpServerBehaviour{.frameReplyId = NoticeId});
    auto session = MakeSession();
    session->isEnabledDump = false;  // keeps the long texts out of the log
    session->Connect(server.Address());

    std::vector<std::string> texts;
    for (const size_t length : {200000u, 1u, 65536u, 70000u}) {
        std::string text(length, ' ');
        for (size_t i = 0; i < length; ++i) text[i] = static_cast<char>('a' + (i + texts.size()) % 23);
        texts.push_back(std::move(text));
    }
    for (const std::string& text : texts) session->Add2SendQueue(std::make_shared<Say>(text));
    ASSERT_TRUE(PumpUntil(*session, [&] { return session->notices.size() == texts.size(); }));
    EXPECT_EQ(session->notices, texts);
    EXPECT_GT(server.Messages().size(), texts.size());  // the long frames went in pieces
}

// A disconnect by the game closes actively: one FIN_SYN reaches the server,
// onError reports the flag given and no inner error, the socket is disposed
// and the send thread ends; a message queued afterwards is refused.
TEST_F(SessionUdpTest, DisconnectEndsTheSessionWithTheFlagGiven)
{
    struct Case {
        const char* name;
        std::function<void(EchoClient&)> disconnect;
        bool isPurposely;
    };
    const Case cases[] = {
        {"Disconnect()", [](EchoClient& session) { session.Disconnect(); }, true},
        {"Disconnect(false)", [](EchoClient& session) { session.Disconnect(false); }, false},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        log.Clear();
        LogWaiter waiter;
        UdpTestServer server(ScoreReplies());
        auto session = MakeSession();
        ConnectAndRoundTrip(*session, server);
        ASSERT_FALSE(HasFatalFailure());

        test.disconnect(*session);
        ASSERT_TRUE(PumpUntil(*session, [&] { return session->error != nullptr; }));
        EXPECT_EQ(session->error->isPurposely, test.isPurposely);
        ASSERT_NE(dynamic_cast<const UdpException*>(session->error.get()), nullptr);
        EXPECT_FALSE(dynamic_cast<const UdpException&>(*session->error).innerException);
        EXPECT_TRUE(session->client()->isDisposed());
        EXPECT_TRUE(waiter.WaitFor(" 结束执行"));
        EXPECT_TRUE(server.WaitUntil([&] { return server.CountReceived(UdpServerPeer::CmdFinSyn) == 1; }));

        session->Add2SendQueue(std::make_shared<Protocols::Ping>(1));
        EXPECT_EQ(log.Count(Engine::LogLevel::Warning, "EchoClient Add2SendQueue client 不可用"), 1);
    }
}

// The server's close handshake is the session's final error: its FIN_SYN is
// answered with a FIN_ACK, onError reports a lost connection (not
// purposeful, socket error 10054), the socket is disposed and the send
// thread ends.
TEST_F(SessionUdpTest, ServerCloseReachesTheGameAsFinalError)
{
    LogWaiter waiter;
    UdpTestServer server(ScoreReplies());
    auto session = MakeSession();
    ConnectAndRoundTrip(*session, server);
    ASSERT_FALSE(HasFatalFailure());

    server.CloseSessions();
    ASSERT_TRUE(PumpUntil(*session, [&] { return session->error != nullptr; }));
    EXPECT_FALSE(session->error->isPurposely);
    EXPECT_EQ(InnerSocketError(*session->error), static_cast<int32_t>(SocketError::ConnectionReset));
    EXPECT_TRUE(session->client()->isDisposed());
    EXPECT_TRUE(waiter.WaitFor(" 结束执行"));
    EXPECT_TRUE(server.WaitUntil([&] { return server.CountReceived(UdpServerPeer::CmdFinAck) == 1; }));
    EXPECT_EQ(server.CountReceived(UdpServerPeer::CmdFinSyn), 0);
    EXPECT_EQ(server.EstablishedCount(), 0);
}

}  // namespace
}  // namespace Orvane::Network::Testing
