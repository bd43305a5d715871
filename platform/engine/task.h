#pragma once
// Async tasks: C++20 coroutines used like async methods.
//
//   Task<std::string> FetchText(std::string url) {
//       auto request = co_await SendRequest(url);  // another Task
//       co_return request->Text();
//   }
//   FetchText(url).Forget();                       // or co_await it
//
// A task starts when it is called and runs synchronously up to its first
// co_await that is not ready. It ends in one of three outcomes: completed with
// a value, cancelled with a message, or faulted with an exception. A
// TaskCanceledException that leaves the body cancels the task with its
// message; any other exception faults it.
//
// Inside a task, co_await takes another Task (its value, or it throws: a
// TaskCanceledException with the message for a cancelled one, the stored
// exception for a faulted one) or any Operation (wait_conditions.h). Awaiting
// something already done continues at once. Otherwise the task resumes later on
// the thread's dispatch context (the main one, drained once per frame), never
// inside the call that completed what it waited on:
//   - a task completed through a TaskCompletionSource posts its waiters;
//   - a task whose own body ends resumes its waiters right away when they wait
//     on the current thread's dispatch context (so chains finish in one drain),
//     and posts the others;
//   - an Operation is polled once per drain.
// Awaiting with no dispatch context on the thread faults the awaiting task
// with an InvalidOperationException.
//
// Threading: task bodies run on the thread that calls them and the dispatch
// context they wait on (the main thread). A TaskCompletionSource may be
// completed from any thread; Status and IsDone may be read from any thread.
//
// Lifetime: Task handles are shared references to one outcome. A suspended
// task's frame is owned by its handles: it is freed when the task ends, or
// when its last handle drops (the body then never continues). Whoever awaits
// a task holds a handle, so an awaited chain stays alive; Forget() makes the
// task hold itself until it ends. Results outlive the frame. Posted
// resumptions hold weak references and do nothing once the frame is gone.
// The dispatch context a task waits on must outlive the wait.

#include <atomic>
#include <concepts>
#include <coroutine>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "platform/engine/wait_conditions.h"

namespace Engine {

class DispatchContext;

enum class TaskStatus : int32_t { Pending = 0, Completed = 1, Canceled = 2, Faulted = 3 };

// Raised where a cancelled task is awaited or its Result read; what() is the
// cancellation message.
class TaskCanceledException : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

template <class T = void>
class Task;
template <class T = void>
class TaskCompletionSource;

namespace Detail {

// The outcome shared by a task's handles, its frame and its waiters.
class TaskStateBase : public std::enable_shared_from_this<TaskStateBase> {
public:
    TaskStateBase() = default;
    TaskStateBase(const TaskStateBase&) = delete;
    TaskStateBase& operator=(const TaskStateBase&) = delete;
    // Frees a frame that is still suspended.
    virtual ~TaskStateBase();

    TaskStatus Status() const noexcept { return status_.load(std::memory_order_acquire); }
    bool IsDone() const noexcept { return Status() != TaskStatus::Pending; }

    // Throws the outcome unless it is a value: TaskCanceledException,
    // the stored exception, or InvalidOperationException while pending.
    void ThrowUnlessCompleted() const;

    // For completion sources: reserves the one completion; false when the
    // task is already done or being completed.
    bool TryClaim();
    // Records the outcome of a claimed state (or of the frame's own body).
    void SetCanceled(std::string message) { cancelMessage_ = std::move(message); }
    void SetFault(std::exception_ptr error) { error_ = std::move(error); }
    // Makes the outcome visible and hands it to the waiters. `fromBody`: the
    // task's own body ended on this thread, so waiters on the current dispatch
    // context resume right here instead of being posted.
    void Publish(TaskStatus status, bool fromBody);

    // Registers a waiter to run on `context`; 0 when the task is already done
    // (then the waiter continues at once and nothing is registered).
    uint64_t AddContinuation(DispatchContext& context, std::function<void()> resume);
    void RemoveContinuation(uint64_t id);

    void Forget();

    void AttachFrame(std::coroutine_handle<> frame) noexcept { frame_ = frame; }
    void DetachFrame() noexcept { frame_ = {}; }

private:
    struct Continuation {
        uint64_t id;
        DispatchContext* context;
        std::function<void()> resume;
    };

    void LogFault() const;

    mutable std::mutex mutex_;
    std::atomic<TaskStatus> status_{TaskStatus::Pending};
    bool claimed_ = false;
    bool forgotten_ = false;
    std::string cancelMessage_;
    std::exception_ptr error_;
    std::vector<Continuation> continuations_;
    uint64_t nextContinuationId_ = 1;
    std::shared_ptr<TaskStateBase> forgottenSelf_;  // set by Forget until done
    std::coroutine_handle<> frame_;                 // a suspended body, owned here
};

template <class T>
class TaskState final : public TaskStateBase {
public:
    std::optional<T> value;
};

template <>
class TaskState<void> final : public TaskStateBase {};

// The dispatch context of the calling thread; throws InvalidOperationException
// when there is none.
DispatchContext& RequireDispatchContext();

// Resumes `frame` on `context` once `check` is ready, polling once per drain,
// as long as the task `owner` is alive. A poll that throws resumes the frame
// with the exception stored in `error`.
void ResumeWhenReady(DispatchContext& context, std::weak_ptr<TaskStateBase> owner, std::coroutine_handle<> frame,
                     WaitCheck check, std::exception_ptr* error);

template <class T>
inline constexpr bool IsTask = false;
template <class T>
inline constexpr bool IsTask<Task<T>> = true;

// What routines and tasks use to read a task they awaited.
struct TaskAccess {
    template <class T>
    static const std::shared_ptr<TaskState<T>>& State(const Task<T>& task)
    {
        return task.RequireState();
    }

    // The awaited task's value (moved out when `Take`), or its outcome thrown.
    template <bool Take, class T>
    static T Outcome(TaskState<T>& state)
    {
        state.ThrowUnlessCompleted();
        if constexpr (!std::is_void_v<T>) {
            if constexpr (Take) {
                return std::move(*state.value);
            } else {
                static_assert(std::is_copy_constructible_v<T>, "co_await std::move(task) to take a move-only result");
                return *state.value;
            }
        }
    }
};

class TaskPromiseBase {
public:
    std::suspend_never initial_suspend() const noexcept { return {}; }

    struct FinalAwaiter {
        bool await_ready() const noexcept { return false; }
        // Frees the frame, then publishes the outcome.
        template <class Promise>
        void await_suspend(std::coroutine_handle<Promise> frame) const noexcept
        {
            frame.promise().Finish(frame);
        }
        void await_resume() const noexcept {}
    };
    FinalAwaiter final_suspend() const noexcept { return {}; }

    // A TaskCanceledException cancels the task with its message; anything
    // else faults it.
    void unhandled_exception();

    template <class U>
    auto await_transform(const Task<U>& task) const
    {
        return TaskAwaiter<U, false>(state_, TaskAccess::State(task));
    }
    template <class U>
    auto await_transform(Task<U>&& task) const
    {
        return TaskAwaiter<U, true>(state_, TaskAccess::State(task));
    }
    template <Operation Op>
        requires(!IsTask<Op>)
    auto await_transform(const Op& operation) const
    {
        return PollAwaiter{state_, WaitCheck::For(operation), {}};
    }

protected:
    void Finish(std::coroutine_handle<> frame) noexcept;

    TaskStateBase* state_ = nullptr;  // owns the frame; outlives it
    TaskStatus outcome_ = TaskStatus::Pending;

private:
    template <class U, bool Take>
    class TaskAwaiter {
    public:
        TaskAwaiter(TaskStateBase* awaiting, std::shared_ptr<TaskState<U>> awaited)
            : awaiting_(awaiting), awaited_(std::move(awaited))
        {
        }
        TaskAwaiter(const TaskAwaiter&) = delete;
        TaskAwaiter& operator=(const TaskAwaiter&) = delete;
        // A frame freed while it waits takes its registration back.
        ~TaskAwaiter()
        {
            if (continuationId_ != 0) {
                awaited_->RemoveContinuation(continuationId_);
            }
        }

        bool await_ready() const noexcept { return awaited_->IsDone(); }
        bool await_suspend(std::coroutine_handle<> frame)
        {
            DispatchContext& context = RequireDispatchContext();
            std::weak_ptr<TaskStateBase> owner = awaiting_->weak_from_this();
            continuationId_ = awaited_->AddContinuation(context, [owner, frame] {
                if (auto alive = owner.lock()) {
                    frame.resume();
                }
            });
            return continuationId_ != 0;
        }
        U await_resume()
        {
            continuationId_ = 0;
            return TaskAccess::Outcome<Take>(*awaited_);
        }

    private:
        TaskStateBase* awaiting_;
        std::shared_ptr<TaskState<U>> awaited_;
        uint64_t continuationId_ = 0;
    };

    struct PollAwaiter {
        TaskStateBase* awaiting;
        WaitCheck check;
        std::exception_ptr error;  // raised by the poll

        bool await_ready() const { return check.IsReady(); }
        void await_suspend(std::coroutine_handle<> frame)
        {
            ResumeWhenReady(RequireDispatchContext(), awaiting->weak_from_this(), frame, check, &error);
        }
        void await_resume() const
        {
            if (error) {
                std::rethrow_exception(error);
            }
        }
    };
};

template <class T>
class TaskPromise final : public TaskPromiseBase {
public:
    Task<T> get_return_object();

    template <class U = T>
        requires std::constructible_from<T, U&&>
    void return_value(U&& value)
    {
        static_cast<TaskState<T>*>(state_)->value.emplace(std::forward<U>(value));
        outcome_ = TaskStatus::Completed;
    }
};

template <>
class TaskPromise<void> final : public TaskPromiseBase {
public:
    Task<void> get_return_object();
    void return_void() noexcept { outcome_ = TaskStatus::Completed; }
};

}  // namespace Detail

template <class T>
class [[nodiscard]] Task {
public:
    using promise_type = Detail::TaskPromise<T>;

    // An already completed task.
    template <class U = T>
        requires(!std::is_void_v<T> && std::constructible_from<T, U &&>)
    static Task FromResult(U&& value)
    {
        auto state = std::make_shared<Detail::TaskState<T>>();
        state->value.emplace(std::forward<U>(value));
        state->Publish(TaskStatus::Completed, false);
        return Task(std::move(state));
    }
    static Task FromResult()
        requires std::is_void_v<T>
    {
        auto state = std::make_shared<Detail::TaskState<T>>();
        state->Publish(TaskStatus::Completed, false);
        return Task(std::move(state));
    }
    // An already cancelled task; awaiting it throws TaskCanceledException(message).
    static Task FromCancelled(std::string message)
    {
        auto state = std::make_shared<Detail::TaskState<T>>();
        state->SetCanceled(std::move(message));
        state->Publish(TaskStatus::Canceled, false);
        return Task(std::move(state));
    }

    TaskStatus Status() const { return RequireState()->Status(); }
    bool IsDone() const { return RequireState()->IsDone(); }

    // The value of a completed task. Throws TaskCanceledException (the
    // message) when cancelled, the stored exception when faulted, and
    // InvalidOperationException while pending.
    decltype(auto) Result() const
    {
        const Detail::TaskState<T>& state = *RequireState();
        state.ThrowUnlessCompleted();
        if constexpr (!std::is_void_v<T>) {
            return std::as_const(*state.value);
        }
    }

    // Fire and forget: the task keeps itself alive until it ends; a fault is
    // logged at error level (Engine::Log), a cancellation is not.
    void Forget() const { RequireState()->Forget(); }

private:
    friend Detail::TaskAccess;
    friend Detail::TaskPromise<T>;
    friend TaskCompletionSource<T>;

    explicit Task(std::shared_ptr<Detail::TaskState<T>> state) : state_(std::move(state)) {}

    // Throws InvalidOperationException for a moved-from handle.
    const std::shared_ptr<Detail::TaskState<T>>& RequireState() const;

    std::shared_ptr<Detail::TaskState<T>> state_;
};

namespace Detail {
[[noreturn]] void ThrowMovedFromTask();
}  // namespace Detail

template <class T>
const std::shared_ptr<Detail::TaskState<T>>& Task<T>::RequireState() const
{
    if (!state_) {
        Detail::ThrowMovedFromTask();
    }
    return state_;
}

// Completes a task from outside a coroutine: web requests, asset loads, tests.
// Copies share one task. When the last copy is destroyed while the task is
// still pending, the task is cancelled (a waiter would otherwise hang forever).
// The Try* calls may come from any thread; each returns false when the task was
// already done.
template <class T>
class TaskCompletionSource {
public:
    TaskCompletionSource() : keeper_(std::make_shared<Keeper>()) {}

    Task<T> GetTask() const { return Task<T>(keeper_->state); }

    template <class U = T>
        requires(!std::is_void_v<T> && std::constructible_from<T, U &&>)
    bool TrySetResult(U&& value)
    {
        Detail::TaskState<T>& state = *keeper_->state;
        if (!state.TryClaim()) {
            return false;
        }
        state.value.emplace(std::forward<U>(value));
        state.Publish(TaskStatus::Completed, false);
        return true;
    }
    bool TrySetResult()
        requires std::is_void_v<T>
    {
        return Complete(TaskStatus::Completed, [](Detail::TaskState<T>&) {});
    }
    bool TrySetCanceled(std::string message)
    {
        return Complete(TaskStatus::Canceled, [&](Detail::TaskState<T>& s) { s.SetCanceled(std::move(message)); });
    }
    bool TrySetException(std::exception_ptr error)
    {
        return Complete(TaskStatus::Faulted, [&](Detail::TaskState<T>& s) { s.SetFault(std::move(error)); });
    }

    // The cancellation message of a task whose last completion source was
    // destroyed before completing it.
    static constexpr const char* kAbandonedMessage = "the task's completion source was destroyed before completing it";

private:
    struct Keeper {
        std::shared_ptr<Detail::TaskState<T>> state = std::make_shared<Detail::TaskState<T>>();
        ~Keeper()
        {
            if (state->TryClaim()) {
                state->SetCanceled(kAbandonedMessage);
                state->Publish(TaskStatus::Canceled, false);
            }
        }
    };

    template <class Record>
    bool Complete(TaskStatus status, Record record)
    {
        Detail::TaskState<T>& state = *keeper_->state;
        if (!state.TryClaim()) {
            return false;
        }
        record(state);
        state.Publish(status, false);
        return true;
    }

    std::shared_ptr<Keeper> keeper_;
};

namespace Detail {

template <class T>
Task<T> TaskPromise<T>::get_return_object()
{
    auto state = std::make_shared<TaskState<T>>();
    state->AttachFrame(std::coroutine_handle<TaskPromise>::from_promise(*this));
    state_ = state.get();
    return Task<T>(std::move(state));
}

inline Task<void> TaskPromise<void>::get_return_object()
{
    auto state = std::make_shared<TaskState<void>>();
    state->AttachFrame(std::coroutine_handle<TaskPromise>::from_promise(*this));
    state_ = state.get();
    return Task<void>(std::move(state));
}

}  // namespace Detail

}  // namespace Engine
