#pragma once
// DispatchContext: the main thread's work queue. Other threads (socket
// receive threads, worker tasks) Post closures to it; the frame loop runs
// them with Drain once per frame at a fixed point, and tests call Drain as
// their pump.
//
// Order: closures run in the order they were posted (first in, first out);
// closures posted by one thread keep that thread's order. Drain runs the
// closures that were queued when it started; those posted while it runs,
// also by the closures themselves, wait for the next Drain.
// Each closure is a dispatch boundary: an exception it throws is logged at
// error level and the drain goes on with the next one.
//
// The current context is per thread: the main thread sets it at start-up,
// and code that will post later (a socket, a session) captures
// RequireCurrent() while it is being built on that thread.
//
// Thread safety: Post from any thread; Drain on the owning thread only.
// Lifetime: a context must outlive every thread that may still post to it;
// closures still queued when it is destroyed are discarded without running.
// A posted closure may run after the object that posted it is gone: it
// holds a shared_ptr to what it touches, or checks a weak_ptr.

#include <any>
#include <functional>
#include <mutex>
#include <vector>

namespace Engine {

class DispatchContext {
public:
    DispatchContext() = default;
    // Also clears the calling thread's current context when it is this one.
    ~DispatchContext();
    DispatchContext(const DispatchContext&) = delete;
    DispatchContext& operator=(const DispatchContext&) = delete;

    // Queues work; any thread. An unset function raises ArgumentNullException.
    void Post(std::function<void()> work);
    // Queues work(argument); any thread. Same rule for an unset function.
    void Post(std::function<void(std::any)> work, std::any argument);

    // Runs the closures queued when it starts; returns how many ran (those
    // that threw included). Raises InvalidOperationException when called
    // from inside a closure it is running.
    int Drain();

    // The calling thread's current context, or null.
    static DispatchContext* Current();
    static void SetCurrent(DispatchContext* context);
    // The calling thread's current context; raises InvalidOperationException
    // "no dispatch context on this thread" when there is none.
    static DispatchContext& RequireCurrent();

private:
    std::mutex mutex_;
    std::vector<std::function<void()>> queued_;  // guarded by mutex_
    // Owned by the draining thread; swapped with queued_ so both keep
    // their capacity and a steady drain allocates nothing.
    std::vector<std::function<void()>> running_;
    bool draining_ = false;  // read and written by the draining thread only
};

}  // namespace Engine
