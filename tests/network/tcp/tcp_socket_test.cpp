// The TCP transport without a stable connection: connect, send, receive,
// the first-connect failures, time-outs and disconnects.

#include "network/transport/tcp_socket.h"

#include <gtest/gtest.h>

#include <fmt/format.h>

#include "platform/core/exceptions.h"
#include "tests/network/tcp/tcp_test_support.h"

namespace Orvane::Network::Testing {
namespace {

using EState = SocketBase::EState;
using Engine::LogLevel;

// A loopback port with nothing listening on it.
uint16_t ClosedPort()
{
    boost::asio::io_context io;
    // Port 0 lets the system pick a free port. The acceptor closes when the function returns, so a
    // later connect to that port finds no listener.
    boost::asio::ip::tcp::acceptor acceptor(io, {boost::asio::ip::make_address("127.0.0.1"), 0});
    return acceptor.local_endpoint().port();
}

class TcpSocketTest : public TcpTest {
protected:
    // A socket connected to `peer`, with onConnected raised.
    std::shared_ptr<TcpSocket> Connected(RawPeer& peer, SocketEvents& events)
    {
        auto socket = MakeSocket(events);
        socket->Connect(peer.Address());
        // Waits for both ends, which report from different threads. RawPeer::Write does nothing
        // until the peer has accepted, so returning on onConnected alone could lose a test's first
        // write.
        EXPECT_TRUE(PumpUntil([&] { return events.connected == 1 && peer.Accepted() == 1; }));
        return socket;
    }

    // A socket stuck in Connecting: a TLS handshake with a peer that never answers.
    std::shared_ptr<TcpSocket> StuckConnecting(RawPeer& peer, SocketEvents& events)
    {
        auto socket = MakeSocket(events);
        // Setting a TLS host makes the socket start a TLS handshake after the TCP connect. RawPeer
        // only records what it reads, so that handshake cannot finish.
        socket->sslTargetHost = "localhost";
        socket->Connect(peer.Address());
        // Received bytes prove that the TCP link is up and the socket is waiting inside the
        // handshake. No frames run here, so no connect time has been counted when the helper
        // returns.
        EXPECT_TRUE(PumpUntil([&] { return !peer.Received().empty(); }));  // the TLS hello
        return socket;
    }
};

TEST_F(TcpSocketTest, ConnectsThenCarriesBytesBothWays)
{
    RawPeer peer;
    SocketEvents events;
    auto socket = Connected(peer, events);
    EXPECT_EQ(socket->state(), EState::Connected);
    // The 3.5 in the later lines is the fixed stopwatch value from the fixture, which is what
    // makes exact log texts possible.
    EXPECT_EQ(LogCount(LogLevel::Info, fmt::format("socket:7 address:{} 开始解析主机名和端口", peer.Address())), 1);
    EXPECT_EQ(LogCount(LogLevel::Info, fmt::format("3.5 socket id:7 连接 {} 开始", peer.Address())), 1);
    EXPECT_EQ(LogCount(LogLevel::Info, fmt::format("3.5 socket id:7 连接 {} 成功", peer.Address())), 1);

    EXPECT_TRUE(Send(*socket, Bytes("hello ")));
    EXPECT_TRUE(Send(*socket, Bytes("world")));
    // TCP may deliver the two sends in one piece or several, so the test compares the accumulated
    // bytes and not single reads.
    EXPECT_TRUE(PumpUntil([&] { return peer.Received() == Bytes("hello world"); }));

    peer.Write(Bytes("from the peer"));
    EXPECT_TRUE(PumpUntil([&] { return events.Received() == Bytes("from the peer"); }));
    EXPECT_EQ(events.errors, 0);
}

TEST_F(TcpSocketTest, SendRefusesAnEmptyBufferAndLeavesItAlone)
{
    RawPeer peer;
    SocketEvents events;
    auto socket = Connected(peer, events);
    Orvane::ByteToolkit::ByteBuffer buffer(16, Orvane::ByteToolkit::Endianness::Little);
    // One byte written and read back leaves head and tail both at 1: the length is 0, but the
    // buffer differs from a fresh one.
    buffer.WriteByte(uint8_t{1});
    buffer.ReadByte();  // empty, but its cursors moved
    EXPECT_FALSE(socket->Send(buffer));
    // A reset would have put the cursor back to 0, so the value 1 shows that the refused buffer
    // was not touched.
    EXPECT_EQ(buffer.head, 1);
    EXPECT_EQ(LogCount(LogLevel::Warning, fmt::format("socket id:7 {} 要发送的数据长度为 0", peer.Address())), 1);
}

TEST_F(TcpSocketTest, PeerCloseEndsThePlainSocketWithConnectionReset)
{
    RawPeer peer;
    SocketEvents events;
    auto socket = Connected(peer, events);
    peer.CloseConnection();
    // Must be an ASSERT, since the next lines dereference the error that arrives with this
    // callback.
    ASSERT_TRUE(PumpUntil([&] { return events.errors == 1; }));
    EXPECT_FALSE(events.error->isPurposely);
    EXPECT_EQ(InnerSocketError(events.error), 10054);
    EXPECT_TRUE(socket->isDisposed());
    EXPECT_EQ(socket->state(), EState::Disconnected);
}

TEST_F(TcpSocketTest, FailedFirstConnectEndsTheSocketWithoutRetry)
{
    struct Case {
        std::string address;
        int32_t socketError;
    };
    // The first address reaches the host but finds no listener; the second fails earlier, in name
    // lookup, because the .invalid domain is reserved and never resolves. Each case has its own
    // socket and events.
    for (const Case& c : {Case{fmt::format("127.0.0.1:{}", ClosedPort()), 10061},
                          Case{"no-such-host.invalid:9000", 11001}}) {
        SCOPED_TRACE(c.address);
        SocketEvents events;
        auto socket = MakeSocket(events);
        socket->Connect(c.address);
        ASSERT_TRUE(PumpUntil([&] { return events.errors == 1; }));
        EXPECT_EQ(InnerSocketError(events.error), c.socketError);
        EXPECT_FALSE(events.error->isPurposely);
        EXPECT_TRUE(socket->isDisposed());
        EXPECT_EQ(events.connected, 0);
    }
    // The log covers the whole test, so 2 means one warning for each address.
    EXPECT_EQ(log.Count(LogLevel::Warning, "3.5 socket id:7 Orvane::Network::SocketException"), 2);
}

TEST_F(TcpSocketTest, ConnectWhileConnectingIsAnInvalidOperation)
{
    RawPeer peer;
    SocketEvents events;
    auto socket = StuckConnecting(peer, events);
    try {
        socket->Connect(peer.Address());
        // FAIL returns from the test and does not throw, so the handler below cannot swallow it.
        FAIL() << "Connect while Connecting must throw";
    } catch (const Engine::InvalidOperationException& error) {
        EXPECT_STREQ(error.what(), "非法操作 TcpSocket 7 Connect state is Connecting");
    }
    // The rejected call leaves the connect that is already running alone.
    EXPECT_EQ(socket->state(), EState::Connecting);
}

// A 1.5 s frame advances nothing; the sum of the others must exceed 5 s.
TEST_F(TcpSocketTest, ConnectTimeOutEndsThePlainSocketWithTimedOut)
{
    RawPeer peer;
    SocketEvents events;
    auto socket = StuckConnecting(peer, events);
    socket->SetConnectTimeout(5.0f);
    // Ten frames of 0.5 s add up to 5.0 without rounding, which reaches the limit but does not
    // exceed it. Update is called by hand because PumpUntil would run an unknown number of frames.
    for (int frame = 0; frame < 10; ++frame) socket->Update();  // exactly 5 s
    frameSeconds = 1.5f;
    // If this frame counted, the sum would be 6.5 s and the socket would time out here.
    socket->Update();
    EXPECT_EQ(LogCount(LogLevel::Warning, "3.5 socket id:7 帧时间差 1.5 过大，不纳入计算"), 1);
    // Delivers whatever was posted to the main thread, so that the zero below is not just an error
    // still waiting in the queue.
    mainContext.Drain();
    EXPECT_EQ(events.errors, 0);
    EXPECT_EQ(socket->state(), EState::Connecting);

    frameSeconds = 0.5f;
    // Brings the sum to 5.5 s, the first value above the limit.
    socket->Update();
    EXPECT_EQ(LogCount(LogLevel::Warning, "3.5 socket id:7 连接超时, 尝试重新连接"), 1);
    ASSERT_TRUE(PumpUntil([&] { return events.errors == 1; }));
    EXPECT_EQ(InnerSocketError(events.error), 10060);
    EXPECT_TRUE(socket->isDisposed());
    // The aborted handshake reaches no second error.
    EXPECT_TRUE(PumpUntil([&] { return peer.Accepted() == 1; }));
    EXPECT_EQ(events.errors, 1);
}

TEST_F(TcpSocketTest, PurposefulDisconnectDisposesAndReportsOnce)
{
    RawPeer peer;
    SocketEvents events;
    auto socket = Connected(peer, events);
    socket->Disconnect(true);
    EXPECT_EQ(LogCount(LogLevel::Info, fmt::format("3.5 socket id:7 {} 调用关闭连接", peer.Address())), 1);
    ASSERT_TRUE(PumpUntil([&] { return events.errors == 1; }));
    EXPECT_TRUE(events.error->isPurposely);
    // A purposeful close still goes through onError, told apart by isPurposely and an inner error
    // number of 0.
    EXPECT_EQ(InnerSocketError(events.error), 0);
    EXPECT_TRUE(socket->isDisposed());

    socket->Disconnect(true);
    EXPECT_EQ(LogCount(LogLevel::Warning, "Disconnect fail. socket id:7 is disposed"), 1);
    Orvane::ByteToolkit::ByteBuffer buffer(8, Orvane::ByteToolkit::Endianness::Little);
    buffer.WriteInt32(5);
    EXPECT_FALSE(socket->Send(buffer));
    // A disposed socket refuses the data but empties the buffer, unlike the refusal of an empty
    // buffer, which leaves the cursors where they were.
    EXPECT_EQ(buffer.length(), 0);
    EXPECT_EQ(LogCount(LogLevel::Warning, fmt::format("socket id:7 {} 已不可用，不可发送", peer.Address())), 1);
    // With a limit of zero the loop body never runs, so this is a single drain that would bring
    // out a second error if one had been posted.
    PumpUntil([] { return false; }, false, std::chrono::seconds(0));
    EXPECT_EQ(events.errors, 1);
}

TEST_F(TcpSocketTest, NonPurposefulDisconnectEndsThePlainSocketWithConnectionReset)
{
    RawPeer peer;
    SocketEvents events;
    auto socket = Connected(peer, events);
    socket->Disconnect(false);
    // The state changes before Disconnect returns, while the error arrives only once the main
    // thread is pumped.
    EXPECT_EQ(socket->state(), EState::Disconnected);
    ASSERT_TRUE(PumpUntil([&] { return events.errors == 1; }));
    EXPECT_FALSE(events.error->isPurposely);
    EXPECT_EQ(InnerSocketError(events.error), 10054);
    EXPECT_TRUE(socket->isDisposed());
}

TEST_F(TcpSocketTest, ReaderFailureEndsThePlainSocketWithThatError)
{
    RawPeer peer;
    SocketEvents events;
    auto socket = MakeSocket(events);
    // Registered before Connect, so it is in place for the first byte. onRead runs on the I/O
    // thread, yet the exception has to surface as onError on the main thread.
    socket->onRead.AddListener([](Orvane::ByteToolkit::ByteBuffer&) { throw std::runtime_error("reader failed"); });
    socket->Connect(peer.Address());
    ASSERT_TRUE(PumpUntil([&] { return events.connected == 1 && peer.Accepted() == 1; }));
    peer.Write(Bytes("x"));
    ASSERT_TRUE(PumpUntil([&] { return events.errors == 1; }));
    EXPECT_EQ(events.error->ToString(), "std::runtime_error: reader failed");
}

TEST_F(TcpSocketTest, ReconnectWithoutAStableConnectionOnlyWarns)
{
    RawPeer peer;
    SocketEvents events;
    auto socket = Connected(peer, events);
    socket->Reconnect();
    EXPECT_EQ(socket->state(), EState::Connected);
    EXPECT_EQ(LogCount(LogLevel::Warning, "没有稳定连接，不能重连"), 1);
    // Still one accepted connection: the call neither closed the link nor opened another.
    EXPECT_EQ(peer.Accepted(), 1);
}

}  // namespace
}  // namespace Orvane::Network::Testing
