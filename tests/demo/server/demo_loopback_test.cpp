// The demo client against the demo game server over loopback TCP and the
// stable connection, as the demo game module plays it; and the client's
// refusal of a server that answers the wrong request or is not there.

#include <gtest/gtest.h>

#include <boost/asio/ip/tcp.hpp>

#include <chrono>
#include <functional>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include "demo/client/demo_client.h"
#include "demo/server/demo_game_server.h"
#include "platform/core/dispatch_context.h"
#include "platform/core/log.h"
#include "demo/stable_server/stable_server.h"

namespace Demo {
namespace {

// A hang guard for waits on other threads, not a timing.
constexpr std::chrono::seconds kHangGuard{20};

const DemoScript kScript{"Hello server", {"one", "two"}, "See you"};

class DemoLoopbackTest : public ::testing::Test {
protected:
    DemoLoopbackTest()
    {
        Engine::Log::SetConsoleEnabled(false);
        Engine::DispatchContext::SetCurrent(&mainContext_);
    }
    ~DemoLoopbackTest() override { Engine::DispatchContext::SetCurrent(nullptr); }

    // Plays the main thread's part (drain the posted work, the client's
    // frame) until the conversation is over either way.
    bool PlayUntilOver(DemoClient& client)
    {
        const auto deadline = std::chrono::steady_clock::now() + kHangGuard;
        while (std::chrono::steady_clock::now() < deadline) {
            mainContext_.Drain();
            if (client.IsDone() || client.Failure()) return true;
            client.Update();
            std::this_thread::yield();
        }
        return false;
    }

    DemoClient::ReplyHandler Collect()
    {
        return [this](int32_t number, int32_t count, const std::string& text) {
            replies_.push_back(std::to_string(number) + "/" + std::to_string(count) + " " + text);
        };
    }

    Engine::LogCapture log_;
    Engine::DispatchContext mainContext_;
    std::vector<std::string> replies_;
};

TEST_F(DemoLoopbackTest, TheWholeConversationArrivesInOrderAndTheServerSeesTheGoodbye)
{
    DemoGameServer server;
    DemoClient client(kScript, Collect());
    client.Start(server.Address());
    ASSERT_TRUE(PlayUntilOver(client));

    ASSERT_FALSE(client.Failure()) << *client.Failure();
    EXPECT_TRUE(client.IsDone());
    EXPECT_EQ(replies_, (std::vector<std::string>{"1/4 Welcome to the demo game server! You said: Hello server",
                                                  "2/4 Echo: one", "3/4 Echo: two",
                                                  "4/4 Farewell! 8 messages exchanged."}));
    EXPECT_TRUE(server.WaitForFarewell(kHangGuard));
    EXPECT_EQ(server.Farewells(), 1);
}

// A reply that answers another request than the one in flight ends the
// conversation: here a server that answers the greeting with a farewell.
TEST_F(DemoLoopbackTest, AReplyToAnotherRequestFailsTheConversation)
{
    static const std::vector<uint8_t> kFarewell = {5, 0, 0, 0, 6, 0, 0, 2, 'x'};  // Farewell, serial 0, "x"
    Orvane::Network::Testing::StableServer server;
    server.SetStreamHandler([&](int32_t sessionId, std::span<const uint8_t>) { server.Send(sessionId, kFarewell); });
    DemoClient client(kScript, Collect());
    client.Start(server.Address());
    ASSERT_TRUE(PlayUntilOver(client));

    ASSERT_TRUE(client.Failure());
    EXPECT_EQ(*client.Failure(), "reply 6 (serial 0) does not answer request 1 (serial 0)");
    EXPECT_TRUE(replies_.empty());
}

TEST_F(DemoLoopbackTest, NoServerFailsTheConversationWithTheConnectionError)
{
    // A port that was free a moment ago: nothing listens there now.
    boost::asio::io_context io;
    boost::asio::ip::tcp::acceptor probe(io, {boost::asio::ip::make_address("127.0.0.1"), 0});
    const uint16_t port = probe.local_endpoint().port();
    probe.close();

    DemoClient client(kScript, Collect());
    client.Start("127.0.0.1:" + std::to_string(port));
    ASSERT_TRUE(PlayUntilOver(client));

    ASSERT_TRUE(client.Failure());
    EXPECT_EQ(client.Failure()->rfind("connection error: ", 0), 0u) << *client.Failure();
    EXPECT_FALSE(client.IsDone());
}

}  // namespace
}  // namespace Demo
