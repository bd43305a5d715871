#pragma once
// DemoClient: the demo game's side of its conversation with the demo game
// server. It opens a message session over the stable TCP connection, then
// plays a script one exchange at a time: the greeting, each echo, and the
// goodbye, every request waiting for its reply before the next one goes
// out. A reply that does not answer the request in flight (wrong id or
// serial), or a connection error, ends the conversation as failed.
//
// Threading: main thread only (the session's listeners and error callback
// run there when the frame loop drains the dispatch context).
// Lifetime: owns its session; destroying the client closes the connection,
// and nothing it set up calls back afterwards.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "demo/protocol/demo_protocol.h"

namespace Demo {

class DemoReply;

// What the player says, in order.
struct DemoScript {
    std::string greeting;
    std::vector<std::string> echoes;
    std::string goodbye;
};

class DemoClient {
public:
    // Each accepted reply: its number (from 1), the number of exchanges and
    // the server's text. It must not destroy the client.
    using ReplyHandler = std::function<void(int32_t number, int32_t count, const std::string& text)>;

    DemoClient(const DemoScript& script, ReplyHandler onReply);
    ~DemoClient();
    DemoClient(const DemoClient&) = delete;
    DemoClient& operator=(const DemoClient&) = delete;

    // Connects to "host:port" and sends the greeting. Call once.
    void Start(const std::string& address);
    // Once per frame while the conversation runs: the connection's update.
    void Update();

    // The farewell arrived.
    bool IsDone() const { return next_ == requests_.size(); }
    // Why the conversation failed; none while it has not.
    const std::optional<std::string>& Failure() const { return failure_; }
    // Greeting, echoes and goodbye.
    int32_t ExchangeCount() const { return static_cast<int32_t>(requests_.size()); }

private:
    class DemoSession;

    struct Request {
        Protocol::MessageId id;
        std::string text;
    };

    void SendNext();
    void OnReply(const DemoReply& reply);
    void Fail(std::string reason);

    std::vector<Request> requests_;
    size_t next_ = 0;  // the request whose reply is awaited
    ReplyHandler onReply_;
    std::optional<std::string> failure_;
    std::shared_ptr<DemoSession> session_;
};

}  // namespace Demo
