// The WebSocket client layer on its own: the ready states, the owner's
// close (after what is queued, answered by the peer), an abandoned
// connect, handlers that throw, and a client dropped inside its own event.

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <thread>
#include <vector>

#include "network/transport/ws_client.h"
#include "platform/core/log.h"
#include "tests/support/ws_server/ws_test_server.h"

namespace Orvane::Network::Testing {
namespace {

using ReadyState = WsClient::ReadyState;

constexpr int MaxPolls = 5'000'000;

// What the client raised, in order.
struct Recorded {
    std::vector<std::string> events;
    std::vector<std::vector<uint8_t>> messages;
    std::optional<CloseEventArgs> close;
};

class WsClientTest : public ::testing::Test {
protected:
    void SetUp() override { Engine::Log::SetConsoleEnabled(false); }

    std::shared_ptr<WsClient> Connect(const std::string& url, Recorded& recorded)
    {
        auto client = WsClient::Create(url, {"binary", "base64"});
        client->Subscribe({
            .onOpen = [&recorded] { recorded.events.push_back("open"); },
            .onMessage =
                [&recorded](std::span<const uint8_t> message) {
                    recorded.events.push_back("message");
                    recorded.messages.emplace_back(message.begin(), message.end());
                },
            .onClose =
                [&recorded](const CloseEventArgs& args) {
                    recorded.events.push_back("close");
                    recorded.close = args;
                },
            .onError = [&recorded](const ErrorEventArgs&) { recorded.events.push_back("error"); },
        });
        client->Connect();
        return client;
    }

    static bool PollUntil(WsClient& client, const std::function<bool()>& done)
    {
        for (int poll = 0; poll < MaxPolls && !done(); ++poll) {
            client.Poll();
            std::this_thread::yield();
        }
        return done();
    }

    Engine::LogCapture log;
};

TEST_F(WsClientTest, OwnerCloseSendsWhatIsQueuedThenTheClosingHandshake)
{
    WsTestServer server;
    Recorded recorded;
    auto client = Connect(server.Url(), recorded);
    EXPECT_EQ(client->readyState(), ReadyState::Connecting);
    EXPECT_FALSE(client->Send(std::vector<uint8_t>{1}));
    ASSERT_TRUE(PollUntil(*client, [&] { return client->readyState() == ReadyState::Open; }));

    for (uint8_t i = 0; i < 5; ++i) EXPECT_TRUE(client->Send(std::vector<uint8_t>(100, i)));
    client->Close(4001, "done");
    EXPECT_EQ(client->readyState(), ReadyState::Closing);
    EXPECT_FALSE(client->Send(std::vector<uint8_t>{1}));
    ASSERT_TRUE(PollUntil(*client, [&] { return client->readyState() == ReadyState::Closed; }));
    // The echoes that came back after Close are dropped; the close event
    // is the peer's answer (our server answers with the code alone).
    EXPECT_EQ(recorded.events, (std::vector<std::string>{"open", "close"}));
    EXPECT_EQ(recorded.close->code, 4001);
    EXPECT_EQ(recorded.close->reason, "");

    ASSERT_TRUE(PollUntil(*client, [&] { return !server.ClientCloseCodes().empty(); }));
    EXPECT_EQ(server.MessagesReceived(), 5);
    EXPECT_EQ(server.ClientCloseCodes(), std::vector<uint16_t>{4001});
}

TEST_F(WsClientTest, CloseWhileConnectingAbandonsTheConnection)
{
    WsTestServer server;
    Recorded recorded;
    auto client = Connect(server.Url(), recorded);
    client->Close();
    EXPECT_EQ(client->readyState(), ReadyState::Closed);
    ASSERT_TRUE(PollUntil(*client, [&] { return recorded.close.has_value(); }));
    EXPECT_EQ(recorded.events, std::vector<std::string>{"close"});
    EXPECT_EQ(recorded.close->code, WsClient::CloseAbnormal);
}

// A throwing open handler is logged and the connection closes with 1011;
// the close event still arrives.
TEST_F(WsClientTest, ThrowingHandlerClosesWithInternalError)
{
    WsTestServer server;
    Recorded recorded;
    auto client = Connect(server.Url(), recorded);
    auto handlers = WsClient::Handlers{
        .onOpen = [] { throw std::logic_error("open handler broke"); },
        .onClose = [&recorded](const CloseEventArgs& args) { recorded.close = args; },
    };
    client->Subscribe(std::move(handlers));
    ASSERT_TRUE(PollUntil(*client, [&] { return recorded.close.has_value(); }));
    EXPECT_EQ(recorded.close->code, WsClient::CloseInternalError);
    EXPECT_EQ(log.Count(Engine::LogLevel::Error, "std::logic_error: open handler broke"), 1);
    ASSERT_TRUE(PollUntil(*client, [&] { return !server.ClientCloseCodes().empty(); }));
    EXPECT_EQ(server.ClientCloseCodes(), std::vector<uint16_t>{1011});
}

// The owner may drop its last reference inside an event: the client lives
// until the poll that raised it returns, and raises nothing more.
TEST_F(WsClientTest, DroppedInsideItsOwnEventIsDestroyedAfterThePoll)
{
    WsTestServer server;
    server.SetHooks({.onMessage = [&server](int32_t id, std::span<const uint8_t> message) {
        server.Send(id, {message.begin(), message.end()});
        server.Send(id, {message.begin(), message.end()});
    }});
    std::shared_ptr<WsClient> client = WsClient::Create(server.Url(), {"binary"});
    std::weak_ptr<WsClient> watch = client;
    int messages = 0;
    int closes = 0;
    client->Subscribe({
        .onOpen = [&client] { client->Send(std::vector<uint8_t>{7}); },
        .onMessage =
            [&](std::span<const uint8_t>) {
                ++messages;
                client.reset();
                // Still safe to use from inside the event.
                EXPECT_FALSE(watch.expired());
            },
        .onClose = [&closes](const CloseEventArgs&) { ++closes; },
    });
    client->Connect();
    for (int poll = 0; poll < MaxPolls && client; ++poll) {
        client->Poll();
        std::this_thread::yield();
    }
    EXPECT_EQ(client, nullptr);
    EXPECT_TRUE(watch.expired());
    EXPECT_EQ(messages, 1);
    EXPECT_EQ(closes, 0);
}

}  // namespace
}  // namespace Orvane::Network::Testing
