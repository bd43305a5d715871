/*
 * Checks how a request's own certificate handler and the platform's certificate checks combine
 * when a WebRequest connects over TLS to a loopback server. The fixture adds the test root to the
 * trusted roots, and Fetch builds a request, gives it a scripted handler if a verdict is passed,
 * sends it and steps player frames until the send is done. The request owns the handler, so the
 * tests watch it through a raw pointer. They judge the outcome by the request's result, the
 * handler's call count and the server's counters, which show whether a request got past the
 * handshake.
 */
#include "platform/web/certificate_handler.h"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/core/log.h"
#include "platform/web/testing/loopback_http_server.h"
#include "platform/web/testing/test_certificates.h"
#include "platform/web/testing/web_test_player.h"
#include "platform/web/web_request.h"
#include "platform/web/web_trust.h"

namespace Engine {
namespace {

using Testing::HttpReply;
using Testing::LoopbackHttpServer;
using Testing::TestCertificates;
using Testing::TestIdentity;
using Testing::WebTestPlayer;

// Records what it was asked and answers as told.
class ScriptedHandler final : public CertificateHandler {
public:
    enum class Verdict { Accept, Reject, PlatformRules, Throw };

    // The destructor writes through `destroyed`, so the counter it points to must outlive the
    // handler. Null means nobody is counting.
    explicit ScriptedHandler(Verdict verdict, int* destroyed = nullptr) : verdict_(verdict), destroyed_(destroyed) {}
    ~ScriptedHandler() override
    {
        if (destroyed_ != nullptr) ++*destroyed_;
    }

    // Counts the call and copies the bytes before acting on the verdict, so a call that throws is
    // recorded too and `seen` can be compared once the span is gone.
    bool ValidateCertificate(std::span<const uint8_t> certificateData) override
    {
        ++calls;
        seen.assign(certificateData.begin(), certificateData.end());
        switch (verdict_) {
        case Verdict::Accept: return true;
        case Verdict::Reject: return false;
        case Verdict::PlatformRules: return ValidateWithPlatformRules(certificateData);
        case Verdict::Throw: throw std::runtime_error("handler broke");
        }
        // Each named verdict returns or throws above; a value outside the enum ends here as a
        // refusal.
        return false;
    }

    // The platform rules asked outside a handshake.
    bool PlatformRulesNow(std::span<const uint8_t> certificateData) const
    {
        return ValidateWithPlatformRules(certificateData);
    }

    int calls = 0;
    std::vector<uint8_t> seen;

private:
    Verdict verdict_;
    int* destroyed_;
};

using Verdict = ScriptedHandler::Verdict;

class CertificateHandlerTest : public ::testing::Test {
protected:
    // Runs before each test, so the roots are back even after a test that clears them.
    void SetUp() override { WebTrust::AddTrustedRoots(pki.RootPem()); }

    struct Fetched {
        std::unique_ptr<WebRequest> request;
        // Dangles once the request is disposed, because the handler is destroyed with it.
        ScriptedHandler* handler = nullptr;  // owned by the request; none without one
    };

    // Returns only after the send has ended or StepUntil has given up, which is reported as a
    // failure naming the URL. Without a verdict no handler is set and `handler` stays null.
    Fetched Fetch(const std::string& url, std::optional<Verdict> verdict, int* destroyed = nullptr)
    {
        Fetched fetched{WebRequest::Get(url), nullptr};
        if (verdict) {
            auto handler = std::make_unique<ScriptedHandler>(*verdict, destroyed);
            // Taken before the move, which leaves the local unique_ptr empty.
            fetched.handler = handler.get();
            fetched.request->SetCertificateHandler(std::move(handler));
        }
        // The task is polled but never asked for its result, so a failed request does not throw
        // here; callers read the outcome from the request.
        Task<> send = fetched.request->SendAsync();
        EXPECT_TRUE(player.StepUntil([&] { return send.IsDone(); })) << url;
        return fetched;
    }

    WebTestPlayer player;
    const TestCertificates& pki = TestCertificates::Get();
};

TEST_F(CertificateHandlerTest, TrustedServerPassesThePlatformAndTheHandler)
{
    LoopbackHttpServer server(pki.Localhost().Tls());
    server.Serve("/ok", HttpReply::Status(200, "secure"));
    // Accept shows that the handler's yes is enough on top of the platform's checks, and
    // PlatformRules that the same checks also pass when the handler asks for them during the
    // handshake.
    for (Verdict verdict : {Verdict::Accept, Verdict::PlatformRules}) {
        Fetched fetched = Fetch(server.Url("/ok", "localhost"), verdict);
        EXPECT_EQ(fetched.request->Result(), WebRequestResult::Success) << fetched.request->Error();
        EXPECT_EQ(fetched.request->Text(), "secure");
        ASSERT_NE(fetched.handler, nullptr);
        EXPECT_EQ(fetched.handler->calls, 1);
        // The handler is given the server's certificate in DER form, byte for byte.
        EXPECT_EQ(fetched.handler->seen, pki.Localhost().CertificateDer());
    }
    Fetched plain = Fetch(server.Url("/ok", "localhost"), std::nullopt);
    EXPECT_EQ(plain.request->Result(), WebRequestResult::Success) << plain.request->Error();
}

// No handler can accept what the platform's own checks reject.
TEST_F(CertificateHandlerTest, CertificatesThePlatformRejectsFailWhateverTheHandlerSays)
{
    struct Case {
        const char* name;
        const TestIdentity& identity;
        const char* host;
    };
    // The last case uses the same identity as the passing test above and fails only because the
    // URL names the host as 127.0.0.1.
    const Case cases[] = {
        {"self-signed", pki.Untrusted(), "localhost"},
        {"issued for another host", pki.WrongHost(), "localhost"},
        {"expired", pki.Expired(), "localhost"},
        {"host is an address the certificate does not name", pki.Localhost(), "127.0.0.1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LoopbackHttpServer server(c.identity.Tls());
        server.Serve("/ok", HttpReply::Status(200, "secure"));
        // Tried with an accepting handler and with none, so a failure cannot be put down to the
        // handler's presence.
        for (std::optional<Verdict> verdict : {std::optional<Verdict>(Verdict::Accept), std::optional<Verdict>()}) {
            Fetched fetched = Fetch(server.Url("/ok", c.host), verdict);
            EXPECT_EQ(fetched.request->Result(), WebRequestResult::ConnectionError);
            // The connection ends before any HTTP answer, so there is no status to report.
            EXPECT_EQ(fetched.request->ResponseCode(), 0);
            EXPECT_FALSE(fetched.request->Error().empty());
            EXPECT_EQ(fetched.request->Text(), "");
        }
        // Checked after both attempts: neither of them got as far as sending its request.
        EXPECT_EQ(server.RequestCount("/ok"), 0);
    }
}

TEST_F(CertificateHandlerTest, HandlerCanRejectATrustedCertificate)
{
    LoopbackHttpServer server(pki.Localhost().Tls());
    server.Serve("/ok", HttpReply::Status(200, "secure"));
    LogCapture log;
    // A handler that throws counts as one that refuses, and its exception does not escape through
    // the player's frames.
    for (Verdict verdict : {Verdict::Reject, Verdict::Throw}) {
        Fetched fetched = Fetch(server.Url("/ok", "localhost"), verdict);
        EXPECT_EQ(fetched.request->Result(), WebRequestResult::ConnectionError);
        EXPECT_EQ(fetched.request->ResponseCode(), 0);
        EXPECT_EQ(fetched.handler->calls, 1);
    }
    EXPECT_EQ(server.RequestCount("/ok"), 0);
    // One line for the two fetches: the plain refusal logs no such error, and the throwing handler
    // logs it once.
    EXPECT_EQ(log.Count(LogLevel::Error, "the certificate handler raised std::runtime_error: handler broke"), 1);
}

// The host checked is the one being connected to, which a redirect changes:
// the certificate names "localhost" only, the first URL an address.
TEST_F(CertificateHandlerTest, PlatformRulesCheckTheRedirectedHost)
{
    LoopbackHttpServer secure(pki.Localhost().Tls());
    secure.Serve("/ok", HttpReply::Status(200, "secure"));
    LoopbackHttpServer plain;
    plain.Serve("/go", HttpReply::Redirect(secure.Url("/ok", "localhost")));
    Fetched fetched = Fetch(plain.Url("/go"), Verdict::PlatformRules);
    EXPECT_EQ(fetched.request->Result(), WebRequestResult::Success) << fetched.request->Error();
    // The first hop is plain HTTP and brings no certificate, so the single call belongs to the
    // redirected one.
    EXPECT_EQ(fetched.handler->calls, 1);
    EXPECT_EQ(fetched.request->Text(), "secure");
}

// Each request meets its own handler: a connection validated for one
// request is never reused by another that has a handler, while requests
// without one share pooled connections.
TEST_F(CertificateHandlerTest, EveryRequestWithAHandlerSeesTheCertificate)
{
    LoopbackHttpServer server(pki.Localhost().Tls());
    server.Serve("/ok", HttpReply::Status(200, "secure"));
    for (int i = 0; i < 3; ++i) {
        Fetched fetched = Fetch(server.Url("/ok", "localhost"), Verdict::Accept);
        EXPECT_EQ(fetched.request->Result(), WebRequestResult::Success);
        EXPECT_EQ(fetched.handler->calls, 1);
    }
    // Three requests with handlers make three connections. With reuse, the later handlers would
    // have had no handshake to be called in.
    EXPECT_EQ(server.ConnectionCount(), 3);

    // A second server, so that its connection count is not mixed with the three above.
    LoopbackHttpServer pooled(pki.Localhost().Tls());
    pooled.Serve("/ok", HttpReply::Status(200, "secure"));
    // Each result is dropped at once, so the shared connection has to outlive the request that
    // opened it.
    for (int i = 0; i < 3; ++i) Fetch(pooled.Url("/ok", "localhost"), std::nullopt);
    EXPECT_EQ(pooled.RequestCount("/ok"), 3);
    EXPECT_EQ(pooled.ConnectionCount(), 1);
}

TEST_F(CertificateHandlerTest, HandlerGoesWithItsRequest)
{
    LoopbackHttpServer server(pki.Localhost().Tls());
    server.Serve("/ok", HttpReply::Status(200, "secure"));
    // Declared before the request, so it is still there if the handler is destroyed only at the
    // end of the test.
    int destroyed = 0;
    Fetched fetched = Fetch(server.Url("/ok", "localhost"), Verdict::Accept, &destroyed);
    EXPECT_EQ(destroyed, 0);
    // From here on `fetched.handler` points to a destroyed object and must not be used.
    fetched.request->Dispose();
    EXPECT_EQ(destroyed, 1);
    EXPECT_EQ(fetched.request->GetCertificateHandler(), nullptr);
    EXPECT_EQ(fetched.request->Text(), "secure");  // results stay readable
}

TEST_F(CertificateHandlerTest, PlatformRulesOutsideAHandshakeAreFalse)
{
    ScriptedHandler handler(Verdict::PlatformRules);
    // Even the certificate that passes during a handshake is refused here, since the answer
    // depends on a connection being made and not on the bytes alone.
    EXPECT_FALSE(handler.PlatformRulesNow(pki.Localhost().CertificateDer()));
    EXPECT_FALSE(handler.PlatformRulesNow({}));
}

TEST_F(CertificateHandlerTest, TestRootsAreTrustedOnlyOnceAdded)
{
    // SetUp has already added the root, so it has to be taken away first.
    WebTrust::ClearExtraTrustedRoots();
    LoopbackHttpServer server(pki.Localhost().Tls());
    server.Serve("/ok", HttpReply::Status(200, "secure"));
    EXPECT_EQ(Fetch(server.Url("/ok", "localhost"), std::nullopt).request->Result(), WebRequestResult::ConnectionError);
    // The added root counts for the next request, with the same player and server still running.
    WebTrust::AddTrustedRoots(pki.RootPem());
    EXPECT_EQ(Fetch(server.Url("/ok", "localhost"), std::nullopt).request->Result(), WebRequestResult::Success);
}

}  // namespace
}  // namespace Engine
