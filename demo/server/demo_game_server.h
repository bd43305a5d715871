#pragma once
// DemoGameServer: the demo game server. Our stable-connection server
// (tests/support/stable_server) on 127.0.0.1 and an ephemeral port, with a
// DemoConversation per session answering the demo protocol. A session that
// breaks the protocol is logged and gets no further replies.
//
// Threading: the stable server's I/O thread runs the conversations; every
// public member may be called from any thread.
// Lifetime: the destructor closes every connection and joins the I/O thread.

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <mutex>
#include <span>
#include <string>

#include "demo/server/demo_conversation.h"
#include "demo/stable_server/stable_server.h"

namespace Demo {

class DemoGameServer {
public:
    // Starts listening at once; throws when it cannot.
    DemoGameServer();
    DemoGameServer(const DemoGameServer&) = delete;
    DemoGameServer& operator=(const DemoGameServer&) = delete;

    // "127.0.0.1:{port}".
    std::string Address() const { return server_.Address(); }

    // Blocks until a conversation ended with its farewell, or the timeout
    // passed; whether one ended.
    bool WaitForFarewell(std::chrono::milliseconds timeout);
    // Conversations that ended with their farewell.
    int32_t Farewells() const;
    // Open client connections.
    int32_t LiveConnections() const { return server_.LiveConnections(); }

private:
    void OnStreamBytes(int32_t sessionId, std::span<const uint8_t> bytes);

    mutable std::mutex mutex_;  // guards the two members below
    std::map<int32_t, DemoConversation> conversations_;
    int32_t farewells_ = 0;
    std::condition_variable farewellSent_;

    // Last: its I/O thread uses the members above until it is joined.
    Orvane::Network::Testing::StableServer server_;
};

}  // namespace Demo
