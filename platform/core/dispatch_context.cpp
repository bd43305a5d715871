/*
 * Collects closures from several threads and runs them in batches on the draining thread. Both
 * Post overloads end in one queue guarded by the mutex; Drain swaps that queue out under the lock
 * and runs the batch without it. Separately, a non-owning pointer per thread records the context
 * current there.
 */
#include "platform/core/dispatch_context.h"

#include "platform/core/exceptions.h"
#include "platform/core/log.h"

namespace Engine {
namespace {

thread_local DispatchContext* currentContext = nullptr;

}  // namespace

DispatchContext::~DispatchContext()
{
    if (currentContext == this) currentContext = nullptr;
}

void DispatchContext::Post(std::function<void()> work)
{
    if (!work) throw ArgumentNullException("Posted work must be set.", "work");
    std::lock_guard lock(mutex_);
    queued_.push_back(std::move(work));
}

void DispatchContext::Post(std::function<void(std::any)> work, std::any argument)
{
    if (!work) throw ArgumentNullException("Posted work must be set.", "work");
    // The wrapper is called once, so it may move the argument out.
    Post([work = std::move(work), argument = std::move(argument)]() mutable { work(std::move(argument)); });
}

int DispatchContext::Drain()
{
    if (draining_) {
        throw InvalidOperationException("DispatchContext::Drain called from a closure it is running");
    }
    {
        std::lock_guard lock(mutex_);
        // running_ was cleared by the previous drain, so queued_ becomes empty. Releasing the lock
        // after the swap lets a closure call Post without deadlocking.
        running_.swap(queued_);
    }
    draining_ = true;
    for (std::function<void()>& work : running_) {
        try {
            work();
        } catch (...) {
            Log::CurrentException();
        }
        work = nullptr;  // release what it captured now, not at the next frame
    }
    int ran = static_cast<int>(running_.size());
    running_.clear();
    draining_ = false;
    return ran;
}

DispatchContext* DispatchContext::Current() { return currentContext; }

void DispatchContext::SetCurrent(DispatchContext* context) { currentContext = context; }

DispatchContext& DispatchContext::RequireCurrent()
{
    if (currentContext == nullptr) throw InvalidOperationException("no dispatch context on this thread");
    return *currentContext;
}

}  // namespace Engine
