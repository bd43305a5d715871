/*
 * Guards one flag with a mutex and wakes waiting threads through a condition variable.
 */
#include "platform/core/manual_reset_event.h"

namespace Engine {

void ManualResetEvent::Set()
{
    {
        std::lock_guard lock(mutex_);
        isSet_ = true;
    }
    signalled_.notify_all();
}

void ManualResetEvent::Reset()
{
    std::lock_guard lock(mutex_);
    isSet_ = false;
}

void ManualResetEvent::WaitOne()
{
    std::unique_lock lock(mutex_);
    // The predicate covers spurious wakeups and an event already set.
    signalled_.wait(lock, [this] { return isSet_; });
}

bool ManualResetEvent::IsSet() const
{
    std::lock_guard lock(mutex_);
    return isSet_;
}

}  // namespace Engine
