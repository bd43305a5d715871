// wss:// under the WebSocket transport: the server's certificate must chain
// to a trusted root (the system's or an added one), be valid and name the
// URL's host. The certificates are made for the test run by the openssl
// command line.

#include <gtest/gtest.h>

#include "network/transport/tls_client_context.h"
#include "tests/network/websocket/websocket_test_support.h"
#include "tests/support/test_certificates/test_certificates.h"
#include "tests/support/ws_server/ws_stable_gateway.h"
#include "tests/support/ws_server/ws_test_server.h"

namespace Orvane::Network::Testing {
namespace {

// The TLS failure inside the error event of a WebException, or "".
std::string TlsFailure(const NetworkExceptionPtr& error)
{
    const auto* web = dynamic_cast<const WebException*>(error.get());
    // A cast of a null or differently typed error gives a null pointer, so both end in "" here, as
    // does a web error that carries no event or no inner exception.
    if (web == nullptr || !web->errorArgs() || !web->errorArgs()->exception) return {};
    try {
        // An exception_ptr does not show its type, so it is thrown again and sorted by the catch
        // clauses; only a TlsException gives its text.
        std::rethrow_exception(web->errorArgs()->exception);
    } catch (const TlsException& failure) {
        return failure.what();
    } catch (...) {
        return {};
    }
}

// One set of certificates serves the whole suite. It is created before the first test and deleted
// after the last, so TlsOptions may only be called while a test runs.
class WebSocketTlsTest : public WebSocketTest {
protected:
    static void SetUpTestSuite() { certificates = new TestCertificates(); }
    static void TearDownTestSuite()
    {
        delete certificates;
        certificates = nullptr;
    }

    static WsServerOptions TlsOptions(const std::string& bindAddress = "127.0.0.1")
    {
        WsServerOptions options;
        options.bindAddress = bindAddress;
        options.certificateChainFile = certificates->ServerChainFile();
        options.privateKeyFile = certificates->ServerKeyFile();
        return options;
    }

    static TestCertificates* certificates;
};

TestCertificates* WebSocketTlsTest::certificates = nullptr;

TEST_F(WebSocketTlsTest, CertificateOfTheUrlsHostFromATrustedRootIsAccepted)
{
    WsTestServer server(TlsOptions());
    // The same server is reached by name and by address, so its one certificate has to match a DNS
    // name and an IP address.
    for (const std::string host : {"localhost", "127.0.0.1"}) {
        SCOPED_TRACE(host);
        SocketEvents events;
        auto socket = MakeSocket(events);
        socket->sslAdditionalTrustedRoots = {certificates->CaPem()};
        socket->Connect(server.Url(host));
        // Waiting for either outcome ends the loop as soon as a handshake is refused, instead of
        // running through all the frames; the next check then prints the error.
        ASSERT_TRUE(StepFramesUntil([&] { return events.connected == 1 || events.errors == 1; }));
        ASSERT_EQ(events.errors, 0) << events.error->ToString();
        EXPECT_TRUE(Send(*socket, ToBytes("over tls")));
        ASSERT_TRUE(StepFramesUntil([&] { return events.received == ToBytes("over tls"); }));
        // The callbacks hold a reference to this pass's events, and the fixture keeps the socket
        // until TearDown, so the socket is ended before events leaves scope.
        socket->Dispose();
    }
}

TEST_F(WebSocketTlsTest, RefusedCertificatesFailTheConnect)
{
    WsTestServer server(TlsOptions());
    // 127.0.0.2 is loopback too, but the certificate names only 127.0.0.1.
    WsTestServer otherAddress(TlsOptions("127.0.0.2"));
    // The name only labels a failure; the reason is looked up as a part of the TLS error's text,
    // not compared whole.
    struct Case {
        const char* name;
        std::string url;
        std::vector<std::string> roots;
        std::string reason;
    };
    const std::vector<Case> cases = {
        {"wrong address", otherAddress.Url(), {certificates->CaPem()}, "IP address mismatch"},
        {"unknown root", server.Url("localhost"), {certificates->OtherCaPem()},
         "unable to get local issuer certificate"},
        {"system roots only", server.Url("localhost"), {}, "unable to get local issuer certificate"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SocketEvents events;
        auto socket = MakeSocket(events);
        socket->sslAdditionalTrustedRoots = c.roots;
        socket->Connect(c.url);
        // A certificate accepted by mistake raises no error, so this wait would run out of frames
        // and fail the test.
        ASSERT_TRUE(StepFramesUntil([&] { return events.errors == 1; }));
        EXPECT_NE(TlsFailure(events.error).find(c.reason), std::string::npos) << events.error->ToString();
        // The socket's own error shows just 1006, the code for a connection lost without a close
        // frame, and an empty reason. The TLS cause is therefore read from the inner exception
        // above.
        EXPECT_EQ(events.error->ToString(), "CloseCode: 1006, Reason: .");
        EXPECT_EQ(events.connected, 0);
        EXPECT_TRUE(socket->isDisposed());
    }
    // Refusal comes during the TLS handshake, before a WebSocket is opened, so neither server
    // counts one over the three cases.
    EXPECT_EQ(server.ConnectionsOpened() + otherAddress.ConnectionsOpened(), 0);
}

TEST_F(WebSocketTlsTest, StableConnectionReconnectsOverTls)
{
    WsStableGateway gateway(TlsOptions());
    StableServer& backend = gateway.Backend();
    // The backend returns each piece of stream data to the session it came from, which lets the
    // last step check both directions.
    backend.SetStreamHandler(
        [&backend](int32_t sessionId, std::span<const uint8_t> bytes) { backend.Send(sessionId, bytes); });
    SocketEvents events;
    auto socket = MakeSocket(events);
    socket->sslAdditionalTrustedRoots = {certificates->CaPem()};
    socket->stableConnection(MakeStable(events));
    socket->Connect(gateway.Url("localhost"));
    ASSERT_TRUE(StepFramesUntil([&] { return events.connected == 1; }));

    backend.DropConnections();
    ASSERT_TRUE(StepFramesUntil([&] { return events.reconnected == 1; }));
    // One accepted connection from Connect and one from the reconnect make two; a resume that
    // skipped the second handshake with the front would leave it at one.
    EXPECT_EQ(gateway.Front().ConnectionsAccepted(), 2);
    // The same socket object carries on after the drop, without another call to Connect.
    EXPECT_TRUE(Send(*socket, ToBytes("still encrypted")));
    ASSERT_TRUE(StepFramesUntil([&] { return events.received == ToBytes("still encrypted"); }));
}

}  // namespace
}  // namespace Orvane::Network::Testing
