// The TCP transport carrying a stable connection, against our own server:
// the handshake, the transparent reconnect with resend in both directions,
// the reconnect limits, and servers that misbehave.

#include <gtest/gtest.h>

#include <fmt/format.h>

#include "network/stable/dh64.h"
#include "tests/network/tcp/tcp_test_support.h"
#include "demo/stable_server/stable_server.h"

namespace Orvane::Network::Testing {
namespace {

using EState = SocketBase::EState;
using Engine::LogLevel;

// Fixture that pairs the client socket with a StableServer. The handler runs outside the test
// thread, so what it shares with the test is either atomic or guarded by serverMutex.
class TcpStableTest : public TcpTest {
protected:
    // Starts the server, echoing every client byte back.
    void StartServer(StableServerOptions options = {})
    {
        // Assigned before the handler is set, because the handler sends through this pointer. A
        // second call replaces the server but keeps the bytes already in serverReceived.
        server = std::make_unique<StableServer>(options);
        server->SetStreamHandler([this](int32_t sessionId, std::span<const uint8_t> bytes) {
            {
                // The inner scope releases the lock before the echo, so the mutex is not held
                // during a call into the server.
                std::lock_guard lock(serverMutex);
                serverReceived.insert(serverReceived.end(), bytes.begin(), bytes.end());
            }
            if (echo) server->Send(sessionId, bytes);
        });
    }

    std::vector<uint8_t> ServerReceived() const
    {
        std::lock_guard lock(serverMutex);
        return serverReceived;
    }

    // A socket with a stable connection that completed its first handshake.
    std::shared_ptr<TcpSocket> Handshaken(SocketEvents& events)
    {
        auto socket = MakeSocket(events);
        // The stable connection has to be attached before Connect, so that the handshake is part
        // of connecting and onConnected means that it has completed.
        socket->stableConnection(MakeStable(events));
        socket->Connect(server->Address());
        EXPECT_TRUE(PumpUntil([&] { return events.connected == 1; }));
        return socket;
    }

    // Runs frames until the socket reconnected `count` times in all.
    bool ReconnectedTimes(SocketEvents& events, int count)
    {
        // The counter is never reset, so a test that expects a second outage has to ask for 2. The
        // exact comparison also fails if there are more reconnects than expected.
        return PumpUntil([&] { return events.reconnected == count; }, true);
    }

    // Cleared by tests that need the server to stay quiet, so that only bytes they send explicitly
    // travel back.
    std::atomic<bool> echo{true};
    mutable std::mutex serverMutex;
    std::vector<uint8_t> serverReceived;
    // Last: destroyed (its thread joined) before what its handler uses.
    std::unique_ptr<StableServer> server;
};

TEST_F(TcpStableTest, HandshakeThenEncryptedTrafficBothWays)
{
    StartServer();
    SocketEvents events;
    auto socket = MakeSocket(events);
    socket->stableConnection(MakeStable(events));
    socket->Connect(server->Address());
    // Nothing can be sent before the first handshake completed.
    EXPECT_FALSE(Send(*socket, Bytes("early")));
    EXPECT_EQ(LogCount(LogLevel::Warning, "scp 从未握手成功，不可发送"), 1);

    ASSERT_TRUE(PumpUntil([&] { return events.connected == 1; }));
    EXPECT_EQ(socket->state(), EState::Connected);
    // The id is 0 until the server assigns one, which is why the two log lines below carry
    // different ids for the same connection.
    EXPECT_EQ(socket->stableConnection()->id(), 1);
    EXPECT_EQ(LogCount(LogLevel::Info, fmt::format("3.5 socket id:7 {} scp id:0 发送握手", server->Address())), 1);
    EXPECT_EQ(LogCount(LogLevel::Info, fmt::format("3.5 socket id:7 {} scp id:1 握手成功", server->Address())), 1);

    EXPECT_TRUE(Send(*socket, Bytes("ping")));
    EXPECT_TRUE(PumpUntil([&] { return events.Received() == Bytes("ping"); }));
    // Needs no waiting: the handler records the bytes before echoing them, so they are there once
    // the echo has arrived.
    EXPECT_EQ(ServerReceived(), Bytes("ping"));
    // Counts stream bytes only: neither the handshake nor the refused "early" is included, which
    // would have made it more than the 4 bytes of "ping".
    EXPECT_EQ(socket->stableConnection()->sentLength, 4u);
    EXPECT_EQ(socket->stableConnection()->receivedLength, 4u);
}

// The server drops the link in the middle of a send buffer and while its
// echo is in flight; bytes sent during the outage wait in the resend buffer.
TEST_F(TcpStableTest, ReconnectResendsWhatEachSideMissed)
{
    StartServer();
    SocketEvents events;
    auto socket = Handshaken(events);
    echo = false;
    // The server takes 3 of the 6 bytes and cuts the link, leaving "def" for the client to resend.
    server->DropAfterReceiving(3);
    EXPECT_TRUE(Send(*socket, Bytes("abcdef")));
    // No frames run before ReconnectedTimes, which keeps the outage open while both sides queue
    // more data below.
    ASSERT_TRUE(PumpUntil([&] { return socket->state() == EState::TryReconnect; }));

    // Sending during an outage succeeds, because the stable connection keeps the bytes for the
    // resend.
    EXPECT_TRUE(Send(*socket, Bytes("ghi")));
    // Counts just the 3 bytes of "ghi"; "abcdef" was handed over while the link was still up. It
    // returns to 0 after the reconnect.
    EXPECT_EQ(socket->stableConnection()->droppedLength, 3u);
    server->Send(server->SessionIds().front(), Bytes("while away"));

    ASSERT_TRUE(ReconnectedTimes(events, 1));
    EXPECT_EQ(socket->state(), EState::Connected);
    // The resend must begin right after what the server already has: "def" and then "ghi".
    // Repeating "abc" or skipping a byte would break this exact match.
    EXPECT_TRUE(PumpUntil([&] { return ServerReceived() == Bytes("abcdefghi"); }));
    EXPECT_TRUE(PumpUntil([&] { return events.Received() == Bytes("while away"); }));
    EXPECT_EQ(socket->stableConnection()->droppedLength, 0u);
    // One connect and one reconnect handshake show that the old session was resumed and not
    // replaced by a new one.
    EXPECT_EQ(server->ConnectHandshakes(), 1);
    EXPECT_EQ(server->ReconnectHandshakes(), 1);

    // Posted once, when the outage began, with its cause.
    ASSERT_EQ(events.tryReconnect, 1);
    EXPECT_EQ(InnerSocketError(events.tryReconnectCauses[0]), 10054);
    const std::string endpoint = server->Address();
    for (const std::string& line :
         {fmt::format("3.5 socket id:7 {} 调用关闭连接", endpoint), std::string("3.5 socket id:7 2 秒后调用重连"),
          std::string("3.5 socket id:7 第 1 次尝试重连"), fmt::format("3.5 socket id:7 {} 调用重连", endpoint),
          fmt::format("socket id:7 重新连接 {} 成功", endpoint),
          fmt::format("3.5 socket id:7 {} scp id:1 发送重连握手", endpoint),
          fmt::format("3.5 socket id:7 {} scp id:1 重连握手成功", endpoint)}) {
        // Each step of the reconnect, from closing the old link to the finished handshake, is
        // logged once, so a hidden second attempt would show here.
        EXPECT_EQ(LogCount(LogLevel::Info, line), 1) << line;
    }
}

TEST_F(TcpStableTest, GivesUpAfterNineAttemptsWhenTheServerIsGone)
{
    StartServer();
    SocketEvents events;
    auto socket = Handshaken(events);
    // Takes away the listener as well as the link, so no attempt can succeed.
    server.reset();
    ASSERT_TRUE(PumpUntil([&] { return events.errors == 1; }, true));

    for (int attempt = 1; attempt <= 9; ++attempt) {
        EXPECT_EQ(LogCount(LogLevel::Info, fmt::format("3.5 socket id:7 第 {} 次尝试重连", attempt)), 1);
    }
    // The loop above finds each of the numbers 1 to 9; this total rules out a tenth attempt. The
    // tenth round only logs that it gives up, which is why the warning says 10.
    EXPECT_EQ(LogCount(LogLevel::Info, "次尝试重连"), 9);
    EXPECT_EQ(LogCount(LogLevel::Warning, "3.5 socket id:7 尝试重连次数已达 10 次，放弃尝试重连"), 1);
    // The outage's first cause, reported at its start and after each failed attempt.
    EXPECT_EQ(InnerSocketError(events.error), 10054);
    // One report when the outage begins and one after each of the 9 failed attempts.
    EXPECT_EQ(events.tryReconnect, 10);
    // Compares pointers: every report and the final error share the same exception object, not
    // merely equal texts.
    for (const NetworkExceptionPtr& cause : events.tryReconnectCauses) EXPECT_EQ(cause, events.error);
    EXPECT_TRUE(socket->isDisposed());
    EXPECT_EQ(socket->stableConnection()->reconnectTotalTimes, 0);
}

TEST_F(TcpStableTest, RefusedReconnectEndsTheSocketWithTheFirstCause)
{
    StableServerOptions refusing;
    // Affects only the reconnect reply, so the first handshake in Handshaken still succeeds.
    refusing.reconnectStatusOverride = 403;
    StartServer(refusing);
    SocketEvents events;
    auto socket = Handshaken(events);
    server->DropConnections();
    ASSERT_TRUE(PumpUntil([&] { return events.errors == 1; }, true));
    // A refusal is final: one failed handshake ends the socket, with no further attempts as there
    // would be for an unreachable server.
    EXPECT_EQ(LogCount(LogLevel::Warning, fmt::format("3.5 socket id:7 {} scp id:1 重连握手失败", server->Address())), 1);
    // The reported error is the drop that began the outage, not the refusal that ended it.
    EXPECT_EQ(InnerSocketError(events.error), 10054);
    EXPECT_EQ(events.reconnected, 0);
    EXPECT_TRUE(socket->isDisposed());
}

// Each misbehaving server ends in onError once, with the documented cause.
TEST_F(TcpStableTest, MisbehavingServersEndInTheDocumentedError)
{
    const auto withFault = [](HandshakeFault fault) {
        StableServerOptions options;
        options.fault = fault;
        return options;
    };
    // The keys tried below are the degenerate ones in Diffie-Hellman: 0 and 1 stay 0 and 1 under
    // any positive exponent, and p-1 yields only 1 or p-1. The shared secret would not depend on
    // the client's private key, so the client has to reject them.
    const auto withPublicKey = [](uint64_t key) {
        StableServerOptions options;
        options.publicKeyOverride = key;
        return options;
    };
    struct Case {
        const char* name;
        StableServerOptions options;
        bool dropAfterHandshake;  // the fault shows in the reconnect
        std::string causeContains;
    };
    const std::vector<Case> cases = {
        {"garbage reply", withFault(HandshakeFault::Garbage), false, "std::runtime_error: Handshake number is not valid."},
        {"never answers", withFault(HandshakeFault::NeverAnswer), false, "Connection timed out (10060)"},
        {"over-reported count", withFault(HandshakeFault::OverReportReceived), true, "(10054)"},
        {"public key 0", withPublicKey(0), false, "Handshake public key is out of range."},
        {"public key 1", withPublicKey(1), false, "Handshake public key is out of range."},
        {"public key p-1", withPublicKey(DH64::p - 1), false, "Handshake public key is out of range."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The log belongs to the fixture, so without this the counts below would include earlier
        // cases.
        log.Clear();
        StartServer(c.options);
        SocketEvents events;
        auto socket = MakeSocket(events);
        socket->stableConnection(MakeStable(events));
        if (c.options.fault == HandshakeFault::NeverAnswer) {
            // A silent server produces no event that could end the connect, so this case relies on
            // the timeout. At 0.5 s a frame, the eleventh frame passes 5 s.
            socket->SetConnectTimeout(5.0f);
        }
        socket->Connect(server->Address());
        if (c.dropAfterHandshake) {
            // The over-reported count matters only when a session is resumed, so the first
            // handshake must complete before the link is dropped.
            ASSERT_TRUE(PumpUntil([&] { return events.connected == 1; }));
            server->DropConnections();
        }
        ASSERT_TRUE(PumpUntil([&] { return events.errors == 1; }, true));
        EXPECT_NE(events.error->ToString().find(c.causeContains), std::string::npos) << events.error->ToString();
        EXPECT_FALSE(events.error->isPurposely);
        EXPECT_TRUE(socket->isDisposed());
        EXPECT_EQ(events.reconnected, 0);
        // A zero limit means one drain and no frames, even with runFrames set; it brings out any
        // second error already posted.
        PumpUntil([] { return false; }, true, std::chrono::seconds(0));
        EXPECT_EQ(events.errors, 1);
        if (c.options.fault == HandshakeFault::OverReportReceived) {
            // Every "successful" reconnect is followed by the warning that
            // names why the attempt failed, before the next attempt.
            EXPECT_GE(log.Count(LogLevel::Info, "重连握手成功"), 9);
            // Reduces the log to one letter per entry of interest: S for a successful handshake, W
            // for the failed resend. Two attempts must read SWSW; SSWW would mean that an attempt
            // began before the previous failure was logged.
            std::string order;
            for (const Engine::LogEntry& entry : log.Entries()) {
                if (entry.message.find("重连握手成功") != std::string::npos) {
                    order += 'S';
                } else if (entry.level == LogLevel::Warning &&
                           entry.message.find("3.5 socket id:7 127.0.0.1:") == 0 &&
                           entry.message.find("重连补发失败 Engine::ArgumentOutOfRangeException: Requested length "
                                              "exceeds buffer length.") != std::string::npos) {
                    order += 'W';
                }
            }
            std::string expected;
            for (int i = 0; i < log.Count(LogLevel::Info, "重连握手成功"); ++i) expected += "SW";
            EXPECT_EQ(order, expected);
        }
        // The socket goes first, so that removing the server cannot start another outage on it.
        socket->Dispose();
        server.reset();
    }
}

TEST_F(TcpStableTest, ReceiveTimeOutReconnects)
{
    StartServer();
    SocketEvents events;
    auto socket = Handshaken(events);
    socket->SetReceiveTimeout(1.0f);
    // Nothing is sent, so the frames run here add up to more than 1 s of silence and trigger the
    // reconnect.
    ASSERT_TRUE(ReconnectedTimes(events, 1));
    EXPECT_EQ(LogCount(LogLevel::Warning, "3.5 socket id:7 接收超时, 尝试重新连接"), 1);
    EXPECT_TRUE(Send(*socket, Bytes("after")));
    // Pumps without frames, so the 1 s timeout cannot strike again while the echo is on its way.
    EXPECT_TRUE(PumpUntil([&] { return events.Received() == Bytes("after"); }));
}

TEST_F(TcpStableTest, ReconnectWhileConnectedReplacesTheConnection)
{
    StartServer();
    SocketEvents events;
    auto socket = Handshaken(events);
    socket->Reconnect();
    ASSERT_TRUE(ReconnectedTimes(events, 1));
    // The delayed retry line "2 秒后调用重连" contains this text too, so a count of 1 also shows that
    // the reconnect began at once, without the waiting period.
    EXPECT_EQ(LogCount(LogLevel::Info, "调用重连"), 1);
    EXPECT_EQ(server->ReconnectHandshakes(), 1);
    EXPECT_TRUE(Send(*socket, Bytes("still here")));
    EXPECT_TRUE(PumpUntil([&] { return events.Received() == Bytes("still here"); }));
    EXPECT_EQ(events.errors, 0);
}

TEST_F(TcpStableTest, ReconnectWhileConnectingDoesNothing)
{
    StableServerOptions silent;
    silent.fault = HandshakeFault::NeverAnswer;
    StartServer(silent);
    SocketEvents events;
    auto socket = MakeSocket(events);
    socket->stableConnection(MakeStable(events));
    socket->Connect(server->Address());
    // Once the server has the request, the link is up and the socket is waiting for a reply that
    // never comes.
    ASSERT_TRUE(PumpUntil([&] { return server->HandshakeRequests() == 1; }));
    socket->Reconnect();
    EXPECT_EQ(socket->state(), EState::Connecting);
    EXPECT_EQ(LogCount(LogLevel::Info, "调用重连"), 0);
    // The running connect was kept: no second connection reached the server.
    EXPECT_EQ(server->ConnectionsAccepted(), 1);
}

TEST_F(TcpStableTest, ReaderFailureReconnects)
{
    StartServer();
    SocketEvents events;
    auto socket = MakeSocket(events);
    socket->stableConnection(MakeStable(events));
    std::atomic<bool> failOnce{true};
    socket->onRead.AddListener([&failOnce](Orvane::ByteToolkit::ByteBuffer&) {
        // The exchange lets only the first read throw, so reads after the reconnect do not start
        // another outage.
        if (failOnce.exchange(false)) throw std::runtime_error("reader failed");
    });
    socket->Connect(server->Address());
    ASSERT_TRUE(PumpUntil([&] { return events.connected == 1; }));
    // The server's echo of this byte is what calls the throwing listener.
    EXPECT_TRUE(Send(*socket, Bytes("x")));
    ASSERT_TRUE(ReconnectedTimes(events, 1));
    ASSERT_EQ(events.tryReconnect, 1);
    // The cause is the listener's own exception. On a plain socket the same failure ends in
    // onError; here it only starts a reconnect.
    EXPECT_EQ(events.tryReconnectCauses[0]->ToString(), "std::runtime_error: reader failed");
}

// A handshaken stable connection moved to a new socket sends a connect
// request on Connect and must read the connect reply to it.
TEST_F(TcpStableTest, HandshakenConnectionOnANewSocketConnectsAgain)
{
    StartServer();
    SocketEvents first;
    auto firstSocket = Handshaken(first);
    // Shares ownership, so the stable connection outlives the disposed socket. Its reconnect
    // callbacks still refer to the first events object, which therefore has to stay in scope until
    // the end.
    const std::shared_ptr<StableConnection> stable = firstSocket->stableConnection();
    firstSocket->Dispose();

    SocketEvents second;
    auto secondSocket = MakeSocket(second, 8);
    secondSocket->stableConnection(stable);
    secondSocket->Connect(server->Address());
    ASSERT_TRUE(PumpUntil([&] { return second.connected == 1; }));
    // A new id and a second connect handshake show that the server opened a fresh session and did
    // not resume session 1.
    EXPECT_EQ(stable->id(), 2);
    EXPECT_EQ(server->ConnectHandshakes(), 2);
    EXPECT_TRUE(Send(*secondSocket, Bytes("again")));
    // The echo proves that both directions work with the state from the new handshake and nothing
    // left over from the first session gets in the way.
    EXPECT_TRUE(PumpUntil([&] { return second.Received() == Bytes("again"); }));
    EXPECT_EQ(second.errors, 0);
}

}  // namespace
}  // namespace Orvane::Network::Testing
