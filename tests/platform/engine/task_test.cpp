/*
 * Checks the task coroutine type and its completion source: how a task ends, when its waiters
 * resume, who keeps a suspended frame alive and how tasks meet routines. Task bodies start when
 * called. Completing a source only queues the resumption on the current dispatch context, so tests
 * complete it, check that nothing has moved yet, and then call Pump. A routine that awaits a task
 * is advanced by the scheduler's Step instead. The fixture makes its own context current before
 * each test, and a pending await in a task needs one.
 */
#include "platform/engine/task.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "platform/core/dispatch_context.h"
#include "platform/core/exceptions.h"
#include "platform/core/log.h"
#include "platform/engine/routine.h"

namespace Engine {
namespace {

// A manual frame driver: Pump() is one frame's dispatch drain, Step() one
// frame's routine step. The fixture's context is the thread's current one.
class TaskTest : public ::testing::Test {
protected:
    void SetUp() override { DispatchContext::SetCurrent(&main_); }
    // Frees the routines still held while the context exists, then takes the context off the
    // thread. The current pointer outlives the fixture, so it would otherwise point at a destroyed
    // object.
    void TearDown() override
    {
        scheduler_.Clear();
        DispatchContext::SetCurrent(nullptr);
    }
    void Pump() { main_.Drain(); }

    // Counts live locals of task bodies, to prove frames are freed.
    struct Local {
        explicit Local(int& live) : live(live) { ++live; }
        ~Local() { --live; }
        int& live;
    };

    DispatchContext main_;
    RoutineScheduler scheduler_;
    std::vector<std::string> trace_;
};

// Completion is a plain flag without any notification, so a waiter can notice it only by asking
// again.
struct FakeOperation {
    bool done = false;
    bool IsDone() const { return done; }
};

// Finishes without suspending, so the returned task is already done.
Task<int> Value(int value) { co_return value; }

// The co_return is never reached but makes this a coroutine, so the exception is stored in the
// returned task. As an ordinary function it would throw at the call.
Task<int> Throws(std::exception_ptr error)
{
    std::rethrow_exception(error);
    co_return 0;
}

// The co_await binds tighter than the plus, so the addend is added to the awaited result. Taking
// the task by value keeps it alive in this coroutine's frame while it waits.
Task<int> AwaitAndAdd(Task<int> task, int addend) { co_return co_await task + addend; }

// Each outcome is produced by a coroutine body and by a source, and two of them by a factory as
// well, and must look the same to the reader. None needs a Pump because nothing here waits.
TEST_F(TaskTest, OutcomesOfBodiesSourcesAndFactories)
{
    struct Case {
        const char* name;
        std::function<Task<int>()> make;
        TaskStatus status;
        std::string text;  // the value, or what() of the exception Result throws
    };
    const std::vector<Case> cases = {
        {"body returns", [] { return Value(7); }, TaskStatus::Completed, "7"},
        {"from result", [] { return Task<int>::FromResult(8); }, TaskStatus::Completed, "8"},
        {"source result",
         [] {
             TaskCompletionSource<int> source;
             source.TrySetResult(9);
             // The source is destroyed on return, but it has already completed, so its task keeps
             // the result and is not cancelled as abandoned.
             return source.GetTask();
         },
         TaskStatus::Completed, "9"},
        {"body cancels",
         [] { return Throws(std::make_exception_ptr(TaskCanceledException("stop now"))); },
         TaskStatus::Canceled, "stop now"},
        {"from cancelled", [] { return Task<int>::FromCancelled("call owner expired. url=x"); }, TaskStatus::Canceled,
         "call owner expired. url=x"},
        {"source cancelled",
         [] {
             TaskCompletionSource<int> source;
             source.TrySetCanceled("gone");
             return source.GetTask();
         },
         TaskStatus::Canceled, "gone"},
        {"body faults", [] { return Throws(std::make_exception_ptr(std::out_of_range("too far"))); },
         TaskStatus::Faulted, "too far"},
        {"source faults",
         [] {
             TaskCompletionSource<int> source;
             source.TrySetException(std::make_exception_ptr(std::out_of_range("far away")));
             return source.GetTask();
         },
         TaskStatus::Faulted, "far away"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Task<int> task = c.make();
        EXPECT_TRUE(task.IsDone());
        EXPECT_EQ(task.Status(), c.status);
        switch (c.status) {
        case TaskStatus::Completed: EXPECT_EQ(std::to_string(task.Result()), c.text); break;
        case TaskStatus::Canceled:
            // Written as try and catch because the message is compared as well as the type;
            // ADD_FAILURE reports the case where nothing is thrown.
            try {
                task.Result();
                ADD_FAILURE() << "no throw";
            } catch (const TaskCanceledException& error) {
                EXPECT_EQ(error.what(), c.text);
            }
            break;
        // Reached by the Faulted cases; the table has no pending one.
        default:
            try {
                task.Result();
                ADD_FAILURE() << "no throw";
            } catch (const std::out_of_range& error) {
                EXPECT_EQ(error.what(), c.text) << "the stored exception itself, with its type";
            }
        }
    }
}

// Awaiting a task that is already done does not suspend, so the first two entries exist as soon as
// body() returns. The pending source then stops it, and reading the result too early throws
// instead of blocking.
TEST_F(TaskTest, BodyStartsWhenCalledAndRunsSynchronouslyToItsFirstPendingAwait)
{
    TaskCompletionSource<int> source;
    auto body = [&]() -> Task<int> {
        trace_.push_back("start");
        int ready = co_await Value(1);
        trace_.push_back("after ready " + std::to_string(ready));
        int later = co_await source.GetTask();
        trace_.push_back("after source " + std::to_string(later));
        co_return ready + later;
    };
    Task<int> task = body();
    EXPECT_EQ(trace_, (std::vector<std::string>{"start", "after ready 1"}));
    EXPECT_EQ(task.Status(), TaskStatus::Pending);
    EXPECT_THROW(task.Result(), InvalidOperationException);

    source.TrySetResult(41);
    EXPECT_EQ(trace_.size(), 2u) << "completing a source never resumes its waiter inline";
    Pump();
    EXPECT_EQ(trace_.back(), "after source 41");
    EXPECT_EQ(task.Result(), 42);
}

TEST_F(TaskTest, ChainedAwaitsAllFinishInTheDrainThatDeliversTheInnermostCompletion)
{
    TaskCompletionSource<int> source;
    Task<int> inner = AwaitAndAdd(source.GetTask(), 1);
    // Passes a copy of the handle. Both handles refer to one task, which is why inner can still be
    // read at the end.
    Task<int> middle = AwaitAndAdd(inner, 10);
    Task<int> outer = AwaitAndAdd(middle, 100);
    Pump();
    EXPECT_FALSE(outer.IsDone());

    source.TrySetResult(1000);
    EXPECT_FALSE(inner.IsDone());
    // One drain carries the value through all three levels: 1000 becomes 1001, then 1011, then
    // 1111.
    Pump();
    EXPECT_EQ(inner.Result(), 1001);
    EXPECT_EQ(middle.Result(), 1011);
    EXPECT_EQ(outer.Result(), 1111);
}

TEST_F(TaskTest, AwaitedCancellationAndFaultPropagateToTheAwaiter)
{
    TaskCompletionSource<int> cancelled;
    TaskCompletionSource<int> faulted;
    auto catching = [&]() -> Task<std::string> {
        try {
            co_await cancelled.GetTask();
        } catch (const TaskCanceledException& error) {
            // Returning from inside the handler turns the cancellation into a normal result, so
            // the catcher ends Completed.
            co_return std::string("caught: ") + error.what();
        }
        co_return "not reached";
    };
    Task<std::string> catcher = catching();
    // A second waiter on the same cancelled task. Both are resumed, and an uncaught
    // TaskCanceledException makes this one Canceled, while other exceptions make a task Faulted.
    Task<int> passesCancel = AwaitAndAdd(cancelled.GetTask(), 1);
    Task<int> passesFault = AwaitAndAdd(faulted.GetTask(), 1);

    cancelled.TrySetCanceled("call owner expired. url=http://a");
    faulted.TrySetException(std::make_exception_ptr(std::invalid_argument("bad body")));
    Pump();

    EXPECT_EQ(catcher.Result(), "caught: call owner expired. url=http://a");
    EXPECT_EQ(passesCancel.Status(), TaskStatus::Canceled);
    EXPECT_THROW(passesCancel.Result(), TaskCanceledException);
    EXPECT_EQ(passesFault.Status(), TaskStatus::Faulted);
    EXPECT_THROW(passesFault.Result(), std::invalid_argument);
}

// The argument picks the ending: 0 returns, 1 throws a runtime error, 2 throws a cancellation. The
// handles are temporaries, so after Forget nothing in the test holds the three suspended frames.
TEST_F(TaskTest, ForgottenTaskLogsItsFaultOnceAndKeepsItselfAliveUntilItEnds)
{
    LogCapture capture;
    TaskCompletionSource<int> source;
    int live = 0;
    auto body = [&](int fail) -> Task<> {
        Local local(live);
        co_await source.GetTask();
        if (fail == 1) {
            throw std::runtime_error("forgotten broke");
        }
        if (fail == 2) {
            throw TaskCanceledException("owner gone");
        }
    };
    body(0).Forget();
    body(1).Forget();
    body(2).Forget();
    EXPECT_EQ(live, 3) << "forgotten tasks hold their own frames";

    source.TrySetResult(0);
    Pump();
    EXPECT_EQ(live, 0);
    EXPECT_EQ(capture.Messages(LogLevel::Error), (std::vector<std::string>{"std::runtime_error: forgotten broke"}))
        << "a fault is logged, a cancellation is not";

    // This task has failed before Forget is called, so its fault is logged right there, without a
    // drain.
    Throws(std::make_exception_ptr(std::runtime_error("already failed"))).Forget();
    EXPECT_EQ(capture.Count(LogLevel::Error, "already failed"), 1);
}

TEST_F(TaskTest, DroppingTheLastHandleFreesASuspendedFrameAndItsWaitIsForgotten)
{
    TaskCompletionSource<int> source;
    int live = 0;
    bool resumed = false;
    auto body = [&]() -> Task<> {
        Local local(live);
        co_await source.GetTask();
        resumed = true;
    };
    {
        // The only handle to a suspended task. Leaving the block destroys the frame, and with it
        // Local, which brings live back to 0.
        Task<> task = body();
        EXPECT_EQ(live, 1);
    }
    EXPECT_EQ(live, 0);
    // Completes the source after its waiter has gone; the drain must not touch the freed frame.
    source.TrySetResult(1);
    Pump();
    EXPECT_FALSE(resumed);
}

// Here the source completes before the task is dropped, so the resumption is already in the queue
// when the frame is freed. The queued entry has to notice that and do nothing.
TEST_F(TaskTest, ResumptionPostedBeforeTheWaiterWasDroppedDoesNothing)
{
    TaskCompletionSource<int> source;
    bool resumed = false;
    auto body = [&]() -> Task<> {
        co_await source.GetTask();
        resumed = true;
    };
    // The optional lets the test drop the handle at an exact point, between the post and the
    // drain.
    std::optional<Task<>> task(body());
    source.TrySetResult(1);  // posts the resumption
    task.reset();
    Pump();
    EXPECT_FALSE(resumed);
}

TEST_F(TaskTest, AbandonedCompletionSourceCancelsItsTask)
{
    std::optional<TaskCompletionSource<int>> source(std::in_place);
    Task<int> waiter = AwaitAndAdd(source->GetTask(), 1);
    // Copies share one source, so resetting the original does not abandon it. Moving the copy into
    // the block below makes that variable the last holder, and the closing brace gives the source
    // up.
    TaskCompletionSource<int> copy = *source;
    source.reset();
    Pump();
    EXPECT_FALSE(waiter.IsDone()) << "a copy still holds the source";
    {
        TaskCompletionSource<int> last = std::move(copy);
    }
    // The waiter, too, learns of the abandonment through the drain, where the cancellation passes
    // on to its own task.
    Pump();
    EXPECT_EQ(waiter.Status(), TaskStatus::Canceled);
    try {
        waiter.Result();
    } catch (const TaskCanceledException& error) {
        EXPECT_STREQ(error.what(), TaskCompletionSource<int>::kAbandonedMessage);
    }
}

// The first completion wins. Later attempts of each kind return false without throwing and leave
// the result at 1.
TEST_F(TaskTest, CompletionSourceCompletesOnce)
{
    TaskCompletionSource<int> source;
    EXPECT_TRUE(source.TrySetResult(1));
    EXPECT_FALSE(source.TrySetResult(2));
    EXPECT_FALSE(source.TrySetCanceled("late"));
    EXPECT_FALSE(source.TrySetException(std::make_exception_ptr(std::runtime_error("late"))));
    EXPECT_EQ(source.GetTask().Result(), 1);
}

TEST_F(TaskTest, MoveOnlyResultIsHandedOverByAwaitingATemporary)
{
    auto make = []() -> Task<std::unique_ptr<int>> { co_return std::make_unique<int>(5); };
    auto take = [&]() -> Task<int> {
        // The awaited task is a temporary, so its result can be moved out. A unique_ptr could not
        // be copied from a task that others might still read.
        std::unique_ptr<int> owned = co_await make();
        co_return *owned;
    };
    EXPECT_EQ(take().Result(), 5);
}

TEST_F(TaskTest, OperationAwaitedByATaskIsPolledOncePerDrain)
{
    FakeOperation operation;
    int polls = 0;
    // Holds pointers, so the poll count and the flag are shared with the test even if the awaited
    // object is copied or moved.
    struct CountingOperation {
        const FakeOperation* operation;
        int* polls;
        bool IsDone() const
        {
            ++*polls;
            return operation->IsDone();
        }
    };
    auto body = [&]() -> Task<> { co_await CountingOperation{&operation, &polls}; };
    Task<> task = body();
    EXPECT_EQ(polls, 1);
    Pump();
    Pump();
    // One poll at the await and one for each of the two drains. Setting done resumes nothing by
    // itself; the fourth poll, in the next drain, finds it.
    EXPECT_EQ(polls, 3);
    operation.done = true;
    EXPECT_FALSE(task.IsDone());
    Pump();
    EXPECT_TRUE(task.IsDone());
    EXPECT_EQ(polls, 4);
}

// Without a current context there is nowhere to queue the resumption. The call still returns
// normally, and the error is stored in the awaiting task.
TEST_F(TaskTest, AwaitingWithoutADispatchContextFaultsTheAwaiter)
{
    DispatchContext::SetCurrent(nullptr);
    TaskCompletionSource<int> source;
    Task<int> task = AwaitAndAdd(source.GetTask(), 1);
    EXPECT_EQ(task.Status(), TaskStatus::Faulted);
    EXPECT_THROW(task.Result(), std::logic_error);
}

TEST_F(TaskTest, SourceCompletedOnAnotherThreadResumesTheWaiterOnTheDrainingThread)
{
    TaskCompletionSource<int> source;
    std::thread::id resumedOn;
    auto body = [&]() -> Task<int> {
        int value = co_await source.GetTask();
        resumedOn = std::this_thread::get_id();
        co_return value;
    };
    Task<int> task = body();
    // The worker owns a copy of the source that shares its task with the waiter.
    std::thread worker([source]() mutable { source.TrySetResult(3); });
    // Joining first means the source has surely completed, so the unfinished task below shows that
    // it waits for the drain and not for the other thread.
    worker.join();
    EXPECT_FALSE(task.IsDone());
    Pump();
    EXPECT_EQ(task.Result(), 3);
    EXPECT_EQ(resumedOn, std::this_thread::get_id());
}

// Nothing is pumped here, because the scheduler's step itself looks at the awaited task. Value(2)
// is done at once and gives @0; the source completes between steps 1 and 2 and gives @2.
TEST_F(TaskTest, RoutineAwaitingATaskResumesInTheStepAfterItIsDone)
{
    LogCapture capture;
    TaskCompletionSource<int> source;
    TaskCompletionSource<int> cancelled;
    int frame = 0;
    auto routine = [&]() -> Routine {
        int ready = co_await Value(2);
        trace_.push_back("ready " + std::to_string(ready) + "@" + std::to_string(frame));
        int later = co_await source.GetTask();
        trace_.push_back("later " + std::to_string(later) + "@" + std::to_string(frame));
        co_await cancelled.GetTask();
        trace_.push_back("never");
    };
    scheduler_.Start(this, routine());
    frame = 1;
    scheduler_.Step();
    source.TrySetResult(5);
    frame = 2;
    scheduler_.Step();
    cancelled.TrySetCanceled("owner expired");
    frame = 3;
    // The cancellation is thrown into the routine, which does not catch it, so it ends and the
    // error is logged. A forgotten task would end silently in the same case.
    scheduler_.Step();
    EXPECT_EQ(trace_, (std::vector<std::string>{"ready 2@0", "later 5@2"}));
    EXPECT_EQ(scheduler_.RunningCount(), 0);
    EXPECT_EQ(capture.Count(LogLevel::Error, "TaskCanceledException: owner expired"), 1);
}

}  // namespace
}  // namespace Engine
