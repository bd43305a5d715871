/*
 * Runs real HTTP transfers against a loopback server and advances them by stepping engine frames.
 * A transfer passes body pieces to its download handler and then reports one outcome through a
 * completion callback, while the pump's active count shows which transfers are still held. The
 * tests cover that path, refusal by the handler, cancelling by destruction, and callbacks that
 * destroy or start transfers while the pump is running. Frame numbers recorded in the callbacks
 * establish when a completion may arrive relative to the start.
 */
#include "platform/web/web_transfer.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <stdexcept>

#include <memory>
#include <string>
#include <vector>

#include "platform/web/testing/loopback_http_server.h"
#include "platform/web/testing/web_test_player.h"

namespace Engine {
namespace {

using Testing::FrameProbe;
using Testing::HttpReply;
using Testing::LoopbackHttpServer;
using Testing::WebTestPlayer;

// Keeps the pieces it was handed, or refuses after a number of bytes.
class CollectingHandler final : public DownloadHandler {
public:
    // The default limit is the largest size, so in practice a handler built without an argument
    // refuses nothing.
    explicit CollectingHandler(size_t refuseAfter = SIZE_MAX) : refuseAfter_(refuseAfter) {}

    bool ReceiveData(std::span<const uint8_t> data, std::string& error) override
    {
        // Tested before appending, so a piece is kept whole or not at all and the body never
        // passes the limit. With a limit of 1000 and 900 bytes held, a piece of 200 is refused and
        // 900 remain.
        if (body.size() + data.size() > refuseAfter_) {
            error = "disk full";
            return false;
        }
        body.append(reinterpret_cast<const char*>(data.data()), data.size());
        ++pieces;
        return true;
    }

    std::string body;
    int pieces = 0;

private:
    size_t refuseAfter_;
};

// The server is declared after the player and so is destroyed first; transfers are locals of the
// test bodies and are gone before either.
class WebTransferTest : public ::testing::Test {
protected:
    struct Completion {
        int calls = 0;
        // Stays -1 until the callback runs, which no recorded frame should be confused with.
        int32_t frame = -1;
        WebTransferOutcome outcome;
    };

    // Builds options whose callback writes into the given record. The record is captured by
    // reference, so it must stay in place for as long as the callback can still run.
    WebTransferOptions Options(const std::string& path, Completion& completion)
    {
        WebTransferOptions options;
        options.url = server.Url(path);
        options.onComplete = [&completion](const WebTransferOutcome& outcome) {
            ++completion.calls;
            completion.frame = Time::FrameCount();
            completion.outcome = outcome;
        };
        return options;
    }

    WebTestPlayer player;
    LoopbackHttpServer server;
};

TEST_F(WebTransferTest, BodyReachesTheHandlerAndTheEndIsReportedOnce)
{
    // 3 MiB and 17 bytes is too long for a single piece, which the piece count below depends on.
    const std::string body(3 * 1024 * 1024 + 17, 'b');
    server.Serve("/big", HttpReply::Status(200, body));
    Completion completion;
    auto handler = std::make_shared<CollectingHandler>();
    WebTransferOptions options = Options("/big", completion);
    options.downloadHandler = handler;
    std::unique_ptr<WebTransfer> transfer = WebTransfer::Start(std::move(options));
    // The length is unknown until the reply has been read, and -1 stands for that.
    EXPECT_EQ(transfer->ExpectedBytes(), -1);
    EXPECT_EQ(WebTransferPump::ActiveCount(), 1u);

    ASSERT_TRUE(player.StepUntil([&] { return transfer->IsDone(); }));
    EXPECT_EQ(completion.calls, 1);
    EXPECT_EQ(completion.outcome.result, WebRequestResult::Success);
    EXPECT_EQ(transfer->Outcome().responseCode, 200);
    EXPECT_EQ(transfer->Outcome().error, "");
    EXPECT_EQ(handler->body, body);
    EXPECT_GT(handler->pieces, 1);
    EXPECT_EQ(transfer->ReceivedBytes(), static_cast<int64_t>(body.size()));
    EXPECT_EQ(transfer->ExpectedBytes(), static_cast<int64_t>(body.size()));
    EXPECT_EQ(WebTransferPump::ActiveCount(), 0u);

    // Further frames would expose a second report of the same completion.
    player.StepFrames(3);
    EXPECT_EQ(completion.calls, 1);
}

TEST_F(WebTransferTest, ARefusingHandlerStopsTheTransferWithItsReason)
{
    server.Serve("/big", HttpReply::Status(200, std::string(1024 * 1024, 'b')));
    Completion completion;
    WebTransferOptions options = Options("/big", completion);
    options.downloadHandler = std::make_shared<CollectingHandler>(1000);
    std::unique_ptr<WebTransfer> transfer = WebTransfer::Start(std::move(options));
    ASSERT_TRUE(player.StepUntil([&] { return transfer->IsDone(); }));
    EXPECT_EQ(completion.outcome.result, WebRequestResult::DataProcessingError);
    EXPECT_EQ(completion.outcome.error, "disk full");
    // The status had already arrived when the handler refused, so the outcome keeps the 200 next
    // to the processing error.
    EXPECT_EQ(completion.outcome.responseCode, 200);
    // The refused piece isn't counted as received, so the total can't exceed what the handler
    // accepted.
    EXPECT_LE(transfer->ReceivedBytes(), 1000);
}

TEST_F(WebTransferTest, ManyTransfersRunAtOnce)
{
    constexpr int kCount = 24;
    for (int i = 0; i < kCount; ++i) server.Serve("/f" + std::to_string(i), HttpReply::Status(200, std::to_string(i)));
    // Sized once, before any callback takes a reference to an element; growing it later would move
    // the records and leave those references dangling.
    std::vector<Completion> completions(kCount);
    std::vector<std::shared_ptr<CollectingHandler>> handlers;
    std::vector<std::unique_ptr<WebTransfer>> transfers;
    for (int i = 0; i < kCount; ++i) {
        WebTransferOptions options = Options("/f" + std::to_string(i), completions[i]);
        handlers.push_back(std::make_shared<CollectingHandler>());
        options.downloadHandler = handlers.back();
        transfers.push_back(WebTransfer::Start(std::move(options)));
    }
    EXPECT_EQ(WebTransferPump::ActiveCount(), static_cast<size_t>(kCount));
    ASSERT_TRUE(player.StepUntil([&] {
        for (const auto& transfer : transfers) {
            if (!transfer->IsDone()) return false;
        }
        return true;
    }));
    for (int i = 0; i < kCount; ++i) {
        EXPECT_EQ(completions[i].calls, 1);
        EXPECT_EQ(handlers[i]->body, std::to_string(i));
    }
}

TEST_F(WebTransferTest, DestroyingATransferCancelsItSilently)
{
    server.Serve("/stall", HttpReply::Stalled());
    Completion completion;
    std::unique_ptr<WebTransfer> transfer = WebTransfer::Start(Options("/stall", completion));
    // Waits until the server has seen the request, so the reset hits a transfer in progress and
    // not one that has yet to connect.
    ASSERT_TRUE(player.StepUntil([&] { return server.RequestCount("/stall") == 1; }));
    transfer.reset();
    // Destruction takes the transfer out of the pump at once, without a frame in between.
    EXPECT_EQ(WebTransferPump::ActiveCount(), 0u);
    player.StepFrames(3);
    EXPECT_EQ(completion.calls, 0);
}

// Callbacks may destroy their own transfer, destroy others, and start new
// ones: the asset downloader does all three.
TEST_F(WebTransferTest, CallbacksMayDestroyAndStartTransfers)
{
    server.Serve("/ok", HttpReply::Status(200, "ok"));
    server.Serve("/stall", HttpReply::Stalled());
    server.Serve("/big", HttpReply::Status(200, std::string(1024 * 1024, 'b')));

    std::unique_ptr<WebTransfer> stalled;
    std::unique_ptr<WebTransfer> follower;
    std::unique_ptr<WebTransfer> first;
    std::unique_ptr<WebTransfer> selfDestroying;
    Completion followerDone;
    Completion stalledDone;

    // A handler that drops its own transfer mid-body.
    class DroppingHandler final : public DownloadHandler {
    public:
        explicit DroppingHandler(std::unique_ptr<WebTransfer>& owner) : owner_(owner) {}
        bool ReceiveData(std::span<const uint8_t>, std::string&) override
        {
            // Destroys the transfer that is making this call. No member is used afterwards,
            // because the transfer's options took over the test's only reference to this handler.
            owner_.reset();
            return true;
        }

    private:
        std::unique_ptr<WebTransfer>& owner_;
    };
    WebTransferOptions dropping;
    dropping.url = server.Url("/big");
    dropping.downloadHandler = std::make_shared<DroppingHandler>(selfDestroying);
    // The handler finds its transfer through this variable, so dropping it works only once Start
    // has returned and the assignment is done.
    selfDestroying = WebTransfer::Start(std::move(dropping));

    stalled = WebTransfer::Start(Options("/stall", stalledDone));
    WebTransferOptions options;
    options.url = server.Url("/ok");
    options.onComplete = [&](const WebTransferOutcome&) {
        // The captures are still used after this reset, so the callable has to outlive the
        // transfer it was given to, at least until it returns.
        first.reset();    // itself
        stalled.reset();  // another one
        follower = WebTransfer::Start(Options("/ok", followerDone));
    };
    first = WebTransfer::Start(std::move(options));

    // Both pointers change during the stepping: one becomes null and the other is set by the
    // callback, so the follower is tested before it is asked for its state.
    ASSERT_TRUE(player.StepUntil([&] { return !selfDestroying && follower && follower->IsDone(); }));
    EXPECT_EQ(first, nullptr);
    EXPECT_EQ(selfDestroying, nullptr);
    EXPECT_EQ(stalledDone.calls, 0);
    EXPECT_EQ(followerDone.outcome.result, WebRequestResult::Success);
    player.StepFrames(2);
    EXPECT_EQ(WebTransferPump::ActiveCount(), 0u);
}

// A listening socket that nobody accepts from: a connection attempt shows
// as a pending connection on it.
class SilentListener {
public:
    SilentListener()
    {
        fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        // The port is left at zero, which lets the system pick a free one; getsockname then reads
        // back which it was.
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        // The calls depend on one another in this order, and the chain stops at the first that
        // fails.
        if (fd_ < 0 || ::bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(fd_, 8) != 0 ||
            ::getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
            throw std::runtime_error("cannot listen on the loopback");
        }
        port_ = ntohs(address.sin_port);
    }
    ~SilentListener() { Close(); }

    // Closing resets the connections that wait on it.
    void Close()
    {
        if (fd_ >= 0) ::close(fd_);
        // Marks the descriptor as closed, so the destructor does nothing after an explicit Close.
        fd_ = -1;
    }

    std::string Url() const { return "http://127.0.0.1:" + std::to_string(port_) + "/"; }
    // Whether a client connects within `timeout` (the loopback connects at
    // once, so a connection that was started is seen almost at once).
    bool ConnectionArrives(std::chrono::milliseconds timeout) const
    {
        // A listening socket becomes readable when a connection is waiting to be accepted. A
        // timeout gives 0 and an error gives -1, so both read as no connection.
        pollfd entry{fd_, POLLIN, 0};
        return ::poll(&entry, 1, static_cast<int>(timeout.count())) == 1;
    }

private:
    int fd_ = -1;
    uint16_t port_ = 0;
};

// A transfer started by a completion callback is handed to curl in the same
// pump, so a downloader's next file does not wait a frame for its
// connection; it still completes in a later frame.
TEST_F(WebTransferTest, ATransferStartedByACallbackConnectsInTheSamePump)
{
    server.Serve("/ok", HttpReply::Status(200, "ok"));
    SilentListener listener;
    std::unique_ptr<WebTransfer> follower;
    Completion followerDone;
    int32_t startedInFrame = -1;
    Completion firstDone;
    WebTransferOptions options = Options("/ok", firstDone);
    // Replaces the callback that Options installed, so firstDone is never written in this test.
    options.onComplete = [&](const WebTransferOutcome&) {
        startedInFrame = Time::FrameCount();
        WebTransferOptions next = Options("/", followerDone);
        next.url = listener.Url();
        follower = WebTransfer::Start(std::move(next));
    };
    std::unique_ptr<WebTransfer> first = WebTransfer::Start(std::move(options));
    ASSERT_TRUE(player.StepUntil([&] { return first->IsDone(); }));
    ASSERT_TRUE(follower);
    // No frame has run since the callback.
    EXPECT_TRUE(listener.ConnectionArrives(std::chrono::seconds(5)));
    EXPECT_FALSE(follower->IsDone());
    // Nobody would ever answer the follower; the reset ends it with a connection error instead of
    // leaving it waiting.
    listener.Close();
    ASSERT_TRUE(player.StepUntil([&] { return follower->IsDone(); }));
    EXPECT_GT(followerDone.frame, startedInFrame);
    EXPECT_EQ(followerDone.outcome.result, WebRequestResult::ConnectionError);
}

TEST_F(WebTransferTest, CompletionComesInALaterFrameThanTheStart)
{
    server.Serve("/ok", HttpReply::Status(200, "ok"));
    Completion warmUp;
    std::unique_ptr<WebTransfer> first = WebTransfer::Start(Options("/ok", warmUp));
    ASSERT_TRUE(player.StepUntil([&] { return first->IsDone(); }));

    Completion completion;
    std::unique_ptr<WebTransfer> transfer;
    std::vector<bool> doneAtLateUpdate;
    WebTransferOptions refused = Options("/ok", completion);
    // A closed loopback port refuses almost at once, which gives the completion every chance to
    // land in the starting frame if that were possible.
    refused.url = "http://127.0.0.1:" + std::to_string(Testing::ClosedLoopbackPort()) + "/";
    // The first callback starts the transfer inside a frame and the second notes its state at late
    // update. The second dereferences the transfer, so it relies on the first having run.
    Ref<FrameProbe> probe = FrameProbe::Add([&] { transfer = WebTransfer::Start(std::move(refused)); },
                                            [&](int32_t) { doneAtLateUpdate.push_back(transfer->IsDone()); });
    // The pointer is null until the probe has acted, hence the test before IsDone.
    ASSERT_TRUE(player.StepUntil([&] { return transfer && transfer->IsDone(); }));
    EXPECT_FALSE(doneAtLateUpdate.front());
    EXPECT_GT(completion.frame, probe->actedInFrame);
    EXPECT_EQ(completion.outcome.result, WebRequestResult::ConnectionError);
    // No reply was ever received, so there is no status to report and the code stays 0.
    EXPECT_EQ(completion.outcome.responseCode, 0);
}

}  // namespace
}  // namespace Engine
