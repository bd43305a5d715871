#pragma once
// SocketBase: the abstract transport socket of the network library. The TCP,
// UDP and WebSocket transports derive from it; the message session creates
// one per connection, hooks its handlers onto the callbacks, and calls
// Connect, Send, Disconnect and, once per frame, Update.
//
// Callbacks:
//   onConnected  multicast, one-shot: OnConnectedCallback takes the
//                listeners, clears the event, then raises the taken ones.
//   onError      one-shot: OnErrorCallback takes, clears, then invokes it.
//   onRead       multicast, stays for the socket's life; raised on the
//                thread that received the bytes, never posted, never under
//                the connection lock.
//   onDisposed   the owning session's hook, invoked once on the thread that
//                disposes the socket (the session wakes its send thread).
// Game-facing callbacks are posted to the main thread's dispatch context
// captured at construction, and run only while the socket still lives.
//
// Ownership and lifetime: sockets are owned by std::shared_ptr (make them
// with std::make_shared); work a socket posts about itself holds a weak
// reference and is dropped once the socket is gone. A transport's
// destructor calls Dispose(), since OnDispose cannot run from this
// destructor. After Dispose the socket is dead: Update does nothing, Send
// refuses, Disconnect only logs.
//
// Threads: construct on the main thread (it must have a dispatch context).
// Set callbacks and time-outs on the main thread before Connect. state and
// isDisposed are atomic (sequentially consistent) and may be read anywhere.
// connectionLock (recursive) guards what the transports' threads share; no
// callback into the session or game runs under it, except UDP's datagram
// session callbacks, which only post.
//
// Derived transports re-expose both Connect overloads with
// `using SocketBase::Connect;` when they override one of them.

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "network/bytes/byte_buffer.h"
#include "network/transport/network_exception.h"
#include "network/transport/uri.h"
#include "platform/core/delegate.h"
#include "platform/core/dispatch_context.h"
#include "platform/core/enum_name.h"
#include "platform/core/event.h"

namespace Orvane::Network {

// The listeners of onRead. Unlike Engine::Event, a listener's exception is
// not swallowed: it propagates to the transport's receive step (stopping the
// remaining listeners), which ends or resumes the connection, because a
// reader that failed has left the stream in an unknown state.
// Thread safety: change the listeners before Connect; Invoke runs on the
// receiving thread.
class ReadEvent {
public:
    using Listener = Engine::Delegate<void(Orvane::ByteToolkit::ByteBuffer&)>;

    // An unset listener is ignored.
    void AddListener(Listener listener);
    // Removes the last-added equal listener; returns whether there was one.
    bool RemoveListener(const Listener& listener);
    int32_t ListenerCount() const noexcept { return static_cast<int32_t>(listeners_.size()); }
    // Calls the listeners in the order they were added.
    void Invoke(Orvane::ByteToolkit::ByteBuffer& buffer) const;

private:
    std::vector<Listener> listeners_;
};

class SocketBase : public std::enable_shared_from_this<SocketBase> {
public:
    enum class EState : int32_t {
        None = 0,          // constructed, never connected
        Disconnected = 1,  // closed, by request or after an error
        TryReconnect = 2,  // a stable connection waits for its next attempt
        Connecting = 3,    // connect or reconnect, handshake included
        Connected = 4,     // ready to carry data
    };

    static constexpr int32_t DefaultMaxReceiveOneStep = 1024;
    static constexpr int32_t ReceiveBufferCapacity = 1024;

    // Captures the calling thread's dispatch context (InvalidOperationException
    // when it has none).
    explicit SocketBase(int32_t socketId);
    virtual ~SocketBase() = default;
    SocketBase(const SocketBase&) = delete;
    SocketBase& operator=(const SocketBase&) = delete;

    // Virtual operations, in this order.
    virtual int32_t id() const;
    virtual EState state() const;
    virtual void state(EState value);
    // Most bytes one read asks for (the datagram buffer size on UDP).
    virtual void SetMaxReceiveOneStep(int32_t max);
    // Throws InvalidOperationException while Connecting or Connected; logs,
    // turns the address into a URI (see Uri::FromAddress, which throws
    // ArgumentException for an unusable address) and calls Connect(URI).
    virtual void Connect(const std::string& address);
    virtual void Connect(const Uri& uri) = 0;
    virtual void Disconnect(bool isPurposely) = 0;
    virtual bool Send(Orvane::ByteToolkit::ByteBuffer& buffer) = 0;
    virtual void Update() = 0;
    // Seconds; 0 or less switches the time-out off. Read at the next Update.
    virtual void SetConnectTimeout(float timeout);
    virtual float GetConnectTimeout() const;
    virtual void SetReceiveTimeout(float timeout);
    virtual float GetReceiveTimeout() const;
    // Final error: Dispose, then post OnErrorCallback(e) to the main thread.
    virtual void OnError(NetworkExceptionPtr e);

protected:
    // Closes the transport; runs once, from Dispose.
    virtual void OnDispose() = 0;

public:
    // Logs "socket dispose id:{id}"; the first call only runs OnDispose and
    // then onDisposed (errors of either are logged). Any thread.
    void Dispose();
    bool isDisposed() const noexcept { return isDisposed_.load(); }

    // "None", "Disconnected", "TryReconnect", "Connecting", "Connected".
    static std::string StateName(EState state);

    Engine::Event<> onConnected;
    std::function<void(const NetworkExceptionPtr&)> onError;
    ReadEvent onRead;
    std::function<void()> onDisposed;

protected:
    // Main thread: raise and clear the one-shot callbacks.
    void OnConnectedCallback();
    void OnErrorCallback(const NetworkExceptionPtr& e);

    // Queues work for the main thread; it runs only if this socket is still
    // owned by a shared_ptr then, and may use `this` freely.
    void PostToMainThread(std::function<void()> work);

    // The check of Connect: InvalidOperationException
    // "非法操作 {type} {id} {operation} state is {state}" while Connecting or
    // Connected.
    void CheckConnectAllowed(std::string_view operation) const;
    // The transport's class name without namespace ("TcpSocket").
    std::string TypeName() const;

    int32_t maxReceiveOneStep = DefaultMaxReceiveOneStep;
    // Received (and on a stable connection decrypted) bytes not yet consumed
    // by the reader; little-endian.
    Orvane::ByteToolkit::ByteBuffer receiveBuffer;
    Engine::DispatchContext* const mainContext;
    // Summed by Update on the main thread in single precision.
    float _connectWaitSec = 0.0f;
    // Also reset by the receiving thread.
    std::atomic<float> _receiveWaitSec{0.0f};
    float _connectTimeoutSec = 0.0f;
    float _receiveTimeoutSec = 0.0f;
    std::recursive_mutex connectionLock;

private:
    const int32_t id_;
    std::atomic<EState> state_{EState::None};
    std::atomic<bool> isDisposed_{false};
};

}  // namespace Orvane::Network

ENGINE_ENUM_NAMES(Orvane::Network::SocketBase::EState,
                  {Orvane::Network::SocketBase::EState::None, "None"},
                  {Orvane::Network::SocketBase::EState::Disconnected, "Disconnected"},
                  {Orvane::Network::SocketBase::EState::TryReconnect, "TryReconnect"},
                  {Orvane::Network::SocketBase::EState::Connecting, "Connecting"},
                  {Orvane::Network::SocketBase::EState::Connected, "Connected"})
