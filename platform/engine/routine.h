#pragma once
// Resumable routines: C++20 coroutines that the engine resumes once per frame.
//
//   Routine WaitForLogin(Session& session) {
//       co_await WaitUntil([&] { return session.IsLoggedIn(); });
//       co_await LoadProfile(session);   // another Routine, run to its end
//       co_await NextFrame{};
//       ShowLobby();
//   }
//   RoutineScheduler::Main().Start(owner, WaitForLogin(session));
//
// A routine is inert until started: calling a routine function only creates
// its frame. Start runs the body at once, synchronously, up to its first wait
// that is not ready; from then on the scheduler's Step resumes it, at most once
// per frame, in start order. A routine can co_await:
//   NextFrame{}            the next frame's step;
//   WaitUntil(predicate)   the predicate, asked at once and then once per step;
//   another Routine        its whole run: the inner body starts at once, and
//                          the outer one continues in the same step in which
//                          the inner one ends (an inner exception is rethrown
//                          at the co_await);
//   an Operation or Task   continues at once when already done; otherwise in
//                          the first step of a later frame that finds it done
//                          (a task's value is the result of the co_await; a
//                          cancelled or faulted task throws there).
// A wait that begins in frame F never resumes before frame F + 1 (frames as
// told by SetFrameSource; without a source, each Step is a frame).
//
// An exception that leaves a routine's outermost body ends that routine only;
// it is logged once at error level and the other routines go on.
//
// Threading: main thread only, scheduler and routines alike.
// Lifetime: the scheduler owns every started routine's frames (the outermost
// frame owns the frames of the routines it waits on). Frames are freed when
// the routine ends, when it is stopped (Stop, StopAll, Clear), when its owner
// test reports the owner gone, or with the scheduler. A routine stopped while
// it runs (it stops itself or its owner) goes on to its next wait and is freed
// there. Objects a routine waits on are referenced, not copied: they must
// outlive the wait (locals and temporaries of the co_await do).

#include <coroutine>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <vector>

#include "platform/engine/task.h"
#include "platform/engine/wait_conditions.h"

namespace Engine {

class Routine;

namespace Detail {

// The part of a started routine that its frames write while they suspend;
// the scheduler's own record extends it.
struct RoutineRun {
    std::coroutine_handle<> resumePoint;  // innermost suspended frame
    WaitCheck check;
};

// Suspends the running routine on a check, unless already ready.
struct RoutineWait {
    RoutineRun* run;
    WaitCheck check;
    bool ready;

    bool await_ready() const noexcept { return ready; }
    void await_suspend(std::coroutine_handle<> frame) const noexcept
    {
        run->resumePoint = frame;
        run->check = check;
    }
    void await_resume() const noexcept {}
};

}  // namespace Detail

// The return type of a routine function. Move-only; owns the routine's frame
// until it is handed to RoutineScheduler::Start or awaited by another routine.
class [[nodiscard]] Routine {
public:
    struct promise_type;
    using Handle = std::coroutine_handle<promise_type>;

    Routine(Routine&& other) noexcept;
    Routine& operator=(Routine&& other) noexcept;
    Routine(const Routine&) = delete;
    Routine& operator=(const Routine&) = delete;
    ~Routine();

private:
    friend class RoutineScheduler;
    explicit Routine(Handle handle) noexcept : handle_(handle) {}

    // Throws InvalidOperationException unless this routine can still start.
    void RequireNotStarted() const;

    Handle handle_;

    struct NestedAwaiter;
    struct FinalAwaiter {
        bool await_ready() const noexcept { return false; }
        std::coroutine_handle<> await_suspend(Handle frame) const noexcept;
        void await_resume() const noexcept {}
    };

public:
    struct promise_type {
        Detail::RoutineRun* run = nullptr;  // set when started or awaited
        std::coroutine_handle<> parent;     // the routine awaiting this one
        std::exception_ptr error;           // an inner routine's escaped exception

        Routine get_return_object() noexcept { return Routine(Handle::from_promise(*this)); }
        std::suspend_always initial_suspend() const noexcept { return {}; }
        FinalAwaiter final_suspend() const noexcept { return {}; }
        void return_void() const noexcept {}
        // The outermost body logs and ends; an inner one hands it to its parent.
        void unhandled_exception();

        Detail::RoutineWait await_transform(NextFrame) const noexcept { return {run, {}, false}; }
        Detail::RoutineWait await_transform(const WaitUntil& wait) const;
        NestedAwaiter await_transform(Routine& inner) const;
        NestedAwaiter await_transform(Routine&& inner) const;

        template <Operation Op>
            requires(!Detail::IsTask<Op>)
        Detail::RoutineWait await_transform(const Op& operation) const
        {
            return {run, Detail::WaitCheck::For(operation), static_cast<bool>(operation.IsDone())};
        }

        // An lvalue task gives a copy of its value; a temporary or moved task
        // hands its value over (move-only results).
        template <class T>
        auto await_transform(const Task<T>& task) const
        {
            return TaskWait<T, false>{{run, Detail::WaitCheck::For(task), task.IsDone()}, &task};
        }
        template <class T>
        auto await_transform(Task<T>&& task) const
        {
            return TaskWait<T, true>{{run, Detail::WaitCheck::For(task), task.IsDone()}, &task};
        }

    private:
        template <class T, bool Take>
        struct TaskWait : Detail::RoutineWait {
            const Task<T>* task;
            T await_resume() const { return Detail::TaskAccess::Outcome<Take>(*Detail::TaskAccess::State(*task)); }
        };
    };
};

struct Routine::NestedAwaiter {
    Detail::RoutineRun* run;
    Routine* inner;

    bool await_ready() const noexcept { return false; }
    // Starts the inner body at once, in place of the outer one.
    std::coroutine_handle<> await_suspend(std::coroutine_handle<> outer) const noexcept;
    void await_resume() const;
};

// Identifies one started routine, for Stop and IsRunning. A plain value; ids
// are never reused, so a stale handle is simply no longer running.
class RoutineHandle {
public:
    RoutineHandle() = default;
    bool operator==(const RoutineHandle&) const = default;

private:
    friend class RoutineScheduler;
    explicit RoutineHandle(uint64_t id) : id_(id) {}
    uint64_t id_ = 0;
};

// Runs started routines, one Step per frame. Owners are opaque keys (a
// component's address) plus an optional liveness test; the scheduler never
// dereferences an owner.
class RoutineScheduler {
public:
    RoutineScheduler();
    ~RoutineScheduler();
    RoutineScheduler(const RoutineScheduler&) = delete;
    RoutineScheduler& operator=(const RoutineScheduler&) = delete;

    // The engine's scheduler, stepped by the frame loop. Never destroyed, so
    // process exit cannot run routine locals after the statics they use; the
    // frame loop calls Clear() when it ends and tests reset it with Clear().
    static RoutineScheduler& Main();

    // The number of the frame being run, for "never before the next frame".
    // The frame loop passes its frame count, which must advance at the start
    // of each frame. Without a source every Step counts as a new frame.
    void SetFrameSource(std::function<int64_t()> currentFrame);

    // Runs the routine at once to its first wait, then keeps it until it ends.
    // `isOwnerAlive`, when given, is asked before every resumption; once it
    // answers false the routine is dropped. Throws InvalidOperationException
    // when the routine was already started or moved from.
    RoutineHandle Start(const void* owner, Routine routine, std::function<bool()> isOwnerAlive = {});

    // The per-frame step: resumes, in start order, every routine whose wait is
    // over. Routines started during the step wait for the next one. Throws
    // InvalidOperationException when called from inside a step.
    void Step();

    // Stops one routine and frees its frames; false when it was not running.
    bool Stop(RoutineHandle routine);
    // Stops every routine of the owner: call when the owner is destroyed or
    // deactivated.
    void StopAll(const void* owner);
    // Stops every routine.
    void Clear();

    bool IsRunning(RoutineHandle routine) const;
    int RunningCount() const;
    int RunningCount(const void* owner) const;

private:
    struct Entry;

    int64_t CurrentFrame() const;
    void Resume(Entry& entry);
    bool MayResume(Entry& entry, int64_t frame);
    // Frees stopped and finished routines unless one is running right now.
    void Purge();

    std::vector<std::unique_ptr<Entry>> entries_;
    std::function<int64_t()> frameSource_;
    int64_t stepCount_ = 0;
    uint64_t nextId_ = 1;
    int running_ = 0;  // nesting depth of Step and Resume
    bool stepping_ = false;
};

}  // namespace Engine
