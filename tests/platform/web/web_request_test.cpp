/*
 * Follows WebRequest from send to result against a loopback HTTP server: how answers, refused
 * URLs, time-outs, a body cap and disposal turn into a result, a status code, an error text and a
 * body. Send starts a request without advancing any frame, and Fetch adds the stepping that lets
 * it finish, so tests that act in mid-flight use Send and step the player themselves. The request
 * and its task are kept together because both tell the outcome: the request holds the fields, and
 * the task faults with a WebRequestException when the result is not Success.
 */
#include "platform/web/web_request.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/exceptions.h"
#include "platform/engine/task.h"
#include "platform/web/testing/loopback_http_server.h"
#include "platform/web/testing/web_test_player.h"

namespace Engine {
namespace {

using Testing::ClosedLoopbackPort;
using Testing::FrameProbe;
using Testing::HttpReply;
using Testing::LoopbackHttpServer;
using Testing::WebTestPlayer;

class WebRequestTest : public ::testing::Test {
protected:
    struct Sent {
        std::unique_ptr<WebRequest> request;
        // Optional so that a Sent can exist before anything is sent, as the frame probe test
        // needs.
        std::optional<Task<>> send;
    };

    Sent Send(const std::string& url, int32_t timeout = 0)
    {
        Sent sent{WebRequest::Get(url), std::nullopt};
        // Has to come before SendAsync, since a request that was sent refuses new settings with an
        // InvalidOperationException.
        sent.request->Timeout(timeout);
        sent.send = sent.request->SendAsync();
        return sent;
    }

    // Sends and steps frames until the send's task is done.
    Sent Fetch(const std::string& url, int32_t timeout = 0)
    {
        Sent sent = Send(url, timeout);
        EXPECT_TRUE(player.StepUntil([&] { return sent.send->IsDone(); })) << url;
        return sent;
    }

    WebTestPlayer player;
    LoopbackHttpServer server;
};

TEST(WebRequestResultTest, NamesForTheLog)
{
    EXPECT_EQ(EnumName(WebRequestResult::InProgress), "InProgress");
    EXPECT_EQ(EnumName(WebRequestResult::Success), "Success");
    EXPECT_EQ(EnumName(WebRequestResult::ConnectionError), "ConnectionError");
    EXPECT_EQ(EnumName(WebRequestResult::ProtocolError), "ProtocolError");
    EXPECT_EQ(EnumName(WebRequestResult::DataProcessingError), "DataProcessingError");
}

TEST_F(WebRequestTest, ResultStatusErrorAndBodyFollowTheServersAnswer)
{
    server.Serve("/ok", HttpReply::Status(200, "hello"));
    server.Serve("/missing", HttpReply::Status(404, "gone"));
    server.Serve("/broken", HttpReply::Status(500, "oops"));
    server.Serve("/page", HttpReply::Html("<!DOCTYPE html><html></html>"));
    // Ends at /ok, so the table expects the target's status and body and no trace of the redirect.
    server.Serve("/moved", HttpReply::Redirect(server.Url("/ok")));
    // The body breaks off after four of its ten bytes. The table therefore expects status 200 and
    // the text "0123", but still a ConnectionError.
    server.Serve("/cut", HttpReply::Truncated("0123456789", 4));

    struct Case {
        const char* path;
        WebRequestResult result;
        int64_t status;
        const char* error;  // nullptr: any non-empty text
        const char* text;
    };
    // An HTTP error status is a ProtocolError whose status line becomes the error text, and the
    // body the server sent with it stays readable.
    const Case cases[] = {
        {"/ok", WebRequestResult::Success, 200, "", "hello"},
        {"/missing", WebRequestResult::ProtocolError, 404, "HTTP/1.1 404 Not Found", "gone"},
        {"/broken", WebRequestResult::ProtocolError, 500, "HTTP/1.1 500 Internal Server Error", "oops"},
        {"/page", WebRequestResult::Success, 200, "", "<!DOCTYPE html><html></html>"},
        {"/moved", WebRequestResult::Success, 200, "", "hello"},
        {"/cut", WebRequestResult::ConnectionError, 200, nullptr, "0123"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        Sent sent = Fetch(server.Url(c.path));
        const WebRequest& request = *sent.request;
        EXPECT_TRUE(request.IsDone());
        EXPECT_EQ(request.Result(), c.result);
        EXPECT_EQ(request.ResponseCode(), c.status);
        if (c.error != nullptr) {
            EXPECT_EQ(request.Error(), c.error);
        } else {
            EXPECT_FALSE(request.Error().empty());
        }
        EXPECT_EQ(request.Text(), c.text);

        // The await raises exactly when the result is not Success.
        if (c.result == WebRequestResult::Success) {
            EXPECT_EQ(sent.send->Status(), TaskStatus::Completed);
            continue;
        }
        // Fatal for the test, because the code below asks the task for its exception.
        ASSERT_EQ(sent.send->Status(), TaskStatus::Faulted);
        // Caught by hand instead of with EXPECT_THROW, so that the exception's fields can be
        // compared with those of the request.
        try {
            sent.send->Result();
            ADD_FAILURE() << "no exception";
        } catch (const WebRequestException& error) {
            EXPECT_EQ(error.Result(), c.result);
            EXPECT_EQ(error.ResponseCode(), c.status);
            EXPECT_EQ(error.what(), request.Error());
            // The frames' wording depends on the build, so only the presence of one is checked.
            EXPECT_NE(error.StackTrace().find("  at "), std::string::npos) << error.StackTrace();
        }
    }
    EXPECT_EQ(server.RequestCount("/ok"), 2);  // once directly, once through the redirect
}

TEST_F(WebRequestTest, RefusedTransfersEndWithAConnectionErrorAndNoStatus)
{
    server.Serve("/to-ftp", HttpReply::Redirect("ftp://127.0.0.1:21/file"));
    server.Serve("/to-file", HttpReply::Redirect("file:///etc/passwd"));
    // Points back at itself, so each redirect followed adds one request. The count at the end is
    // the first request plus kMaxRedirects.
    server.Serve("/loop", HttpReply::Redirect("/loop"));
    // A port on which nothing listens, so the connection itself is refused.
    const std::string refused = "http://127.0.0.1:" + std::to_string(ClosedLoopbackPort()) + "/x";

    struct Case {
        std::string url;
        bool responded;  // a redirect answered before the refusal
    };
    // The first five fail before any HTTP answer and must report status 0. The last three get a
    // redirect first, so their status is left unchecked, but their body must be empty all the
    // same.
    const Case cases[] = {
        {refused, false},
        {"ftp://127.0.0.1:21/file", false},
        {"file:///etc/passwd", false},
        {"not a url", false},
        {"", false},
        {server.Url("/to-ftp"), true},
        {server.Url("/to-file"), true},
        {server.Url("/loop"), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        Sent sent = Fetch(c.url);
        EXPECT_EQ(sent.request->Result(), WebRequestResult::ConnectionError);
        EXPECT_FALSE(sent.request->Error().empty());
        EXPECT_EQ(sent.send->Status(), TaskStatus::Faulted);
        if (!c.responded) {
            EXPECT_EQ(sent.request->ResponseCode(), 0);
        }
        EXPECT_EQ(sent.request->Text(), "");
    }
    // The redirect loop is cut after the bounded number of redirects.
    EXPECT_EQ(server.RequestCount("/loop"), WebTransfer::kMaxRedirects + 1);
}

TEST_F(WebRequestTest, TimeOutEndsAStalledTransfer)
{
    server.Serve("/stall", HttpReply::Stalled());
    // 1 is the smallest time-out that takes effect, since zero and negative values mean none.
    Sent sent = Fetch(server.Url("/stall"), 1);
    EXPECT_EQ(sent.request->Result(), WebRequestResult::ConnectionError);
    EXPECT_EQ(sent.request->ResponseCode(), 0);
    EXPECT_NE(sent.request->Error().find("timed out"), std::string::npos) << sent.request->Error();
}

TEST_F(WebRequestTest, ZeroOrNegativeTimeOutMeansNone)
{
    server.Serve("/ok", HttpReply::Status(200, "hello"));
    for (int32_t timeout : {0, -1, -30}) {
        SCOPED_TRACE(timeout);
        Sent sent = Fetch(server.Url("/ok"), timeout);
        // The value reads back as it was given; a negative one is not turned into 0.
        EXPECT_EQ(sent.request->Timeout(), timeout);
        EXPECT_EQ(sent.request->Result(), WebRequestResult::Success);
    }
}

TEST_F(WebRequestTest, BodyLargerThanTheCapIsADataProcessingError)
{
    server.Serve("/ok", HttpReply::Status(200, "hello"));
    // Built by hand because Send offers no way to set the cap.
    std::unique_ptr<WebRequest> request = WebRequest::Get(server.Url("/ok"));
    // "hello" has five bytes, one more than allowed. The status had arrived by then, so it stays
    // 200 although the result is an error.
    request->MaxBodyBytes(4);
    Task<> send = request->SendAsync();
    ASSERT_TRUE(player.StepUntil([&] { return send.IsDone(); }));
    EXPECT_EQ(request->Result(), WebRequestResult::DataProcessingError);
    EXPECT_EQ(request->ResponseCode(), 200);
    EXPECT_EQ(request->Error(), "the response body exceeds 4 bytes");
}

// A request sent in a frame's OnUpdate is not done in that frame's
// OnLateUpdate, even when curl learns of the failure within the frame.
TEST_F(WebRequestTest, NeverCompletesInTheFrameThatSentIt)
{
    server.Serve("/ok", HttpReply::Status(200, "hello"));
    Fetch(server.Url("/ok"));  // the pump's frame hook exists from here on

    // A refused connection, a scheme that is turned down and a request that succeeds: the fast
    // failures are the ones most likely to finish within the sending frame.
    const std::string urls[] = {
        "http://127.0.0.1:" + std::to_string(ClosedLoopbackPort()) + "/x",
        "ftp://127.0.0.1:21/file",
        server.Url("/ok"),
    };
    for (const std::string& url : urls) {
        SCOPED_TRACE(url);
        Sent sent;
        std::vector<bool> doneAtLateUpdate;
        // The first callback sends during the probe's update, and the second notes at each late
        // update whether the request is done, so the first entry belongs to the sending frame.
        Ref<FrameProbe> probe = FrameProbe::Add([&] { sent = Send(url); },
                                                [&](int32_t) { doneAtLateUpdate.push_back(sent.request->IsDone()); });
        ASSERT_TRUE(player.StepUntil([&] { return sent.request && sent.request->IsDone(); }));
        // Two entries or more mean that at least one further frame passed before the request was
        // seen as done.
        ASSERT_GE(doneAtLateUpdate.size(), 2u);
        EXPECT_FALSE(doneAtLateUpdate.front());
        // The probe's callbacks refer to variables of this loop pass, so it must be gone before
        // they are.
        DestroyImmediate(probe->Node());
    }
}

TEST_F(WebRequestTest, DisposeInFlightEndsTheSendWithAConnectionError)
{
    server.Serve("/stall", HttpReply::Stalled());
    Sent sent = Send(server.Url("/stall"));
    // Waits until the server has the request, so that the disposal hits a transfer under way and
    // not one still to be started.
    ASSERT_TRUE(player.StepUntil([&] { return server.RequestCount("/stall") == 1; }));

    // The result, the error and the pump's count change at once, without a frame. The task is
    // given frames to end.
    sent.request->Dispose();
    EXPECT_TRUE(sent.request->IsDisposed());
    EXPECT_EQ(sent.request->Result(), WebRequestResult::ConnectionError);
    EXPECT_EQ(sent.request->Error(), WebRequest::kDisposedInFlight);
    EXPECT_EQ(WebTransferPump::ActiveCount(), 0u);
    ASSERT_TRUE(player.StepUntil([&] { return sent.send->IsDone(); }));
    EXPECT_EQ(sent.send->Status(), TaskStatus::Faulted);
    // A disposed request cannot be sent again, even though its earlier send has ended.
    EXPECT_THROW(sent.request->SendAsync(), InvalidOperationException);
}

TEST_F(WebRequestTest, ARequestIsConfiguredBeforeAndSentOnce)
{
    server.Serve("/ok", HttpReply::Status(200, "hello"));
    Sent sent = Send(server.Url("/ok"), 3);
    // No frame has been stepped since the send, so the request cannot have finished yet.
    EXPECT_EQ(sent.request->Result(), WebRequestResult::InProgress);
    EXPECT_THROW(sent.request->SendAsync(), InvalidOperationException);
    EXPECT_THROW(sent.request->Timeout(5), InvalidOperationException);
    EXPECT_THROW(sent.request->MaxBodyBytes(1), InvalidOperationException);
    // The refused setter left the earlier value of 3 in place.
    EXPECT_EQ(sent.request->Timeout(), 3);
    ASSERT_TRUE(player.StepUntil([&] { return sent.send->IsDone(); }));
    EXPECT_EQ(sent.request->Text(), "hello");
    // The refused second SendAsync did not reach the server.
    EXPECT_EQ(server.RequestCount("/ok"), 1);
}

}  // namespace
}  // namespace Engine
