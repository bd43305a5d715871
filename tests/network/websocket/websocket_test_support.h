#pragma once
// Shared pieces of the WebSocket tests: the test thread as main thread
// (with its dispatch context), sockets with fixed clocks, stepping frames
// until a condition holds (a bounded number of frames, never a sleep), and
// what a socket reported.

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "network/transport/network_exception.h"
#include "network/transport/web_socket.h"
#include "network/stable/stable_connection.h"
#include "platform/core/dispatch_context.h"
#include "platform/core/log.h"

namespace Orvane::Network::Testing {

using Bytes = std::vector<uint8_t>;

inline Bytes ToBytes(std::string_view text) { return {text.begin(), text.end()}; }

// What the game sees of one socket. Everything here runs on the main thread.
struct SocketEvents {
    int connected = 0;
    int errors = 0;
    NetworkExceptionPtr error;
    int reconnected = 0;
    int tryReconnect = 0;
    int reads = 0;
    Bytes received;

    // The WebException that ended the socket, or none.
    const WebException* webError() const { return dynamic_cast<const WebException*>(error.get()); }
};

class WebSocketTest : public ::testing::Test {
protected:
    // Enough frames for any loopback exchange; a test that runs out has hung.
    static constexpr int MaxFrames = 5'000'000;
    static constexpr float StopwatchSeconds = 3.5f;

    void SetUp() override
    {
        Engine::Log::SetConsoleEnabled(false);
        Engine::DispatchContext::SetCurrent(&mainContext);
    }
    void TearDown() override
    {
        for (const auto& socket : sockets_) socket->Dispose();
        sockets_.clear();
        // Work still posted is discarded with the context, unrun: what it
        // would report to is gone.
        Engine::DispatchContext::SetCurrent(nullptr);
    }

    // A socket whose log prefix is "3.5 socket id:{id}", whose frames last
    // `frameSeconds`, and whose callbacks and reads land in `events`.
    std::shared_ptr<WebSocket> MakeSocket(SocketEvents& events, int32_t id = 7)
    {
        auto socket = std::make_shared<WebSocket>(id);
        socket->SetStopwatch([] { return StopwatchSeconds; });
        socket->SetFrameTimeSource([this] { return frameSeconds; });
        socket->onConnected.AddListener([&events] { ++events.connected; });
        socket->onError = [&events](const NetworkExceptionPtr& error) {
            ++events.errors;
            events.error = error;
        };
        socket->onRead.AddListener([&events](Orvane::ByteToolkit::ByteBuffer& buffer) {
            ++events.reads;
            events.received.insert(events.received.end(), buffer.array.Data() + buffer.head,
                                   buffer.array.Data() + buffer.tail);
            buffer.Reset();
        });
        sockets_.push_back(socket);
        return socket;
    }

    static std::shared_ptr<StableConnection> MakeStable(SocketEvents& events, int32_t resendCapacity = 1 << 20)
    {
        auto stable = std::make_shared<StableConnection>("gs", 1, resendCapacity);
        stable->onReconnected = [&events](IStableConnectionSocket&) { ++events.reconnected; };
        stable->onTryReconnect = [&events](IStableConnectionSocket&, const NetworkExceptionPtr&) {
            ++events.tryReconnect;
        };
        return stable;
    }

    // One frame per round: drain the main thread, check `done`, run every
    // socket's Update. False when `done` still fails after `maxFrames`.
    bool StepFramesUntil(const std::function<bool()>& done, int maxFrames = MaxFrames)
    {
        for (int frame = 0; frame < maxFrames; ++frame) {
            mainContext.Drain();
            if (done()) return true;
            for (const auto& socket : sockets_) socket->Update();
            std::this_thread::yield();
        }
        mainContext.Drain();
        return done();
    }

    // The same without draining: what the socket's events did before the
    // main thread ran what they posted.
    bool UpdateUntil(const std::function<bool()>& done, int maxFrames = MaxFrames)
    {
        for (int frame = 0; frame < maxFrames && !done(); ++frame) {
            for (const auto& socket : sockets_) socket->Update();
            std::this_thread::yield();
        }
        return done();
    }

    // Steps `count` frames (for things that must not happen).
    void StepFrames(int count)
    {
        StepFramesUntil([] { return false; }, count);
    }

    static bool Send(WebSocket& socket, const Bytes& bytes)
    {
        Orvane::ByteToolkit::ByteBuffer buffer(static_cast<int32_t>(bytes.size()) + 1,
                                               Orvane::ByteToolkit::Endianness::Little);
        buffer.WriteFrom(bytes, 0, static_cast<int32_t>(bytes.size()));
        return socket.Send(buffer);
    }

    int LogCount(Engine::LogLevel level, std::string_view text) const { return log.Count(level, text); }

    Engine::DispatchContext mainContext;
    Engine::LogCapture log;
    float frameSeconds = 0.5f;

private:
    std::vector<std::shared_ptr<WebSocket>> sockets_;
};

}  // namespace Orvane::Network::Testing
