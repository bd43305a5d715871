/*
 * Runs the retrying GET against loopback servers and closed ports and checks the attempt count,
 * the warnings and the outcome. HttpGet returns a task at once, so a test starts a fetch, steps
 * frames until it is over and then reads the result. A fetch whose attempts are used up still
 * completes and hands back its last request, whose fields tell what went wrong, with one warning
 * logged for each failed attempt. Losing the owner node cancels the task instead, and then no
 * warning is logged.
 */
#include "common/https_request.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/log.h"
#include "platform/engine/scene_node.h"
#include "platform/web/testing/loopback_http_server.h"
#include "platform/web/testing/test_certificates.h"
#include "platform/web/testing/web_test_player.h"
#include "platform/web/web_trust.h"

namespace Common {
namespace {

using Engine::LogLevel;
using Engine::WebRequest;
using Engine::WebRequestResult;
using Engine::Testing::HttpReply;
using Engine::Testing::LoopbackHttpServer;
using Engine::Testing::WebTestPlayer;
using Fetch = Engine::Task<std::unique_ptr<WebRequest>>;

class HttpGetTest : public ::testing::Test {
protected:
    // Steps frames until the fetch is over.
    void Finish(const Fetch& fetch)
    {
        ASSERT_TRUE(player.StepUntil([&] { return fetch.IsDone(); }));
    }

    // For completed fetches only: Result() of a canceled one throws. The request stays owned by
    // the task, so the reference must not outlive fetch.
    const WebRequest& RequestOf(const Fetch& fetch) { return *fetch.Result(); }

    std::string RefusedUrl() const
    {
        // Nothing listens on this port, so a connection fails without leaving the machine. The
        // port is asked for on each call; keep the string when the same URL is needed twice.
        return "http://127.0.0.1:" + std::to_string(Engine::Testing::ClosedLoopbackPort()) + "/state.json";
    }

    static std::string WarningPrefix(const std::string& url) { return "HttpGet exception. url=" + url + ", msg="; }

    // Declared first, so the player is there before the log, server and node are made and goes
    // after them.
    WebTestPlayer player;
    Engine::LogCapture log;
    LoopbackHttpServer server;
    Engine::Ref<Engine::SceneNode> owner = Engine::SceneNode::Create("Launcher");
};

// A 404 fails every attempt, so every attempt is made.
TEST_F(HttpGetTest, MakesMaxOfRetryAndOneAttempts)
{
    struct Case {
        int32_t retry;
        int attempts;
    };
    // Values below 1 still give one attempt: -3 and 0 become 1, while 3 stays 3. The number counts
    // attempts in total, not extra ones after the first.
    const Case cases[] = {{-3, 1}, {0, 1}, {1, 1}, {3, 3}, {5, 5}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.retry);
        log.Clear();
        // A path for each case keeps the request counts apart, since the server lives through the
        // whole loop.
        const std::string path = "/missing" + std::to_string(c.retry);
        server.Serve(path, HttpReply::Status(404, "gone"));
        const std::string url = server.Url(path);

        Fetch fetch = HttpsRequest::HttpGet(owner, url, c.retry);
        Finish(fetch);
        ASSERT_EQ(fetch.Status(), Engine::TaskStatus::Completed);
        EXPECT_EQ(server.RequestCount(path), c.attempts);
        EXPECT_EQ(RequestOf(fetch).Result(), WebRequestResult::ProtocolError);
        EXPECT_EQ(RequestOf(fetch).ResponseCode(), 404);
        EXPECT_EQ(RequestOf(fetch).Text(), "gone");
        const std::vector<std::string> warnings = log.Messages(LogLevel::Warning);
        ASSERT_EQ(static_cast<int>(warnings.size()), c.attempts);
        for (const std::string& warning : warnings) {
            // rfind with position 0 can match only at the start, so 0 means the warning begins
            // with this text.
            EXPECT_EQ(warning.rfind(WarningPrefix(url) + "HTTP/1.1 404 Not Found\n", 0), 0u) << warning;
        }
    }
}

TEST_F(HttpGetTest, UnreachableHostIsTriedFiveTimesAndTheFifthRequestReturned)
{
    const std::string url = RefusedUrl();
    Fetch fetch = HttpsRequest::HttpGet(owner, url);
    Finish(fetch);
    const WebRequest& request = RequestOf(fetch);
    EXPECT_EQ(request.Result(), WebRequestResult::ConnectionError);
    EXPECT_EQ(request.ResponseCode(), 0);
    ASSERT_FALSE(request.Error().empty());

    const std::vector<std::string> warnings = log.Messages(LogLevel::Warning);
    ASSERT_EQ(warnings.size(), 5u);
    for (const std::string& warning : warnings) EXPECT_EQ(warning.rfind(WarningPrefix(url), 0), 0u) << warning;
    // The last warning describes the returned request, then the stack.
    const std::string head = WarningPrefix(url) + request.Error() + "\n";
    ASSERT_EQ(warnings.back().rfind(head, 0), 0u) << warnings.back();
    // With the head cut off, what remains has to open with a stack line.
    EXPECT_EQ(warnings.back().substr(head.size()).rfind("  at ", 0), 0u) << warnings.back();
}

TEST_F(HttpGetTest, TimeOutIsCappedAtThirtySeconds)
{
    server.Serve("/ok", HttpReply::Status(200, "ok"));
    struct Case {
        int32_t timeout;
        int32_t used;
    };
    // Only the upper end is limited: 45 becomes 30, while 0 and -5 are handed on unchanged.
    for (const Case& c : {Case{45, 30}, Case{30, 30}, Case{3, 3}, Case{0, 0}, Case{-5, -5}}) {
        SCOPED_TRACE(c.timeout);
        Fetch fetch = HttpsRequest::HttpGet(owner, server.Url("/ok"), 5, c.timeout);
        Finish(fetch);
        EXPECT_EQ(RequestOf(fetch).Timeout(), c.used);
        EXPECT_EQ(RequestOf(fetch).Result(), WebRequestResult::Success);
    }
    EXPECT_EQ(log.Count(LogLevel::Warning), 0);
}

TEST_F(HttpGetTest, SuccessOnTheSecondAttemptLogsOneWarning)
{
    // The server passes the number of the request, counted from 1: the first gets a 500, the
    // second a 200.
    server.Serve("/flaky", [](int n) { return n == 1 ? HttpReply::Status(500, "busy") : HttpReply::Status(200, "1"); });
    const std::string url = server.Url("/flaky");
    Fetch fetch = HttpsRequest::HttpGet(owner, url);
    Finish(fetch);
    EXPECT_EQ(RequestOf(fetch).Result(), WebRequestResult::Success);
    EXPECT_EQ(RequestOf(fetch).ResponseCode(), 200);
    EXPECT_EQ(RequestOf(fetch).Text(), "1");
    EXPECT_EQ(server.RequestCount("/flaky"), 2);
    ASSERT_EQ(log.Count(LogLevel::Warning), 1);
    EXPECT_EQ(log.Messages(LogLevel::Warning)[0].rfind(WarningPrefix(url) + "HTTP/1.1 500 Internal Server Error\n", 0),
              0u);
}

// Whether the attempt succeeded or not, a destroyed owner cancels the
// operation when the attempt ends, with no warning and no further attempt.
TEST_F(HttpGetTest, OwnerDestroyedInFlightCancelsSilently)
{
    server.Serve("/ok", HttpReply::Status(200, "ok"));
    server.Serve("/missing", HttpReply::Status(404, "gone"));
    for (const char* path : {"/ok", "/missing"}) {
        SCOPED_TRACE(path);
        Engine::Ref<Engine::SceneNode> caller = Engine::SceneNode::Create("Caller");
        const std::string url = server.Url(path);
        Fetch fetch = HttpsRequest::HttpGet(caller, url);
        // Destroyed before any frame is stepped, so the owner is gone by the time the attempt
        // ends.
        Engine::DestroyImmediate(caller);
        Finish(fetch);
        ASSERT_EQ(fetch.Status(), Engine::TaskStatus::Canceled);
        try {
            fetch.Result();
            ADD_FAILURE() << "not cancelled";
        } catch (const Engine::TaskCanceledException& cancelled) {
            EXPECT_EQ(std::string(cancelled.what()), "call owner expired. url=" + url);
        }
        // The request did go out once; the 404 is not tried again although the default allows five
        // attempts.
        EXPECT_EQ(server.RequestCount(path), 1);
    }
    EXPECT_EQ(log.Count(LogLevel::Warning), 0);
}

TEST_F(HttpGetTest, OwnerAlreadyGoneStillSendsOneAttempt)
{
    server.Serve("/ok", HttpReply::Status(200, "ok"));
    Engine::Ref<Engine::SceneNode> destroyed = Engine::SceneNode::Create("Gone");
    Engine::DestroyImmediate(destroyed);
    const std::optional<Engine::Ref<Engine::SceneNode>> owners[] = {std::nullopt, destroyed};
    int expectedRequests = 0;
    for (const auto& gone : owners) {
        // The empty optional stands for a literal nullptr owner, the other entry for a reference
        // to a destroyed node. A missing owner does not hold back the first attempt, so both send
        // a request; the shared path makes the count 1, then 2.
        Fetch fetch = gone ? HttpsRequest::HttpGet(*gone, server.Url("/ok")) : HttpsRequest::HttpGet(nullptr, server.Url("/ok"));
        Finish(fetch);
        EXPECT_EQ(fetch.Status(), Engine::TaskStatus::Canceled);
        EXPECT_EQ(server.RequestCount("/ok"), ++expectedRequests);
    }
}

TEST_F(HttpGetTest, CertificateThatDoesNotValidateIsRetried)
{
    const auto& pki = Engine::Testing::TestCertificates::Get();
    Engine::WebTrust::AddTrustedRoots(pki.RootPem());
    LoopbackHttpServer untrusted(pki.Untrusted().Tls());
    untrusted.Serve("/state.json", HttpReply::Status(200, "0"));

    Fetch fetch = HttpsRequest::HttpGet(owner, untrusted.Url("/state.json", "localhost"), 3);
    Finish(fetch);
    EXPECT_EQ(RequestOf(fetch).Result(), WebRequestResult::ConnectionError);
    EXPECT_EQ(RequestOf(fetch).ResponseCode(), 0);
    EXPECT_EQ(log.Count(LogLevel::Warning, "HttpGet exception. url="), 3);
    EXPECT_EQ(untrusted.ConnectionCount(), 3);
    // Three connections and no request: validation fails in the TLS handshake, before any HTTP is
    // sent, and counts as a connection error.
    EXPECT_EQ(untrusted.RequestCount("/state.json"), 0);
}

TEST_F(HttpGetTest, DefaultCertificateHandlerAcceptsAValidServer)
{
    const auto& pki = Engine::Testing::TestCertificates::Get();
    Engine::WebTrust::AddTrustedRoots(pki.RootPem());
    LoopbackHttpServer secure(pki.Localhost().Tls());
    secure.Serve("/state.json", HttpReply::Status(200, "0"));

    Fetch fetch = HttpsRequest::HttpGet(owner, secure.Url("/state.json", "localhost"));
    Finish(fetch);
    EXPECT_EQ(RequestOf(fetch).Result(), WebRequestResult::Success) << RequestOf(fetch).Error();
    EXPECT_EQ(RequestOf(fetch).Text(), "0");
    // The test sets no handler, so this one was put there by HttpGet.
    EXPECT_NE(dynamic_cast<DefaultCertificateHandler*>(RequestOf(fetch).GetCertificateHandler()), nullptr);
}

// A fetch started in a frame whose attempts fail at once: neither the
// outcome nor the first failure is seen in the frame that sent it.
TEST_F(HttpGetTest, FailuresShowUpOnlyInLaterFrames)
{
    Fetch warmUp = HttpsRequest::HttpGet(owner, RefusedUrl(), 1);  // the web pump's hook exists from here on
    Finish(warmUp);
    log.Clear();

    std::optional<Fetch> fetch;
    int32_t firstWarningFrame = -1;
    std::vector<bool> doneAtLateUpdate;
    // The first function starts the fetch inside a frame; the second then looks at it in the late
    // update of that frame and later ones, which is why fetch can be dereferenced there.
    auto probe = Engine::Testing::FrameProbe::Add([&] { fetch = HttpsRequest::HttpGet(owner, RefusedUrl(), 2); },
                                                  [&](int32_t frame) {
                                                      doneAtLateUpdate.push_back(fetch->IsDone());
                                                      if (firstWarningFrame < 0 && log.Count(LogLevel::Warning) > 0) {
                                                          firstWarningFrame = frame;
                                                      }
                                                  });
    ASSERT_TRUE(player.StepUntil([&] { return fetch && fetch->IsDone(); }));
    // The first entry belongs to the sending frame: the refused connection must not finish the
    // task there.
    EXPECT_FALSE(doneAtLateUpdate.front());
    // The starting value -1 would mean no warning was seen, and fails here too.
    EXPECT_GT(firstWarningFrame, probe->actedInFrame);
    EXPECT_EQ(log.Count(LogLevel::Warning), 2);
    EXPECT_EQ(RequestOf(*fetch).Result(), WebRequestResult::ConnectionError);
}

}  // namespace
}  // namespace Common
