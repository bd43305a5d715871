#pragma once
// ManualResetEvent: a flag that threads wait on. Set() signals it and wakes
// every waiter; it stays signalled, letting each later WaitOne() pass at
// once, until Reset(). Initially not signalled unless asked otherwise.
//
// The message session's send thread resets it, drains its queue and waits;
// whoever appends a message, disconnects or disposes the socket sets it, so
// a signal given at any moment after the reset is never lost.
//
// Thread safety: every member may be called from any thread.
// Lifetime: no thread may be waiting when it is destroyed; owners that are
// shared with other threads' callbacks hold it by std::shared_ptr.

#include <condition_variable>
#include <mutex>

namespace Engine {

class ManualResetEvent {
public:
    explicit ManualResetEvent(bool initiallySignalled = false) : isSet_(initiallySignalled) {}
    ManualResetEvent(const ManualResetEvent&) = delete;
    ManualResetEvent& operator=(const ManualResetEvent&) = delete;

    void Set();
    void Reset();
    // Blocks until the event is signalled (returns at once when it is).
    void WaitOne();
    // A snapshot: other threads may change it right after.
    bool IsSet() const;

private:
    mutable std::mutex mutex_;
    std::condition_variable signalled_;
    bool isSet_;  // guarded by mutex_
};

}  // namespace Engine
