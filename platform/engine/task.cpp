/*
 * Carries a task's outcome from its body or completion source to whoever waits on it. The producer
 * records the value, message or exception first, then Publish makes the status visible and resumes
 * waiters inline or posts them to their contexts. Operations have no producer to notify anyone, so
 * a poll re-posts itself until they are ready.
 */
#include "platform/engine/task.h"

#include "platform/core/dispatch_context.h"
#include "platform/core/exceptions.h"
#include "platform/core/log.h"

namespace Engine::Detail {

TaskStateBase::~TaskStateBase()
{
    if (frame_) {
        frame_.destroy();
    }
}

void TaskStateBase::ThrowUnlessCompleted() const
{
    switch (Status()) {
    case TaskStatus::Completed: return;
    case TaskStatus::Canceled: throw TaskCanceledException(cancelMessage_);
    case TaskStatus::Faulted: std::rethrow_exception(error_);
    case TaskStatus::Pending: break;
    }
    throw InvalidOperationException("the task has not finished");
}

bool TaskStateBase::TryClaim()
{
    std::lock_guard lock(mutex_);
    // The exchange returns the old flag, so the first caller gets true and later ones false.
    return !std::exchange(claimed_, true);
}

void TaskStateBase::Publish(TaskStatus status, bool fromBody)
{
    std::vector<Continuation> waiters;
    std::shared_ptr<TaskStateBase> self;  // released after the waiters have been handed the outcome
    bool logFault = false;
    {
        std::lock_guard lock(mutex_);
        claimed_ = true;
        // Pairs with the acquire load in Status(): a thread that sees the task done also sees the
        // outcome written before this store.
        status_.store(status, std::memory_order_release);
        // Taken out so that waiters run without the lock; a resumed waiter may call back into this
        // state, and the mutex is not recursive.
        waiters.swap(continuations_);
        self = std::move(forgottenSelf_);
        logFault = forgotten_ && status == TaskStatus::Faulted;
    }
    DispatchContext* here = fromBody ? DispatchContext::Current() : nullptr;
    for (Continuation& waiter : waiters) {
        if (waiter.context == here) {
            waiter.resume();
        } else {
            waiter.context->Post(std::move(waiter.resume));
        }
    }
    if (logFault) {
        LogFault();
    }
}

uint64_t TaskStateBase::AddContinuation(DispatchContext& context, std::function<void()> resume)
{
    std::lock_guard lock(mutex_);
    // Checked under the lock Publish holds while taking the list. Without it, a waiter added just
    // after the swap would never resume. Ids start at 1, which leaves 0 free to mean done.
    if (IsDone()) {
        return 0;
    }
    uint64_t id = nextContinuationId_++;
    continuations_.push_back({id, &context, std::move(resume)});
    return id;
}

void TaskStateBase::RemoveContinuation(uint64_t id)
{
    std::lock_guard lock(mutex_);
    std::erase_if(continuations_, [id](const Continuation& waiter) { return waiter.id == id; });
}

void TaskStateBase::Forget()
{
    {
        std::lock_guard lock(mutex_);
        if (!IsDone()) {
            forgotten_ = true;
            // The state owns itself from here until Publish moves this reference out.
            forgottenSelf_ = shared_from_this();
            return;
        }
    }
    if (Status() == TaskStatus::Faulted) {
        LogFault();
    }
}

void TaskStateBase::LogFault() const
{
    try {
        std::rethrow_exception(error_);
    } catch (...) {
        Log::CurrentException();
    }
}

DispatchContext& RequireDispatchContext() { return DispatchContext::RequireCurrent(); }

namespace {

// One pending poll; it re-posts itself until the wait is over.
struct Poll {
    DispatchContext* context;
    std::weak_ptr<TaskStateBase> owner;
    std::coroutine_handle<> frame;
    WaitCheck check;
    std::exception_ptr* error;

    void operator()() const
    {
        // Holding the owner keeps the frame alive during this poll; `error` points into that frame
        // too.
        std::shared_ptr<TaskStateBase> alive = owner.lock();
        if (!alive) {
            return;  // the waiting task was dropped with its frame
        }
        // Stays true when the check throws, so the frame resumes and rethrows the stored error.
        bool ready = true;
        try {
            ready = check.IsReady();
        } catch (...) {
            *error = std::current_exception();
        }
        if (ready) {
            frame.resume();
        } else {
            context->Post(*this);
        }
    }
};

}  // namespace

void ResumeWhenReady(DispatchContext& context, std::weak_ptr<TaskStateBase> owner, std::coroutine_handle<> frame,
                     WaitCheck check, std::exception_ptr* error)
{
    context.Post(Poll{&context, std::move(owner), frame, check, error});
}

[[noreturn]] void ThrowMovedFromTask() { throw InvalidOperationException("the task was moved from"); }

void TaskPromiseBase::unhandled_exception()
{
    try {
        throw;
    } catch (const TaskCanceledException& canceled) {
        state_->SetCanceled(canceled.what());
        outcome_ = TaskStatus::Canceled;
    } catch (...) {
        state_->SetFault(std::current_exception());
        outcome_ = TaskStatus::Faulted;
    }
}

void TaskPromiseBase::Finish(std::coroutine_handle<> frame) noexcept
{
    // Whoever resumed the body (or the caller, on the first run) holds the
    // state, so it outlives this call.
    std::shared_ptr<TaskStateBase> state = state_->shared_from_this();
    // Copied out because the promise lives inside the frame destroyed below.
    TaskStatus outcome = outcome_;
    // Detached first, or the state's destructor would destroy the frame a second time.
    state->DetachFrame();
    frame.destroy();  // this promise is gone from here on
    state->Publish(outcome, true);
}

}  // namespace Engine::Detail
