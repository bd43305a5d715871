/*
 * Runs coroutines frame by frame for owners that can stop them. Start runs a routine at once up to
 * its first wait, and each Step then polls the waits and resumes those that are ready. Awaiting
 * another routine hands it the same run record, so a whole chain of nested routines is one
 * scheduler entry. Ended or stopped entries stay in the list until no routine code can be on the
 * stack, when Purge frees them.
 */
#include "platform/engine/routine.h"

#include <algorithm>

#include "platform/core/exceptions.h"
#include "platform/core/log.h"

namespace Engine {

Routine::Routine(Routine&& other) noexcept : handle_(std::exchange(other.handle_, {})) {}

Routine& Routine::operator=(Routine&& other) noexcept
{
    if (this != &other) {
        if (handle_) {
            handle_.destroy();
        }
        handle_ = std::exchange(other.handle_, {});
    }
    return *this;
}

Routine::~Routine()
{
    if (handle_) {
        handle_.destroy();
    }
}

// The run pointer doubles as the started mark. Start and NestedAwaiter both set it, so a routine
// can be started or awaited only once.
void Routine::RequireNotStarted() const
{
    if (!handle_) {
        throw InvalidOperationException("the routine was moved from");
    }
    if (handle_.promise().run != nullptr) {
        throw InvalidOperationException("the routine was already started");
    }
}

// A nested routine passes control straight to the one awaiting it. The outermost has no parent,
// and the no-op handle returns control to whoever called resume.
std::coroutine_handle<> Routine::FinalAwaiter::await_suspend(Handle frame) const noexcept
{
    std::coroutine_handle<> parent = frame.promise().parent;
    return parent ? parent : std::noop_coroutine();
}

// A nested routine's exception is kept for its parent, where NestedAwaiter::await_resume throws it
// again. The outermost has nobody to receive it, so it is logged and the routine ends.
void Routine::promise_type::unhandled_exception()
{
    if (parent) {
        error = std::current_exception();
    } else {
        Log::CurrentException();
    }
}

// The check keeps only the address of `wait`, so the operand must live until the wait is over. A
// temporary in the co_await expression does, as it lasts to the end of the full expression.
Detail::RoutineWait Routine::promise_type::await_transform(const WaitUntil& wait) const
{
    return {run, {[](const void* target) { return static_cast<const WaitUntil*>(target)->predicate(); }, &wait},
            wait.predicate()};
}

Routine::NestedAwaiter Routine::promise_type::await_transform(Routine& inner) const
{
    inner.RequireNotStarted();
    return {run, &inner};
}

Routine::NestedAwaiter Routine::promise_type::await_transform(Routine&& inner) const
{
    return await_transform(inner);
}

std::coroutine_handle<> Routine::NestedAwaiter::await_suspend(std::coroutine_handle<> outer) const noexcept
{
    promise_type& promise = inner->handle_.promise();
    promise.run = run;
    promise.parent = outer;
    return inner->handle_;
}

void Routine::NestedAwaiter::await_resume() const
{
    if (std::exception_ptr error = inner->handle_.promise().error) {
        std::rethrow_exception(error);
    }
}

struct RoutineScheduler::Entry : Detail::RoutineRun {
    Entry(uint64_t id, const void* owner, Routine routine, std::function<bool()> isOwnerAlive)
        : id(id), owner(owner), routine(std::move(routine)), isOwnerAlive(std::move(isOwnerAlive))
    {
    }

    bool IsDone() const { return routine.handle_.done(); }
    bool IsRunning() const { return !stopped && !IsDone(); }

    uint64_t id;
    // Used only as an address to compare; whether the owner still lives is asked through
    // isOwnerAlive.
    const void* owner;
    Routine routine;
    std::function<bool()> isOwnerAlive;
    int64_t waitFrame = 0;  // the frame in which the current wait began
    bool stopped = false;
};

RoutineScheduler::RoutineScheduler() = default;

RoutineScheduler::~RoutineScheduler() { Clear(); }

RoutineScheduler& RoutineScheduler::Main()
{
    static RoutineScheduler* scheduler = new RoutineScheduler();
    return *scheduler;
}

void RoutineScheduler::SetFrameSource(std::function<int64_t()> currentFrame) { frameSource_ = std::move(currentFrame); }

// Without a frame source, the number of steps taken serves as the frame number.
int64_t RoutineScheduler::CurrentFrame() const { return frameSource_ ? frameSource_() : stepCount_; }

RoutineHandle RoutineScheduler::Start(const void* owner, Routine routine, std::function<bool()> isOwnerAlive)
{
    routine.RequireNotStarted();
    auto entry = std::make_unique<Entry>(nextId_++, owner, std::move(routine), std::move(isOwnerAlive));
    Entry& started = *entry;
    started.routine.handle_.promise().run = &started;
    started.resumePoint = started.routine.handle_;
    entries_.push_back(std::move(entry));
    // Taken before the routine runs, because it may finish at once and Purge then frees the entry.
    RoutineHandle handle(started.id);
    Resume(started);
    Purge();
    return handle;
}

void RoutineScheduler::Resume(Entry& entry)
{
    std::coroutine_handle<> frame = std::exchange(entry.resumePoint, {});
    entry.check = {};
    ++running_;
    frame.resume();  // the routine's promises catch whatever its body throws
    --running_;
    // Stamped after the run, so the new wait cannot end in the same frame. A routine that waits in
    // frame 5 is passed over by a step in frame 5 and first polled in frame 6.
    entry.waitFrame = CurrentFrame();
}

bool RoutineScheduler::MayResume(Entry& entry, int64_t frame)
{
    if (!entry.IsRunning() || entry.waitFrame >= frame) {
        return false;
    }
    try {
        if (entry.isOwnerAlive && !entry.isOwnerAlive()) {
            entry.stopped = true;
            return false;
        }
        return entry.check.IsReady();
    } catch (...) {
        // A throwing owner test or wait poll ends this routine only.
        Log::CurrentException();
        entry.stopped = true;
        return false;
    }
}

void RoutineScheduler::Step()
{
    if (stepping_) {
        throw InvalidOperationException("RoutineScheduler::Step called from inside a step");
    }
    stepping_ = true;
    // Held for the whole loop, so a Stop or Start made by a routine or a poll only marks or
    // appends entries. A purge here would shift the indexes being walked.
    ++running_;
    // Must precede CurrentFrame: with the step count as clock, a routine started at count 0
    // becomes eligible in the step that makes it 1.
    ++stepCount_;
    const int64_t frame = CurrentFrame();
    // Routines started during this step are appended and wait for the next.
    for (size_t i = 0, count = entries_.size(); i < count; ++i) {
        // The reference survives growth of entries_ during Resume, since the vector moves the
        // owning pointers and not the entries.
        Entry& entry = *entries_[i];
        if (MayResume(entry, frame)) {
            Resume(entry);
        }
    }
    --running_;
    stepping_ = false;
    Purge();
}

bool RoutineScheduler::Stop(RoutineHandle routine)
{
    auto found = std::find_if(entries_.begin(), entries_.end(),
                              [&](const std::unique_ptr<Entry>& entry) { return entry->id == routine.id_; });
    if (found == entries_.end() || !(*found)->IsRunning()) {
        return false;
    }
    (*found)->stopped = true;
    Purge();
    return true;
}

// A routine that stops its own owner's routines keeps running to its next suspension, because the
// mark is only read between resumes.
void RoutineScheduler::StopAll(const void* owner)
{
    for (const std::unique_ptr<Entry>& entry : entries_) {
        if (entry->owner == owner) {
            entry->stopped = true;
        }
    }
    Purge();
}

void RoutineScheduler::Clear()
{
    for (const std::unique_ptr<Entry>& entry : entries_) {
        entry->stopped = true;
    }
    Purge();
}

bool RoutineScheduler::IsRunning(RoutineHandle routine) const
{
    return std::any_of(entries_.begin(), entries_.end(), [&](const std::unique_ptr<Entry>& entry) {
        return entry->id == routine.id_ && entry->IsRunning();
    });
}

int RoutineScheduler::RunningCount() const
{
    return static_cast<int>(std::count_if(entries_.begin(), entries_.end(),
                                          [](const std::unique_ptr<Entry>& entry) { return entry->IsRunning(); }));
}

int RoutineScheduler::RunningCount(const void* owner) const
{
    return static_cast<int>(std::count_if(entries_.begin(), entries_.end(), [&](const std::unique_ptr<Entry>& entry) {
        return entry->owner == owner && entry->IsRunning();
    }));
}

void RoutineScheduler::Purge()
{
    if (running_ > 0) {
        return;  // a frame may be on the stack; the step or start purges after it
    }
    auto isRunning = [](const std::unique_ptr<Entry>& entry) { return entry->IsRunning(); };
    if (std::all_of(entries_.begin(), entries_.end(), isRunning)) {
        return;  // the steady case: nothing to free, nothing allocated
    }
    // Compacts in place and keeps the start order. With A running, B ended and C running, B moves
    // to `ended`, C moves into B's slot, and the erase drops the emptied tail.
    std::vector<std::unique_ptr<Entry>> ended;
    auto kept = entries_.begin();
    for (std::unique_ptr<Entry>& entry : entries_) {
        if (!isRunning(entry)) {
            ended.push_back(std::move(entry));
        } else if (&*kept != &entry) {
            *kept++ = std::move(entry);
        } else {
            ++kept;
        }
    }
    entries_.erase(kept, entries_.end());
    // Freed only now: frame destructors may start or stop routines.
    ended.clear();
}

}  // namespace Engine
