// The WebSocket transport carrying a stable connection, against the stable
// server behind our WebSocket gateway: the handshake in messages, the
// transparent reconnect with resend in both directions, refused
// reconnects, and a handshake reply that does not parse.

#include <gtest/gtest.h>

#include <mutex>
#include <random>

#include "tests/network/websocket/websocket_test_support.h"
#include "tests/support/ws_server/ws_stable_gateway.h"

namespace Orvane::Network::Testing {
namespace {

using EState = SocketBase::EState;
using Engine::LogLevel;

class WebSocketStableTest : public WebSocketTest {
protected:
    // Starts the gateway; its stable server echoes every client byte back.
    void StartServer(StableServerOptions backend = {})
    {
        gateway = std::make_unique<WsStableGateway>(WsServerOptions{}, backend);
        StableServer& server = gateway->Backend();
        server.SetStreamHandler([this, &server](int32_t sessionId, std::span<const uint8_t> bytes) {
            {
                std::lock_guard lock(serverMutex);
                serverReceived.insert(serverReceived.end(), bytes.begin(), bytes.end());
            }
            server.Send(sessionId, bytes);
        });
    }

    Bytes ServerReceived() const
    {
        std::lock_guard lock(serverMutex);
        return serverReceived;
    }

    // A socket with a stable connection that completed its first handshake.
    std::shared_ptr<WebSocket> Handshaken(SocketEvents& events)
    {
        auto socket = MakeSocket(events);
        socket->stableConnection(MakeStable(events));
        socket->Connect(gateway->Url());
        EXPECT_TRUE(StepFramesUntil([&] { return events.connected == 1; }));
        return socket;
    }

    std::string Prefix() const { return "3.5 socket id:7 " + gateway->Url(); }

    mutable std::mutex serverMutex;
    Bytes serverReceived;
    // Last: destroyed (its threads joined) before what its handler uses.
    std::unique_ptr<WsStableGateway> gateway;
};

TEST_F(WebSocketStableTest, HandshakeInMessagesThenEncryptedTrafficBothWays)
{
    StartServer();
    SocketEvents events;
    auto socket = MakeSocket(events);
    auto stable = MakeStable(events);
    socket->stableConnection(stable);
    socket->Connect(gateway->Url());

    // The reply arrives before the state changes; onConnected after a drain.
    ASSERT_TRUE(UpdateUntil([&] { return socket->state() == EState::Connected; }));
    EXPECT_EQ(events.connected, 0);
    mainContext.Drain();
    EXPECT_EQ(events.connected, 1);
    EXPECT_EQ(stable->id(), 1);
    EXPECT_EQ(LogCount(LogLevel::Info, Prefix() + " scp id:0 发送握手"), 1);
    EXPECT_EQ(LogCount(LogLevel::Info, Prefix() + " scp id:1 握手成功"), 1);
    EXPECT_EQ(gateway->Backend().ConnectHandshakes(), 1);

    EXPECT_TRUE(Send(*socket, ToBytes("hello over rc4")));
    ASSERT_TRUE(StepFramesUntil([&] { return events.received == ToBytes("hello over rc4"); }));
    EXPECT_EQ(ServerReceived(), ToBytes("hello over rc4"));
    EXPECT_EQ(stable->sentLength, 14u);
    EXPECT_EQ(stable->receivedLength, 14u);
}

TEST_F(WebSocketStableTest, SendBeforeTheFirstHandshakeIsRefused)
{
    StartServer();
    SocketEvents events;
    auto socket = MakeSocket(events);
    socket->stableConnection(MakeStable(events));
    EXPECT_FALSE(Send(*socket, ToBytes("early")));
    socket->Connect(gateway->Url());
    EXPECT_FALSE(Send(*socket, ToBytes("early")));
    EXPECT_EQ(LogCount(LogLevel::Warning, " scp 从未握手成功，不可发送"), 2);
    ASSERT_TRUE(StepFramesUntil([&] { return events.connected == 1; }));
    StepFrames(20);
    EXPECT_TRUE(ServerReceived().empty());
}

// The stable server drops the link at chosen points of the client's stream
// (the rest of that read unseen) while both sides keep sending: every
// reconnect resends what the other side missed, so both streams arrive
// whole, in order, once; the game sees one onConnected.
TEST_F(WebSocketStableTest, ReconnectsResendWhatEachSideMissed)
{
    StartServer();
    SocketEvents events;
    auto socket = Handshaken(events);

    std::mt19937 random(7);
    Bytes sent;
    constexpr int Drops = 10;
    for (int drop = 0; drop < Drops; ++drop) {
        gateway->Backend().DropAfterReceiving(std::uniform_int_distribution<uint32_t>(1, 200)(random));
        for (int message = 0; message < 20; ++message) {
            Bytes bytes(std::uniform_int_distribution<size_t>(10, 40)(random));
            for (uint8_t& byte : bytes) byte = static_cast<uint8_t>(random());
            sent.insert(sent.end(), bytes.begin(), bytes.end());
            // Also while reconnecting: kept for the resend.
            EXPECT_TRUE(Send(*socket, bytes));
            StepFrames(1);
        }
        ASSERT_TRUE(StepFramesUntil([&] { return events.reconnected == drop + 1; })) << "drop " << drop;
    }
    ASSERT_TRUE(StepFramesUntil([&] { return events.received.size() >= sent.size(); }));
    EXPECT_EQ(ServerReceived(), sent);
    EXPECT_EQ(events.received, sent);
    EXPECT_EQ(events.connected, 1);
    EXPECT_EQ(events.errors, 0);
    EXPECT_GE(events.tryReconnect, Drops);
    EXPECT_EQ(gateway->Backend().ReconnectHandshakes(), Drops);
    EXPECT_EQ(LogCount(LogLevel::Info, Prefix() + " scp id:1 发送重连握手"), Drops);
    EXPECT_EQ(LogCount(LogLevel::Info, Prefix() + " scp id:1 重连握手成功"), Drops);
    EXPECT_EQ(LogCount(LogLevel::Info, "3.5 socket id:7 2 秒后调用重连"), Drops);
}

TEST_F(WebSocketStableTest, RefusedReconnectEndsTheSocketWithTheFirstCause)
{
    StableServerOptions backend;
    backend.reconnectStatusOverride = 403;
    StartServer(backend);
    SocketEvents events;
    auto socket = Handshaken(events);

    gateway->Backend().DropConnections();
    ASSERT_TRUE(StepFramesUntil([&] { return events.errors == 1; }));
    EXPECT_EQ(LogCount(LogLevel::Warning, Prefix() + " scp id:1 重连握手失败"), 1);
    // The outage's first cause: the lost link.
    EXPECT_EQ(events.error->ToString(), "CloseCode: 1006, Reason: .");
    EXPECT_TRUE(socket->isDisposed());
    EXPECT_EQ(events.tryReconnect, 1);
}

// A reply that does not parse is raised inside the message event: the
// client closes with 1011, and the close event makes it a failed attempt,
// so the connect does not hang in Connecting but gives up after nine.
TEST_F(WebSocketStableTest, UnparsableReplyClosesWithInternalErrorAndGivesUp)
{
    StableServerOptions backend;
    backend.fault = HandshakeFault::Garbage;
    StartServer(backend);
    SocketEvents events;
    auto socket = MakeSocket(events);
    socket->stableConnection(MakeStable(events));
    socket->Connect(gateway->Url());

    ASSERT_TRUE(StepFramesUntil([&] { return events.errors == 1; }));
    EXPECT_EQ(LogCount(LogLevel::Info, " 次尝试重连"), 9);
    EXPECT_EQ(LogCount(LogLevel::Warning, "3.5 socket id:7 尝试重连次数已达 10 次，放弃尝试重连"), 1);
    EXPECT_EQ(LogCount(LogLevel::Error, "event handler failed, closing with 1011"), 10);
    EXPECT_EQ(events.error->ToString(), "CloseCode: 1011, Reason: .");
    EXPECT_EQ(events.connected, 0);
    EXPECT_EQ(events.tryReconnect, 0);  // no handshake ever completed
    ASSERT_TRUE(StepFramesUntil([&] { return gateway->Front().ClientCloseCodes().size() == 10; }));
    EXPECT_EQ(gateway->Front().ClientCloseCodes(), std::vector<uint16_t>(10, 1011));
}

TEST_F(WebSocketStableTest, GivesUpAfterNineAttemptsWhenTheServerIsGone)
{
    StartServer();
    SocketEvents events;
    auto socket = Handshaken(events);

    gateway.reset();
    ASSERT_TRUE(StepFramesUntil([&] { return events.errors == 1; }));
    EXPECT_EQ(LogCount(LogLevel::Info, " 调用重连"), 9);
    EXPECT_EQ(events.tryReconnect, 10);  // the outage's start, then each failed attempt
    EXPECT_EQ(events.error->ToString(), "CloseCode: 1006, Reason: .");
    EXPECT_TRUE(socket->isDisposed());
}

TEST_F(WebSocketStableTest, ReceiveTimeOutReconnects)
{
    StartServer();
    SocketEvents events;
    auto socket = Handshaken(events);
    socket->SetReceiveTimeout(1.0f);

    ASSERT_TRUE(StepFramesUntil([&] { return events.reconnected == 1; }));
    EXPECT_EQ(LogCount(LogLevel::Warning, "3.5 socket id:7 接收超时, 尝试重新连接"), 1);
    EXPECT_EQ(LogCount(LogLevel::Info, Prefix() + " 调用关闭连接"), 1);
    EXPECT_EQ(events.errors, 0);
    EXPECT_EQ(socket->state(), EState::Connected);
}

}  // namespace
}  // namespace Orvane::Network::Testing
