// TLS under the TCP transport: the server's certificate must chain to a
// trusted root (the system's or an added one) and match sslTargetHost. The
// certificates are made for the test run by the openssl command line.

#include <gtest/gtest.h>

#include "network/transport/tls_client_context.h"
#include "tests/network/tcp/tcp_test_support.h"
#include "demo/stable_server/stable_server.h"
#include "tests/support/test_certificates/test_certificates.h"

namespace Orvane::Network::Testing {
namespace {

// The TLS failure inside a TcpException, or "" when it holds another error.
std::string TlsFailure(const NetworkExceptionPtr& error)
{
    // A null error or one of another type makes the cast yield null, so the result is "" and a
    // later find() for a reason cannot match by accident.
    const auto* tcp = dynamic_cast<const TcpException*>(error.get());
    if (tcp == nullptr || !tcp->innerException) return {};
    try {
        // An exception_ptr does not reveal its type, so the inner error is rethrown here and
        // sorted by the handlers below.
        std::rethrow_exception(tcp->innerException);
    } catch (const TlsException& failure) {
        return failure.what();
    } catch (...) {
        return {};
    }
}

class TcpTlsTest : public TcpTest {
protected:
    // One set of certificates serves the whole suite, so the tests share it and only read from it.
    static void SetUpTestSuite() { certificates = new TestCertificates(); }
    static void TearDownTestSuite()
    {
        delete certificates;
        certificates = nullptr;
    }

    void SetUp() override
    {
        TcpTest::SetUp();
        StableServerOptions options;
        options.certificateChainFile = certificates->ServerChainFile();
        options.privateKeyFile = certificates->ServerKeyFile();
        server = std::make_unique<StableServer>(options);
        // The server echoes each message to the session it came from, so a test that gets its own
        // bytes back has proved both directions.
        server->SetStreamHandler(
            [this](int32_t sessionId, std::span<const uint8_t> bytes) { server->Send(sessionId, bytes); });
    }

    // Host, trusted root and stable connection are all set before Connect, so the first TLS
    // handshake already runs with them.
    std::shared_ptr<TcpSocket> TlsSocket(SocketEvents& events, const std::string& targetHost, const std::string& rootPem)
    {
        auto socket = MakeSocket(events);
        socket->sslTargetHost = targetHost;
        socket->sslAdditionalTrustedRoots = {rootPem};
        socket->stableConnection(MakeStable(events));
        socket->Connect(server->Address());
        return socket;
    }

    static TestCertificates* certificates;
    std::unique_ptr<StableServer> server;
};

TestCertificates* TcpTlsTest::certificates = nullptr;

TEST_F(TcpTlsTest, CertificateOfTheTargetHostFromATrustedRootIsAccepted)
{
    // One server certificate has to match both a DNS name and an IP address.
    for (const std::string targetHost : {"localhost", "127.0.0.1"}) {
        SCOPED_TRACE(targetHost);
        SocketEvents events;
        auto socket = TlsSocket(events, targetHost, certificates->CaPem());
        // The wait ends on either outcome, so a refused certificate fails the next line with its
        // own text instead of running into the time limit.
        ASSERT_TRUE(PumpUntil([&] { return events.connected == 1 || events.errors == 1; }));
        ASSERT_EQ(events.errors, 0) << events.error->ToString();
        EXPECT_TRUE(Send(*socket, Bytes("over tls")));
        EXPECT_TRUE(PumpUntil([&] { return events.Received() == Bytes("over tls"); }));
        socket->Dispose();
    }
}

TEST_F(TcpTlsTest, RefusedCertificatesFailTheConnect)
{
    struct Case {
        const char* name;
        std::string targetHost;
        std::string rootPem;
        std::string reason;
    };
    // The first two cases keep the right root and change only the host; the third keeps a valid
    // host but trusts a different root.
    const std::vector<Case> cases = {
        {"wrong host name", "wrong.example", certificates->CaPem(), "hostname mismatch"},
        {"wrong address", "127.0.0.2", certificates->CaPem(), "IP address mismatch"},
        {"unknown root", "localhost", certificates->OtherCaPem(), "unable to get local issuer certificate"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SocketEvents events;
        auto socket = TlsSocket(events, c.targetHost, c.rootPem);
        ASSERT_TRUE(PumpUntil([&] { return events.errors == 1; }));
        // An error that is no TLS failure gives "", in which find() returns npos, so this check
        // also pins the kind of error.
        EXPECT_NE(TlsFailure(events.error).find(c.reason), std::string::npos) << events.error->ToString();
        EXPECT_NE(TlsFailure(events.error).find(c.targetHost), std::string::npos);
        EXPECT_EQ(events.connected, 0);
        EXPECT_TRUE(socket->isDisposed());
    }
    // Refusal comes before any session request is sent, so the count is still 0 after all three
    // cases.
    EXPECT_EQ(server->HandshakeRequests(), 0);
}

TEST_F(TcpTlsTest, ReconnectAuthenticatesAgain)
{
    SocketEvents events;
    auto socket = TlsSocket(events, "localhost", certificates->CaPem());
    ASSERT_TRUE(PumpUntil([&] { return events.connected == 1; }));
    server->DropConnections();
    ASSERT_TRUE(PumpUntil([&] { return events.reconnected == 1; }, true));
    // The first connect and the reconnect make 2, so the echo below travels over a new connection
    // rather than the dropped one.
    EXPECT_EQ(server->ConnectionsAccepted(), 2);
    EXPECT_TRUE(Send(*socket, Bytes("still encrypted")));
    EXPECT_TRUE(PumpUntil([&] { return events.Received() == Bytes("still encrypted"); }));
}

}  // namespace
}  // namespace Orvane::Network::Testing
