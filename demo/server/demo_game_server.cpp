/*
 * Connects the stream server to one conversation per session. Incoming bytes go through
 * OnStreamBytes, which feeds the conversation under the mutex, sends the replies after releasing
 * it, then counts a farewell and wakes the threads in WaitForFarewell.
 */
#include "demo/server/demo_game_server.h"

#include <fmt/format.h>

#include <vector>

#include "platform/core/log.h"

namespace Demo {

DemoGameServer::DemoGameServer()
{
    server_.SetStreamHandler(
        [this](int32_t sessionId, std::span<const uint8_t> bytes) { OnStreamBytes(sessionId, bytes); });
}

bool DemoGameServer::WaitForFarewell(std::chrono::milliseconds timeout)
{
    std::unique_lock lock(mutex_);
    // The predicate covers spurious wakeups and a farewell counted before the wait began, which
    // returns at once.
    return farewellSent_.wait_for(lock, timeout, [this] { return farewells_ > 0; });
}

int32_t DemoGameServer::Farewells() const
{
    std::lock_guard lock(mutex_);
    return farewells_;
}

void DemoGameServer::OnStreamBytes(int32_t sessionId, std::span<const uint8_t> bytes)
{
    std::vector<uint8_t> replies;
    bool over = false;
    {
        std::lock_guard lock(mutex_);
        // The first bytes of a session create its conversation here.
        DemoConversation& conversation = conversations_[sessionId];
        const bool wasOver = conversation.IsOver();
        try {
            replies = conversation.Feed(bytes);
        } catch (const DemoProtocolError& error) {
            Engine::Log::Error(fmt::format("demo_server: session {}: {}", sessionId, error.what()));
            return;
        }
        // Only the change to over counts, so a later delivery that completes no request cannot
        // count the same farewell twice.
        over = !wasOver && conversation.IsOver();
    }
    // The stable server takes Send without its lock held here, so the
    // replies go out before the farewell is announced.
    if (!replies.empty()) server_.Send(sessionId, replies);
    if (over) {
        Engine::Log::Info(fmt::format("demo_server: session {} said goodbye", sessionId));
        {
            std::lock_guard lock(mutex_);
            ++farewells_;
        }
        farewellSent_.notify_all();
    }
}

}  // namespace Demo
