// The UDP socket end to end against our server on loopback. Sessions with
// time-outs in play run on a virtual clock that the test moves frame by
// frame; waits for real I/O are bounded only as a guard against hangs.

#include <gtest/gtest.h>

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/udp.hpp>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "network/transport/socket_error.h"
#include "network/transport/udp_socket.h"
#include "platform/core/dispatch_context.h"
#include "platform/core/log.h"
#include "tests/support/udp_server/udp_test_server.h"

namespace Orvane::Network {
namespace {

using Bytes = std::vector<uint8_t>;
using Engine::LogLevel;
using Orvane::ByteToolkit::ByteBuffer;
using Testing::UdpServerBehaviour;
using Testing::UdpServerPeer;
using Testing::UdpTestServer;
using EState = SocketBase::EState;

constexpr int32_t SocketId = 7;
// Bounds real waiting only. No expected time depends on it, so raising it changes nothing in a
// passing run.
constexpr auto WaitLimit = std::chrono::seconds(20);

ByteBuffer BufferOf(const Bytes& bytes)
{
    ByteBuffer buffer;
    buffer.WriteFrom(std::span<const uint8_t>(bytes), 0, static_cast<int32_t>(bytes.size()));
    return buffer;
}

// The socket error number inside a UdpException, or nothing.
std::optional<int32_t> InnerSocketError(const NetworkExceptionPtr& error)
{
    // Gives nothing for an error of another type, for a UdpException without an inner exception
    // and for an inner exception that is not a SocketException.
    const auto* udp = dynamic_cast<const UdpException*>(error.get());
    if (udp == nullptr || !udp->innerException) {
        return std::nullopt;
    }
    try {
        // An exception_ptr does not show its type, so it is thrown again and sorted by the catch
        // clauses.
        std::rethrow_exception(udp->innerException);
    } catch (const SocketException& socketError) {
        return socketError.ErrorCode();
    } catch (...) {
        return std::nullopt;
    }
}

// Runs a real socket against a server on loopback, with the test thread as the main thread.
// Callbacks posted to mainContext run only when MainFrame drains it, so a test that stops pumping
// sees no new errors.
class UdpSocketTest : public ::testing::Test {
protected:
    UdpSocketTest() { Engine::DispatchContext::SetCurrent(&mainContext); }
    ~UdpSocketTest() override
    {
        // The socket's listeners use this fixture's members, so the socket is let go first, while
        // the context and those members still exist.
        socket.reset();
        Engine::DispatchContext::SetCurrent(nullptr);
    }

    // A socket with the test's listeners; on the virtual clock when asked.
    void MakeSocket(bool virtualClock)
    {
        socket = std::make_shared<UdpSocket>(SocketId);
        if (virtualClock) {
            // Replaces the session before Connect. Its time then stands still until RunFramesTo
            // moves it, however long the real I/O takes.
            socket->udpSession(std::make_shared<UdpSession>([this] { return clock.load(); }, nullptr));
        }
        socket->onConnected.AddListener([this] { ++connected; });
        socket->onError = [this](const NetworkExceptionPtr& error) { errors.push_back(error); };
        socket->onRead.AddListener([this](ByteBuffer& buffer) {
            // Takes the lock because reading need not happen on the test thread. Only the bytes
            // between head and tail are valid; Reset then marks them as consumed.
            std::lock_guard lock(readMutex);
            read.insert(read.end(), buffer.array.Data() + buffer.head, buffer.array.Data() + buffer.tail);
            buffer.Reset();
        });
    }

    // The main thread's frame: posted callbacks, then the socket's Update.
    void MainFrame()
    {
        mainContext.Drain();
        socket->Update();
    }

    // Main-thread frames until the condition holds (false past the guard).
    bool PumpUntil(const std::function<bool()>& condition)
    {
        // Uses the steady clock, so a change of the system time can neither cut the guard short
        // nor stretch it.
        const auto deadline = std::chrono::steady_clock::now() + WaitLimit;
        while (!condition()) {
            if (std::chrono::steady_clock::now() > deadline) {
                return false;
            }
            MainFrame();
            std::this_thread::yield();
        }
        return true;
    }

    // Virtual clock: 10 ms frames up to `until`.
    void RunFramesTo(int32_t until)
    {
        // Does not wait for real I/O. What the last Update posts stays queued until the next
        // frame, which is why the tests call MainFrame once more before they look at errors.
        while (clock.load() < until) {
            clock += 10;
            MainFrame();
        }
    }

    void ConnectTo(const UdpTestServer& server) { socket->Connect(server.Address()); }

    Bytes Read()
    {
        std::lock_guard lock(readMutex);
        return read;
    }

    bool SawLog(LogLevel level, const std::string& text) const { return log.Count(level, text) > 0; }

    Engine::LogCapture log;
    Engine::DispatchContext mainContext;
    // Atomic because the session may read the time on another thread while the test moves it.
    std::atomic<int32_t> clock{0};
    std::shared_ptr<UdpSocket> socket;
    int connected = 0;
    std::vector<NetworkExceptionPtr> errors;
    std::mutex readMutex;
    Bytes read;
};

TEST_F(UdpSocketTest, ConnectsAndCarriesMessagesBothWays)
{
    UdpTestServer server;
    MakeSocket(false);
    socket->SetMaxReceiveOneStep(UdpSocket::DEFAULT_MAX_RECEIVE);
    ConnectTo(server);
    // The loopback handshake may already be done on the receive thread;
    // onConnected still waits for the main thread.
    EXPECT_TRUE(socket->state() == EState::Connecting || socket->state() == EState::Connected);
    EXPECT_EQ(connected, 0);
    ASSERT_TRUE(PumpUntil([&] { return connected == 1; }));
    EXPECT_EQ(socket->state(), EState::Connected);
    const std::string endpoint = server.Address();
    EXPECT_TRUE(SawLog(LogLevel::Info, "socket id:7 连接 " + endpoint + " 开始"));
    EXPECT_TRUE(SawLog(LogLevel::Info, "socket id:7 连接 " + endpoint + " 成功"));

    // The echo of a small message and of one that takes three chunks.
    Bytes big(150000);
    for (size_t i = 0; i < big.size(); ++i) {
        big[i] = static_cast<uint8_t>(i * 7);
    }
    Bytes expected = {'h', 'e', 'l', 'l', 'o'};
    ByteBuffer hello = BufferOf(expected);
    EXPECT_TRUE(socket->Send(hello));
    EXPECT_EQ(hello.length(), 0);
    ByteBuffer bigBuffer = BufferOf(big);
    EXPECT_TRUE(socket->Send(bigBuffer));
    expected.insert(expected.end(), big.begin(), big.end());
    ASSERT_TRUE(PumpUntil([&] { return Read().size() >= expected.size(); }));
    EXPECT_EQ(Read(), expected);

    ByteBuffer empty;
    EXPECT_FALSE(socket->Send(empty));
    EXPECT_TRUE(errors.empty());
}

TEST_F(UdpSocketTest, WithoutAReceiveSizeTheDatagramBufferHoldsAFullDatagram)
{
    UdpTestServer server;
    MakeSocket(false);
    ConnectTo(server);
    ASSERT_TRUE(PumpUntil([&] { return connected == 1; }));
    // 5000 bytes come back as datagrams of 1209 bytes, above the base's
    // default read size of 1024.
    const Bytes message(5000, 0xA5);
    // 1209 is the 9-byte header plus a KCP packet of 1200. The message needs four full segments of
    // 1176 data bytes and one of 296.
    ByteBuffer buffer = BufferOf(message);
    ASSERT_TRUE(socket->Send(buffer));
    ASSERT_TRUE(PumpUntil([&] { return Read().size() >= message.size(); }));
    EXPECT_EQ(Read(), message);
}

TEST_F(UdpSocketTest, DisconnectRaisesOnErrorOnceWithTheFlagAndSendsOneFinSyn)
{
    for (const bool purposely : {true, false}) {
        UdpTestServer server;
        // Both rounds share the fixture, so the results of the first are cleared and MakeSocket
        // puts a new socket in place of the old.
        errors.clear();
        connected = 0;
        MakeSocket(false);
        ConnectTo(server);
        ASSERT_TRUE(PumpUntil([&] { return connected == 1; }));

        socket->Disconnect(purposely);
        // The socket is dead as soon as Disconnect returns, but onError is posted and needs a
        // frame to arrive.
        EXPECT_TRUE(socket->isDisposed());
        EXPECT_EQ(socket->state(), EState::Disconnected);
        ASSERT_TRUE(PumpUntil([&] { return !errors.empty(); }));
        // One frame more gives a second onError the chance to show up before the count.
        MainFrame();
        ASSERT_EQ(errors.size(), 1u);
        EXPECT_EQ(errors[0]->isPurposely, purposely);
        // Nothing failed on the socket, so the error carries no socket error number, whichever
        // flag was given.
        EXPECT_FALSE(InnerSocketError(errors[0]).has_value());
        ASSERT_TRUE(server.WaitUntil([&] { return server.CountReceived(UdpServerPeer::CmdFinSyn) == 1; }));
        // The FIN_SYN has to carry the id and token that the server assigned in the handshake, not
        // the provisional ones.
        EXPECT_EQ(server.Received().back().sid, server.LastNewId());
        EXPECT_EQ(server.Received().back().secret, server.LastToken());

        // Dead now: Disconnect only warns, Send refuses, Update does nothing.
        socket->Disconnect(true);
        EXPECT_TRUE(SawLog(LogLevel::Warning, "socket id:7 已断开连接, 并已释放资源"));
        ByteBuffer buffer = BufferOf({1, 2, 3});
        EXPECT_FALSE(socket->Send(buffer));
        // The socket has dropped its session, so the Update in the frame below must cope with
        // having none.
        EXPECT_EQ(socket->udpSession(), nullptr);
        MainFrame();
        EXPECT_EQ(errors.size(), 1u);
    }
}

TEST_F(UdpSocketTest, ServerThatNeverAnswersEndsInTimeOutAfterResendingTheSyn)
{
    UdpTestServer server(UdpServerBehaviour{.answerHandshake = false});
    MakeSocket(true);
    ConnectTo(server);
    // The clock still stands at 0, so exactly one SYN can have gone out however long this wait
    // takes.
    ASSERT_TRUE(server.WaitUntil([&] { return server.CountReceived(UdpServerPeer::CmdSyn) == 1; }));

    // 5000 is not yet more than the limit; the frame at 5010 is the first that exceeds it.
    RunFramesTo(5000);
    EXPECT_TRUE(errors.empty());
    RunFramesTo(5010);
    // The time-out is found in Update, after that frame has drained its callbacks, so a further
    // frame has to deliver onError.
    MainFrame();
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_FALSE(errors[0]->isPurposely);
    EXPECT_EQ(InnerSocketError(errors[0]), static_cast<int32_t>(SocketError::TimedOut));

    // SYNs at 0 and then every 210 ms (the first 10 ms frame past 200 ms):
    // 24 in all, then exactly one FIN_SYN.
    ASSERT_TRUE(server.WaitUntil([&] { return server.CountReceived(UdpServerPeer::CmdFinSyn) == 1; }));
    EXPECT_EQ(server.CountReceived(UdpServerPeer::CmdSyn), 24);
    // Also fixes the order: no SYN may follow the closing datagram.
    EXPECT_EQ(server.Received().back().cmd, UdpServerPeer::CmdFinSyn);
}

TEST_F(UdpSocketTest, ServerFinSynIsAnsweredAndEndsTheSocketWithConnectionReset)
{
    UdpTestServer server;
    MakeSocket(false);
    ConnectTo(server);
    ASSERT_TRUE(PumpUntil([&] { return connected == 1; }));
    // The client is connected before its echo reaches the server, so the test waits until the
    // server counts the session as established too.
    ASSERT_TRUE(server.WaitUntil([&] { return server.EstablishedCount() == 1; }));

    server.CloseSessions();
    ASSERT_TRUE(PumpUntil([&] { return !errors.empty(); }));
    EXPECT_FALSE(errors[0]->isPurposely);
    EXPECT_EQ(InnerSocketError(errors[0]), static_cast<int32_t>(SocketError::ConnectionReset));
    EXPECT_TRUE(server.WaitUntil([&] { return server.CountReceived(UdpServerPeer::CmdFinAck) == 1; }));
    // The close came from the server, so the client only answers it and starts no close of its
    // own.
    EXPECT_EQ(server.CountReceived(UdpServerPeer::CmdFinSyn), 0);
}

TEST_F(UdpSocketTest, WrongAckDataClosesActivelyWithConnectionReset)
{
    UdpTestServer server(UdpServerBehaviour{.corruptAck = true});
    MakeSocket(false);
    ConnectTo(server);
    ASSERT_TRUE(PumpUntil([&] { return !errors.empty(); }));
    // The handshake broke off at the ACK, so onConnected must never have run.
    EXPECT_EQ(connected, 0);
    EXPECT_FALSE(errors[0]->isPurposely);
    EXPECT_EQ(InnerSocketError(errors[0]), static_cast<int32_t>(SocketError::ConnectionReset));
    // Logged after the close that posts onError, so possibly a moment later.
    EXPECT_TRUE(PumpUntil([&] { return SawLog(LogLevel::Error, "UDP inputAck error. sid="); }));
    EXPECT_TRUE(server.WaitUntil([&] { return server.CountReceived(UdpServerPeer::CmdFinSyn) == 1; }));
}

TEST_F(UdpSocketTest, ShortDatagramStopsReceivingAndTheSilenceCloseFollows)
{
    UdpTestServer server;
    MakeSocket(true);
    ConnectTo(server);
    ASSERT_TRUE(PumpUntil([&] { return connected == 1; }));

    // Five bytes are fewer than the 9-byte header, so decoding throws. That ends the receiving but
    // not the session, and the socket reports nothing yet.
    server.SendRaw({1, 2, 3, 4, 5});
    ASSERT_TRUE(PumpUntil([&] {
        return SawLog(LogLevel::Warning, "socket id:7 Orvane::Network::MalformedDatagramException: UDP datagram of "
                                         "5 bytes is shorter than its 9-byte header");
    }));

    // Pings still go out and the server answers them, but no pong is read
    // any more: the session closes 10 s after the server's SYN.
    RunFramesTo(10000);
    EXPECT_TRUE(errors.empty());
    EXPECT_TRUE(server.WaitUntil([&] { return server.CountReceived(UdpServerPeer::CmdPing) > 0; }));
    // The handshake took place at time 0, so 10010 is the first frame with more than 10000 ms of
    // silence.
    RunFramesTo(10010);
    MainFrame();
    ASSERT_EQ(errors.size(), 1u);
    // Silence ends with ConnectionReset; TimedOut is what a failed connect gives.
    EXPECT_EQ(InnerSocketError(errors[0]), static_cast<int32_t>(SocketError::ConnectionReset));
    EXPECT_TRUE(SawLog(LogLevel::Warning, "UDP close by timeout. now=10010, lastTouchTime=0"));
}

TEST_F(UdpSocketTest, SecondConnectIsRefusedWithTheSessionWarning)
{
    UdpTestServer server;
    MakeSocket(false);
    const Uri uri = Uri::FromAddress(server.Address());
    socket->Connect(uri);
    // The second call may only warn. The handshake begun by the first has to finish as usual, with
    // a single SYN at the server.
    socket->Connect(uri);
    // Connecting, or already Connected when the handshake outran this thread.
    EXPECT_TRUE(SawLog(LogLevel::Warning, "invalid in connect. except:None, got:Connect"));
    ASSERT_TRUE(PumpUntil([&] { return connected == 1; }));
    EXPECT_EQ(server.CountReceived(UdpServerPeer::CmdSyn), 1);
    EXPECT_TRUE(server.WaitUntil([&] { return server.EstablishedCount() == 1; }));
}

TEST_F(UdpSocketTest, RefusedPortStopsReceivingAndEndsInTheConnectTimeOut)
{
    // A port nobody listens on: Linux reports the ICMP port-unreachable
    // reply as ECONNREFUSED on the next receive.
    uint16_t closedPort = 0;
    {
        // Port 0 lets the system choose a free port. The probe is closed at the end of this block,
        // which leaves a port number that nobody is bound to.
        boost::asio::io_context io;
        boost::asio::ip::udp::socket probe(io, {boost::asio::ip::address_v4::loopback(), 0});
        closedPort = probe.local_endpoint().port();
    }
    MakeSocket(true);
    socket->Connect("127.0.0.1:" + std::to_string(closedPort));
    // The refusal is only logged, under the Winsock number 10061 even on Linux. The clock is still
    // at 0, so no time-out can come in between.
    ASSERT_TRUE(PumpUntil([&] { return SawLog(LogLevel::Warning, "Connection refused (10061)"); }));

    RunFramesTo(5010);
    MainFrame();
    ASSERT_EQ(errors.size(), 1u);
    // The refusal itself does not end the socket: the connect limit does, so the error number is
    // TimedOut.
    EXPECT_EQ(InnerSocketError(errors[0]), static_cast<int32_t>(SocketError::TimedOut));
}

}  // namespace
}  // namespace Orvane::Network
