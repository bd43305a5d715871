// The WebSocket transport without a stable connection, against our own
// Beast server on loopback: connect, both directions, the sub-protocol
// offer and the accepted answers, closes by the server, errors, the
// purposeful disconnect that does not dispose, time-outs, the message-size
// cap and handlers that throw.

#include <gtest/gtest.h>

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>

#include <optional>
#include <stdexcept>

#include "network/transport/socket_error.h"
#include "platform/core/exceptions.h"
#include "tests/network/websocket/websocket_test_support.h"
#include "tests/support/ws_server/ws_test_server.h"

namespace Orvane::Network::Testing {
namespace {

using EState = SocketBase::EState;
using Engine::LogLevel;

// The socket error number inside an error event's exception, or -2.
int32_t ErrorEventSocketError(const WebException& error)
{
    if (!error.errorArgs() || !error.errorArgs()->exception) return -2;
    try {
        std::rethrow_exception(error.errorArgs()->exception);
    } catch (const SocketException& socketError) {
        return socketError.ErrorCode();
    } catch (...) {
        return -2;
    }
}

TEST_F(WebSocketTest, ConnectsThenCarriesMessagesBothWays)
{
    WsTestServer server;  // echoes
    SocketEvents events;
    auto socket = MakeSocket(events);
    socket->Connect(server.Url());
    EXPECT_EQ(socket->state(), EState::Connecting);
    EXPECT_EQ(LogCount(LogLevel::Info, "3.5 socket id:7 连接 " + server.Url() + " 开始"), 1);

    // onConnected is posted by the open event, so it runs at the next drain.
    ASSERT_TRUE(UpdateUntil([&] { return socket->state() == EState::Connected; }));
    EXPECT_EQ(events.connected, 0);
    mainContext.Drain();
    EXPECT_EQ(events.connected, 1);
    EXPECT_EQ(LogCount(LogLevel::Info, "3.5 socket id:7 连接 " + server.Url() + " 成功"), 1);
    EXPECT_EQ(server.OfferedSubProtocols(), std::vector<std::string>{"binary, base64"});
    EXPECT_EQ(socket->ws()->protocol(), "binary");

    EXPECT_TRUE(Send(*socket, ToBytes("one ")));
    EXPECT_TRUE(Send(*socket, ToBytes("two")));
    ASSERT_TRUE(StepFramesUntil([&] { return events.received.size() == 7; }));
    EXPECT_EQ(events.received, ToBytes("one two"));
    EXPECT_EQ(events.reads, 2);  // one message, one read
    EXPECT_EQ(server.MessagesReceived(), 2);
}

// The server may answer with either offered sub-protocol or with none; the
// transport sends binary messages whatever it chose. An answer it did not
// offer fails the connection.
TEST_F(WebSocketTest, AcceptsTheOfferedSubProtocolsOrNoneAndRefusesOthers)
{
    struct Case {
        std::optional<std::string> answer;
        bool accepted;
    };
    for (const Case& c : {Case{"binary", true}, Case{"base64", true}, Case{std::nullopt, true}, Case{"json", false}}) {
        SCOPED_TRACE(c.answer.value_or("(none)"));
        WsServerOptions options;
        options.subProtocolAnswer = c.answer;
        WsTestServer server(options);
        SocketEvents events;
        auto socket = MakeSocket(events);
        socket->Connect(server.Url());
        ASSERT_TRUE(StepFramesUntil([&] { return events.connected == 1 || events.errors == 1; }));
        if (!c.accepted) {
            ASSERT_NE(events.webError(), nullptr);
            ASSERT_TRUE(events.webError()->errorArgs());
            EXPECT_NE(events.webError()->errorArgs()->message.find("\"json\""), std::string::npos);
            EXPECT_EQ(events.error->ToString(), "CloseCode: 1006, Reason: .");
            EXPECT_TRUE(socket->isDisposed());
            continue;
        }
        EXPECT_EQ(socket->ws()->protocol(), c.answer.value_or(""));
        const Bytes payload = {0x00, 0x01, 0xFF, 0x80, '\n'};
        EXPECT_TRUE(Send(*socket, payload));
        ASSERT_TRUE(StepFramesUntil([&] { return events.received.size() == payload.size(); }));
        EXPECT_EQ(events.received, payload);
        socket->Dispose();
    }
}

// Without a stable connection a close by the server ends the socket at
// once: the close text is the cause, and the warning names code and reason.
TEST_F(WebSocketTest, ServerCloseEndsThePlainSocket)
{
    WsTestServer server;
    SocketEvents events;
    auto socket = MakeSocket(events);
    socket->Connect(server.Url());
    ASSERT_TRUE(StepFramesUntil([&] { return events.connected == 1; }));

    server.CloseAll(4000, "bye");
    ASSERT_TRUE(StepFramesUntil([&] { return events.errors == 1; }));
    EXPECT_EQ(events.error->ToString(), "CloseCode: 4000, Reason: bye.");
    EXPECT_FALSE(events.error->isPurposely);
    EXPECT_TRUE(socket->isDisposed());
    EXPECT_EQ(LogCount(LogLevel::Warning,
                       "3.5 socket id:7 " + server.Url() + " closed. StatusCode: 4000, Reason: bye False"),
              1);
    // The client answered the close with the same code.
    ASSERT_TRUE(StepFramesUntil([&] { return !server.ClientCloseCodes().empty(); }));
    EXPECT_EQ(server.ClientCloseCodes(), std::vector<uint16_t>{4000});
}

// A lost link raises the client's error and then its close: the socket
// reports one WebException that holds both, whose text is the close text.
TEST_F(WebSocketTest, ErrorThenCloseReportOneExceptionHoldingBoth)
{
    WsTestServer server;
    SocketEvents events;
    auto socket = MakeSocket(events);
    socket->Connect(server.Url());
    ASSERT_TRUE(StepFramesUntil([&] { return events.connected == 1; }));

    server.DropConnections();
    ASSERT_TRUE(StepFramesUntil([&] { return events.errors == 1; }));
    const WebException* error = events.webError();
    ASSERT_NE(error, nullptr);
    ASSERT_TRUE(error->closeArgs());
    ASSERT_TRUE(error->errorArgs());
    EXPECT_EQ(error->closeArgs()->code, 1006);
    EXPECT_EQ(error->ToString(), "CloseCode: 1006, Reason: .");
    EXPECT_EQ(LogCount(LogLevel::Warning, error->errorArgs()->message), 1);
    EXPECT_EQ(ErrorEventSocketError(*error), 10054);
}

TEST_F(WebSocketTest, RefusedConnectEndsTheSocketWithTheSocketError)
{
    std::string url;
    {
        WsTestServer gone;
        url = gone.Url();
    }
    SocketEvents events;
    auto socket = MakeSocket(events);
    socket->Connect(url);
    ASSERT_TRUE(StepFramesUntil([&] { return events.errors == 1; }));
    ASSERT_NE(events.webError(), nullptr);
    EXPECT_EQ(ErrorEventSocketError(*events.webError()), 10061);
    EXPECT_EQ(events.error->ToString(), "CloseCode: 1006, Reason: .");
    EXPECT_EQ(events.connected, 0);
}

// The address goes to the client unchanged; one that is not a ws:// or
// wss:// URL (or whose request target would carry blanks into the request
// line) fails like a connect, after Connect returned.
TEST_F(WebSocketTest, AddressesThatAreNotWebSocketUrlsFailTheConnect)
{
    for (const std::string address : {"127.0.0.1:9000", "http://127.0.0.1:9000/", "ws://127.0.0.1:9000/a b"}) {
        SCOPED_TRACE(address);
        SocketEvents events;
        auto socket = MakeSocket(events);
        socket->Connect(address);
        EXPECT_EQ(events.errors, 0);
        EXPECT_EQ(socket->state(), EState::Connecting);
        ASSERT_TRUE(StepFramesUntil([&] { return events.errors == 1; }));
        ASSERT_NE(events.webError(), nullptr);
        ASSERT_TRUE(events.webError()->errorArgs());
        EXPECT_EQ(events.webError()->errorArgs()->message,
                  "The address \"" + address + "\" is not a ws:// or wss:// URL.");
    }
}

TEST_F(WebSocketTest, ConnectWhileConnectingOrConnectedIsAnInvalidOperation)
{
    WsTestServer server;
    SocketEvents events;
    auto socket = MakeSocket(events);
    socket->Connect(server.Url());
    try {
        socket->Connect(server.Url());
        FAIL() << "no error";
    } catch (const Engine::InvalidOperationException& error) {
        EXPECT_STREQ(error.what(), "非法操作 WebSocket 7 Connect state is Connecting");
    }
    ASSERT_TRUE(StepFramesUntil([&] { return events.connected == 1; }));
    EXPECT_THROW(socket->Connect(server.Url()), Engine::InvalidOperationException);
    EXPECT_EQ(server.ConnectionsAccepted(), 1);
}

// A disconnect, purposeful or not, closes the client politely and leaves the
// socket usable: no onError, not disposed, no close event afterwards.
TEST_F(WebSocketTest, DisconnectClosesWithoutErrorAndTheSocketConnectsAgain)
{
    for (const bool purposely : {true, false}) {
        SCOPED_TRACE(purposely);
        WsTestServer server;
        SocketEvents events;
        auto socket = MakeSocket(events);
        socket->Connect(server.Url());
        ASSERT_TRUE(StepFramesUntil([&] { return events.connected == 1; }));

        socket->Disconnect(purposely);
        EXPECT_EQ(LogCount(LogLevel::Info, "3.5 socket id:7 " + server.Url() + " 调用关闭连接"), 1);
        EXPECT_EQ(socket->state(), EState::Disconnected);
        EXPECT_EQ(socket->ws(), nullptr);
        // The dropped client finishes its closing handshake on later frames.
        ASSERT_TRUE(StepFramesUntil([&] { return server.ClientCloseCodes().size() == 1; }));
        EXPECT_EQ(server.ClientCloseCodes()[0], 1000);
        StepFrames(50);
        EXPECT_EQ(events.errors, 0);
        EXPECT_FALSE(socket->isDisposed());
        EXPECT_EQ(LogCount(LogLevel::Warning, " closed. StatusCode:"), 0);

        socket->Disconnect(purposely);
        EXPECT_EQ(LogCount(LogLevel::Warning, "Disconnect fail. ws == null"), 1);

        socket->onConnected.AddListener([&events] { ++events.connected; });
        socket->Connect(server.Url());
        ASSERT_TRUE(StepFramesUntil([&] { return events.connected == 2; }));
        EXPECT_EQ(server.ConnectionsAccepted(), 2);
        socket->Dispose();
        log.Clear();
    }
}

TEST_F(WebSocketTest, ReconnectWhileConnectingOnlyWarns)
{
    WsTestServer server;
    SocketEvents events;
    auto socket = MakeSocket(events);
    socket->Connect(server.Url());
    socket->Reconnect();
    EXPECT_EQ(LogCount(LogLevel::Warning, "Reconnect websocket state is connecting"), 1);
    EXPECT_EQ(LogCount(LogLevel::Info, " 调用重连"), 0);
    ASSERT_TRUE(StepFramesUntil([&] { return events.connected == 1; }));
    EXPECT_EQ(server.ConnectionsAccepted(), 1);
}

TEST_F(WebSocketTest, EmptyMessagesReachNoReader)
{
    WsTestServer server;
    server.SetHooks({.onMessage = [&server](int32_t id, std::span<const uint8_t> message) {
        server.Send(id, {});
        server.Send(id, {message.begin(), message.end()});
    }});
    SocketEvents events;
    auto socket = MakeSocket(events);
    socket->Connect(server.Url());
    ASSERT_TRUE(StepFramesUntil([&] { return events.connected == 1; }));
    EXPECT_TRUE(Send(*socket, ToBytes("x")));
    ASSERT_TRUE(StepFramesUntil([&] { return events.received.size() == 1; }));
    EXPECT_EQ(events.reads, 1);
}

TEST_F(WebSocketTest, SendRefusesEmptyBuffersAndSendsNothingAfterDispose)
{
    WsTestServer server;
    SocketEvents events;
    auto socket = MakeSocket(events);
    socket->Connect(server.Url());
    ASSERT_TRUE(StepFramesUntil([&] { return events.connected == 1; }));

    Orvane::ByteToolkit::ByteBuffer empty(8, Orvane::ByteToolkit::Endianness::Little);
    EXPECT_FALSE(socket->Send(empty));
    EXPECT_EQ(LogCount(LogLevel::Warning, "socket id:7 " + server.Url() + " 要发送的数据长度为 0"), 1);

    socket->Dispose();
    Orvane::ByteToolkit::ByteBuffer late(8, Orvane::ByteToolkit::Endianness::Little);
    late.WriteInt32(1);
    EXPECT_FALSE(socket->Send(late));
    EXPECT_EQ(late.length(), 0);
    EXPECT_EQ(LogCount(LogLevel::Warning, "socket id:7 " + server.Url() + " 已不可用，不可发送"), 1);
    StepFrames(50);
    EXPECT_EQ(server.MessagesReceived(), 0);
}

// A server that takes the TCP connection and never answers the upgrade:
// the connect time-out ends a plain socket; a frame above one second
// advances no timer. The cause has neither close nor error data.
TEST_F(WebSocketTest, ConnectTimeOutEndsThePlainSocket)
{
    boost::asio::io_context io;
    boost::asio::ip::tcp::acceptor silent(io, {boost::asio::ip::make_address("127.0.0.1"), 0});  // never accepts
    SocketEvents events;
    auto socket = MakeSocket(events);
    socket->SetConnectTimeout(1.0f);
    socket->Connect("ws://127.0.0.1:" + std::to_string(silent.local_endpoint().port()) + "/");

    frameSeconds = 1.5f;
    StepFrames(3);
    EXPECT_EQ(LogCount(LogLevel::Warning, "3.5 socket id:7 帧时间差 1.5 过大，不纳入计算"), 3);
    frameSeconds = 0.5f;
    StepFrames(2);  // 1.0 s: not above the time-out
    EXPECT_EQ(events.errors, 0);
    StepFrames(1);
    EXPECT_EQ(LogCount(LogLevel::Warning, "3.5 socket id:7 连接超时, 尝试重新连接"), 1);
    ASSERT_EQ(events.errors, 1);
    EXPECT_EQ(events.error->ToString(), "ErrorMessage: .");
    EXPECT_TRUE(socket->isDisposed());
}

// Above maxMessageSize a message ends the connection like a transport error:
// the client tells the server 1009, raises error and close.
TEST_F(WebSocketTest, OversizedMessageClosesLikeATransportError)
{
    WsTestServer server;
    server.SetHooks({.onMessage = [&server](int32_t id, std::span<const uint8_t>) {
        server.Send(id, Bytes(16, 'a'));
        server.Send(id, Bytes(17, 'b'));
    }});
    SocketEvents events;
    auto socket = MakeSocket(events);
    socket->maxMessageSize = 16;
    socket->Connect(server.Url());
    ASSERT_TRUE(StepFramesUntil([&] { return events.connected == 1; }));
    EXPECT_TRUE(Send(*socket, ToBytes("go")));

    ASSERT_TRUE(StepFramesUntil([&] { return events.errors == 1; }));
    EXPECT_EQ(events.received, Bytes(16, 'a'));
    ASSERT_NE(events.webError(), nullptr);
    EXPECT_TRUE(events.webError()->errorArgs());
    EXPECT_EQ(events.error->ToString(), "CloseCode: 1009, Reason: .");
    ASSERT_TRUE(StepFramesUntil([&] { return server.ClientCloseCodes().size() == 1; }));
    EXPECT_EQ(server.ClientCloseCodes()[0], 1009);
}

// A reader that throws inside the message event: the client logs it and
// closes with 1011; the close event then ends the plain socket.
TEST_F(WebSocketTest, ThrowingReaderClosesTheConnectionWithInternalError)
{
    WsTestServer server;
    SocketEvents events;
    auto socket = MakeSocket(events);
    socket->onRead.AddListener([](Orvane::ByteToolkit::ByteBuffer&) { throw std::runtime_error("reader broke"); });
    socket->Connect(server.Url());
    ASSERT_TRUE(StepFramesUntil([&] { return events.connected == 1; }));
    EXPECT_TRUE(Send(*socket, ToBytes("first")));
    EXPECT_TRUE(Send(*socket, ToBytes("second")));

    ASSERT_TRUE(StepFramesUntil([&] { return events.errors == 1; }));
    EXPECT_EQ(LogCount(LogLevel::Error, "std::runtime_error: reader broke"), 1);
    ASSERT_TRUE(StepFramesUntil([&] { return !server.ClientCloseCodes().empty(); }));
    EXPECT_EQ(server.ClientCloseCodes(), std::vector<uint16_t>{1011});
    EXPECT_EQ(events.error->ToString(), "CloseCode: 1011, Reason: .");
    // Messages that arrived once the close began were dropped.
    EXPECT_EQ(events.received, ToBytes("first"));
}

}  // namespace
}  // namespace Orvane::Network::Testing
