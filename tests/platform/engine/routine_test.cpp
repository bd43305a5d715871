/*
 * Checks how a scheduler drives coroutine routines: when a body runs, what each kind of wait does,
 * how nested routines hand control back, and how stopping, exceptions and misuse end a routine.
 * Tests build a coroutine lambda, hand the result to a scheduler with Start under an owner
 * address, advance it with Step and compare the recorded trace with the expected order and frame
 * numbers. Bodies that hold a Local also show that their frames are destroyed. The last test
 * leaves the fixture and runs a routine from a component inside a stepped player, next to a task
 * that waits on the same request.
 */
#include "platform/engine/routine.h"

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/core/exceptions.h"
#include "platform/core/log.h"
#include "platform/engine/component.h"
#include "platform/engine/frame_loop.h"
#include "platform/engine/scene_node.h"
#include "platform/engine/testing/test_player.h"
#include "platform/engine/time.h"

namespace Engine {
namespace {

// A manual frame driver: frame N is the N-th call of Run's step. Every test
// records what ran in which frame as "text@frame".
class RoutineTest : public ::testing::Test {
protected:
    // Advances the counter before stepping, so marks made during a step carry that step's number.
    // Anything that runs from Start before the first call is marked @0.
    void RunFrames(int count)
    {
        for (int i = 0; i < count; ++i) {
            ++frame_;
            scheduler_.Step();
        }
    }
    void Mark(const std::string& text) { trace_.push_back(text + "@" + std::to_string(frame_)); }

    // Counts live locals of routine bodies, to prove frames are freed.
    struct Local {
        // The parameter hides the member of the same name, but both refer to the same int, so the
        // caller's counter goes up. As a local of a coroutine body it lives in the coroutine
        // frame, so its destructor also runs when a suspended frame is destroyed.
        explicit Local(int& live) : live(live) { ++live; }
        ~Local() { --live; }
        int& live;
    };

    RoutineScheduler scheduler_;
    int frame_ = 0;
    std::vector<std::string> trace_;
    // Owners are told apart by address, not by value. Two separate members give two distinct
    // addresses although both hold 0.
    const int ownerA_ = 0;
    const int ownerB_ = 0;
};

// Smallest awaitable operation: a const IsDone() that the wait asks. The test flips done from
// outside.
struct FakeOperation {
    bool done = false;
    bool IsDone() const { return done; }
};

TEST_F(RoutineTest, BodyRunsOnlyWhenStartedAndThenSynchronouslyToItsFirstWait)
{
    // The lambda is kept in a named variable because a coroutine lambda's captures stay in the
    // closure object and are not copied into the coroutine frame. If the closure were a temporary,
    // the body would use a dead this after its first suspension.
    auto body = [this]() -> Routine {
        Mark("first");
        co_await NextFrame{};
        Mark("second");
        co_await NextFrame{};
        Mark("third");
    };
    Routine routine = body();
    // Moves the frame number to 1 with nothing started, so the prefix below is marked @1 although
    // it runs from Start and not from a step.
    RunFrames(1);
    EXPECT_TRUE(trace_.empty()) << "a routine is inert until started";

    RoutineHandle handle = scheduler_.Start(&ownerA_, std::move(routine));
    EXPECT_EQ(trace_, (std::vector<std::string>{"first@1"})) << "start runs the prefix before returning";
    EXPECT_TRUE(scheduler_.IsRunning(handle));

    // Frames 2 and 3 resume the two waits. Frame 4 finds the routine already ended and adds
    // nothing.
    RunFrames(3);
    EXPECT_EQ(trace_, (std::vector<std::string>{"first@1", "second@2", "third@3"}));
    EXPECT_FALSE(scheduler_.IsRunning(handle));
    EXPECT_EQ(scheduler_.RunningCount(), 0);
}

// Each level that ends lets its parent run on within the same step, but a wait the parent then
// begins costs a new frame. Step 1 ends innermost and middle goes on to its own NextFrame; step 2
// ends middle and outer goes on to its own; step 3 ends outer. The fourth step is idle.
TEST_F(RoutineTest, ThreeNestedLevelsStartAtOnceAndOuterResumesInTheStepTheInnerEnds)
{
    auto innermost = [this]() -> Routine {
        Mark("innermost begin");
        co_await NextFrame{};
        Mark("innermost end");
    };
    auto middle = [&, this]() -> Routine {
        Mark("middle begin");
        co_await innermost();
        Mark("middle after innermost");
        co_await NextFrame{};
        Mark("middle end");
    };
    auto outer = [&, this]() -> Routine {
        Mark("outer begin");
        co_await middle();
        Mark("outer after middle");
        co_await NextFrame{};
        Mark("outer end");
    };

    scheduler_.Start(&ownerA_, outer());
    EXPECT_EQ(trace_, (std::vector<std::string>{"outer begin@0", "middle begin@0", "innermost begin@0"}));
    RunFrames(4);
    EXPECT_EQ(trace_, (std::vector<std::string>{"outer begin@0", "middle begin@0", "innermost begin@0",
                                                "innermost end@1", "middle after innermost@1", "middle end@2",
                                                "outer after middle@2", "outer end@3"}));
    EXPECT_EQ(scheduler_.RunningCount(), 0);
}

// The inner routine ends without suspending, so awaiting it costs no frame and both marks are @0.
// The outer is still suspended when the test ends, and the fixture's scheduler frees it.
TEST_F(RoutineTest, NestedRoutineWithoutWaitsContinuesTheOuterAtOnce)
{
    auto inner = [this]() -> Routine {
        Mark("inner");
        co_return;
    };
    auto outer = [&, this]() -> Routine {
        co_await inner();
        Mark("outer");
        co_await NextFrame{};
    };
    scheduler_.Start(&ownerA_, outer());
    EXPECT_EQ(trace_, (std::vector<std::string>{"inner@0", "outer@0"}));
}

TEST_F(RoutineTest, OperationWaitContinuesAtOnceWhenDoneElseInTheFirstLaterFrameThatFindsItDone)
{
    FakeOperation finished{true};
    FakeOperation pending;
    auto body = [&, this]() -> Routine {
        co_await finished;
        Mark("after finished");
        // The flag is set after this wait has begun, so the wait has to look at this very object.
        // A copy taken here would stay false for good.
        co_await pending;
        Mark("after pending");
    };
    scheduler_.Start(&ownerA_, body());
    EXPECT_EQ(trace_, (std::vector<std::string>{"after finished@0"}));

    // The steps of frames 1 and 2 both find the operation unfinished, so the trace keeps its
    // single entry.
    RunFrames(2);
    EXPECT_EQ(trace_.size(), 1u);
    pending.done = true;  // e.g. completed late in frame 2
    RunFrames(1);
    EXPECT_EQ(trace_, (std::vector<std::string>{"after finished@0", "after pending@3"}));
}

// The count shows when the predicate is called: once inside Start makes 1, three closed frames
// make 4, and the frame that finds it open makes 5.
TEST_F(RoutineTest, PredicateIsAskedAtOnceAndThenOncePerFrame)
{
    int asked = 0;
    bool open = false;
    auto body = [&, this]() -> Routine {
        co_await WaitUntil([&] {
            ++asked;
            return open;
        });
        Mark("through");
        // A predicate that is true on the first call does not suspend, so this mark falls in frame
        // 4 together with the one before it.
        co_await WaitUntil([&] { return true; });
        Mark("no wait for a true predicate");
    };
    scheduler_.Start(&ownerA_, body());
    EXPECT_EQ(asked, 1);
    RunFrames(3);
    EXPECT_EQ(asked, 4);
    EXPECT_TRUE(trace_.empty());
    open = true;
    RunFrames(1);
    EXPECT_EQ(asked, 5);
    EXPECT_EQ(trace_, (std::vector<std::string>{"through@4", "no wait for a true predicate@4"}));
}

// Runs the same three coroutine frames through five ways of ending them. The outer and inner
// routines belong to owner A and the third to owner B, so live is 3 before the stop. Afterwards it
// is 1 when only owner A's routine ended, and 0 for Clear.
TEST_F(RoutineTest, StoppingFreesEveryFrameOfTheRoutineAndItsNestedRoutines)
{
    enum class How { StopAllOfOwner, StopHandle, OwnerTestFails, Clear, SchedulerDestroyed };
    for (How how : {How::StopAllOfOwner, How::StopHandle, How::OwnerTestFails, How::Clear, How::SchedulerDestroyed}) {
        SCOPED_TRACE(static_cast<int>(how));
        int live = 0;
        bool ownerAlive = true;
        bool resumedAfterStop = false;
        auto inner = [&]() -> Routine {
            Local local(live);
            while (true) {
                co_await NextFrame{};
                // The first step resumes this with ownerAlive true and stores false. Only the
                // OwnerTestFails case clears ownerAlive, so a true value would mean the body ran
                // on although its owner test had failed.
                resumedAfterStop = !ownerAlive;
            }
        };
        auto outer = [&]() -> Routine {
            Local local(live);
            co_await inner();
        };
        auto other = [&]() -> Routine {
            Local local(live);
            // Never becomes true, so this routine stays suspended until it is stopped or its
            // scheduler goes away.
            co_await WaitUntil([] { return false; });
        };
        {
            // The inner block lets the scheduler's destruction be one of the cases. The counters
            // and closures are declared outside it because the frames refer to them and must be
            // destroyed first.
            RoutineScheduler scheduler;
            // The third argument is the owner test. It captures ownerAlive by reference, so
            // clearing the flag ends the routine at the next Step without any call to stop it.
            RoutineHandle handle = scheduler.Start(&ownerA_, outer(), [&] { return ownerAlive; });
            scheduler.Start(&ownerB_, other());
            scheduler.Step();
            ASSERT_EQ(live, 3);
            switch (how) {
            case How::StopAllOfOwner: scheduler.StopAll(&ownerA_); break;
            case How::StopHandle: EXPECT_TRUE(scheduler.Stop(handle)); break;
            case How::OwnerTestFails:
                ownerAlive = false;
                scheduler.Step();
                break;
            case How::Clear: scheduler.Clear(); break;
            // Nothing to do here: leaving the block destroys the scheduler, and the check after
            // the block covers the result.
            case How::SchedulerDestroyed: break;
            }
            if (how != How::SchedulerDestroyed) {
                EXPECT_EQ(live, how == How::Clear ? 0 : 1) << "only the other owner's routine is left";
                EXPECT_FALSE(scheduler.IsRunning(handle));
                EXPECT_EQ(scheduler.RunningCount(&ownerA_), 0);
                EXPECT_FALSE(scheduler.Stop(handle)) << "a stopped routine cannot be stopped again";
                scheduler.Step();
                EXPECT_FALSE(resumedAfterStop);
            }
        }
        // In the cases that left owner B's routine running, the scheduler's destructor has freed
        // it by now.
        EXPECT_EQ(live, 0);
    }
}

// The failing routine was started first and throws first in step 1, yet the steady one, with the
// same owner, still gets its turn in that step. Counting errors both with and without the text
// shows that the one logged error is this one.
TEST_F(RoutineTest, ExceptionEndsOnlyThatRoutineAndIsLoggedOnce)
{
    LogCapture capture;
    int live = 0;
    auto failing = [&, this]() -> Routine {
        Local local(live);
        co_await NextFrame{};
        Mark("failing throws");
        throw std::runtime_error("routine broke");
    };
    auto steady = [this]() -> Routine {
        for (int i = 0; i < 3; ++i) {
            co_await NextFrame{};
            Mark("steady");
        }
    };
    RoutineHandle failingHandle = scheduler_.Start(&ownerA_, failing());
    scheduler_.Start(&ownerA_, steady());
    RunFrames(3);

    EXPECT_EQ(trace_, (std::vector<std::string>{"failing throws@1", "steady@1", "steady@2", "steady@3"}));
    EXPECT_FALSE(scheduler_.IsRunning(failingHandle));
    EXPECT_EQ(live, 0);
    EXPECT_EQ(capture.Count(LogLevel::Error), 1);
    EXPECT_EQ(capture.Count(LogLevel::Error, "std::runtime_error: routine broke"), 1);
}

// The inner exception comes out of the outer's co_await in frame 1, the step in which the inner
// throws. Caught there, the outer carries on as usual; uncaught, it ends the outer too.
TEST_F(RoutineTest, NestedExceptionReachesTheOuterRoutineWhichMayCatchIt)
{
    LogCapture capture;
    auto inner = []() -> Routine {
        co_await NextFrame{};
        throw std::logic_error("inner broke");
    };
    auto catching = [&, this]() -> Routine {
        try {
            co_await inner();
        } catch (const std::logic_error& error) {
            Mark(std::string("caught ") + error.what());
        }
        // Placed after the handler because C++ does not allow co_await inside a catch block.
        co_await NextFrame{};
        Mark("goes on");
    };
    auto notCatching = [&, this]() -> Routine {
        co_await inner();
        Mark("never");
    };
    scheduler_.Start(&ownerA_, catching());
    scheduler_.Start(&ownerA_, notCatching());
    RunFrames(2);
    EXPECT_EQ(trace_, (std::vector<std::string>{"caught inner broke@1", "goes on@2"}));
    EXPECT_EQ(capture.Count(LogLevel::Error), 1) << "only the uncaught one is logged, once, by the outermost routine";
}

TEST_F(RoutineTest, ExceptionInPrefixOrInAWaitPollEndsTheRoutineAndIsLogged)
{
    LogCapture capture;
    auto prefix = []() -> Routine {
        throw std::runtime_error("at once");
        // Never reached, but it makes the lambda a coroutine. Without it the call prefix() itself
        // would throw, before Start could receive a routine.
        co_return;
    };
    auto poll = []() -> Routine {
        // The first call happens inside Start, makes calls 1 and returns false, so the routine
        // suspends. The second comes from the step, makes it 2 and throws from the poll rather
        // than from the body.
        co_await WaitUntil([calls = 0]() mutable {
            if (++calls > 1) {
                throw std::runtime_error("poll broke");
            }
            return false;
        });
    };
    RoutineHandle prefixHandle = scheduler_.Start(&ownerA_, prefix());
    RoutineHandle pollHandle = scheduler_.Start(&ownerA_, poll());
    // Start returns a handle even when the routine has already ended in its prefix; the handle
    // simply answers that nothing is running.
    EXPECT_FALSE(scheduler_.IsRunning(prefixHandle));
    EXPECT_TRUE(scheduler_.IsRunning(pollHandle));
    RunFrames(1);
    EXPECT_FALSE(scheduler_.IsRunning(pollHandle));
    EXPECT_EQ(capture.Messages(LogLevel::Error),
              (std::vector<std::string>{"std::runtime_error: at once", "std::runtime_error: poll broke"}));
}

// The child is started in the middle of step 1 and its prefix interrupts the parent, but that same
// step does not resume it. In frame 2 the parent comes first because it was started first.
TEST_F(RoutineTest, RoutineStartedFromARunningRoutineRunsItsPrefixNowAndResumesFromTheNextStep)
{
    // The name is taken by value so that it is stored in the coroutine frame. A reference to the
    // temporary argument would dangle once the routine suspends.
    auto child = [this](std::string name) -> Routine {
        Mark(name + " prefix");
        co_await NextFrame{};
        Mark(name + " resumed");
    };
    auto parent = [&, this]() -> Routine {
        co_await NextFrame{};
        scheduler_.Start(&ownerB_, child("child"));
        Mark("parent after start");
        co_await NextFrame{};
        Mark("parent resumed");
    };
    scheduler_.Start(&ownerA_, parent());
    RunFrames(3);
    EXPECT_EQ(trace_, (std::vector<std::string>{"child prefix@1", "parent after start@1", "parent resumed@2",
                                                "child resumed@2"}));
}

// The owners alternate B, A, B to show that routines are not grouped by owner when they resume.
TEST_F(RoutineTest, RoutinesResumeInStartOrder)
{
    auto named = [this](std::string name) -> Routine {
        co_await NextFrame{};
        Mark(name);
    };
    scheduler_.Start(&ownerB_, named("first"));
    scheduler_.Start(&ownerA_, named("second"));
    scheduler_.Start(&ownerB_, named("third"));
    RunFrames(1);
    EXPECT_EQ(trace_, (std::vector<std::string>{"first@1", "second@1", "third@1"}));
}

// StopAll cannot cut off the body that is calling it, so "after stop" is still recorded. The
// sibling comes later in the same step and is already stopped by then, so it does not resume even
// once.
TEST_F(RoutineTest, RoutineThatStopsItsOwnerRunsOnToItsNextWaitAndIsFreedThere)
{
    int live = 0;
    auto body = [&, this]() -> Routine {
        Local local(live);
        co_await NextFrame{};
        scheduler_.StopAll(&ownerA_);
        Mark("after stop");
        co_await NextFrame{};
        Mark("never");
    };
    auto sibling = [this]() -> Routine {
        co_await NextFrame{};
        Mark("sibling never");
    };
    scheduler_.Start(&ownerA_, body());
    scheduler_.Start(&ownerA_, sibling());
    RunFrames(2);
    EXPECT_EQ(trace_, (std::vector<std::string>{"after stop@1"}));
    EXPECT_EQ(live, 0);
    EXPECT_EQ(scheduler_.RunningCount(), 0);
}

TEST_F(RoutineTest, WithAFrameSourceAWaitBegunInAFrameNeverEndsInThatFrame)
{
    int64_t frameCount = 1;
    // With a frame source the scheduler reads the frame number from here instead of treating each
    // Step as a new frame. The Step in frame 1 therefore leaves a wait begun in frame 1 alone.
    scheduler_.SetFrameSource([&] { return frameCount; });
    auto body = [this]() -> Routine {
        co_await NextFrame{};
        Mark("resumed");
    };
    // Started during frame 1's per-frame pass, before its routine step.
    scheduler_.Start(&ownerA_, body());
    scheduler_.Step();
    EXPECT_TRUE(trace_.empty());
    frameCount = 2;
    // Set by hand because RunFrames is not used here; it only feeds the label that Mark writes.
    frame_ = 2;
    scheduler_.Step();
    scheduler_.Step();  // a second step in the same frame resumes nothing
    EXPECT_EQ(trace_, (std::vector<std::string>{"resumed@2"}));
}

TEST_F(RoutineTest, MisuseIsRefusedWithAClearError)
{
    auto body = []() -> Routine { co_await NextFrame{}; };
    Routine routine = body();
    // Leaves the first variable empty, so Start has nothing to run and throws to its caller at
    // once. The routine now held by moved is still unstarted and is used below.
    Routine moved = std::move(routine);
    EXPECT_THROW(scheduler_.Start(&ownerA_, std::move(routine)), InvalidOperationException);

    LogCapture capture;
    auto reentrant = [this]() -> Routine {
        co_await NextFrame{};
        // The refusal arises inside a routine body, so it ends that routine and reaches the log
        // instead of coming out of RunFrames.
        scheduler_.Step();
    };
    scheduler_.Start(&ownerA_, std::move(moved));
    scheduler_.Start(&ownerA_, reentrant());
    RunFrames(1);
    EXPECT_EQ(capture.Count(LogLevel::Error, "Step called from inside a step"), 1);

    auto awaitTwice = [this]() -> Routine {
        auto inner = []() -> Routine { co_return; };
        Routine once = inner();
        co_await once;
        // The first await already ran the routine to its end. The second is refused with an error
        // that ends this body before its mark, all within Start.
        co_await once;
        Mark("never");
    };
    scheduler_.Start(&ownerA_, awaitTwice());
    EXPECT_EQ(capture.Count(LogLevel::Error, "the routine was already started"), 1);
    EXPECT_TRUE(trace_.empty());
}

// Starts the routine it is given in OnStart, like the launcher's components.
class RoutineHost : public Component {
    ENGINE_TYPE(RoutineHost, "EngineTests.RoutineHost", Component)

public:
    // Must be set between AddComponent and the first frame, since OnStart calls it and an empty
    // std::function throws. The host also keeps the closure, and so the captures the routine uses,
    // alive.
    std::function<Routine()> routineAtStart;

protected:
    void OnStart() override { StartRoutine(routineAtStart()); }
};

// Frame 2 fixes the order. The routine step comes first and begins waiting on the request, then
// the dispatch drain passes, then the ManagerUpdate hook completes the request. Both waiters
// therefore see the result in frame 3, the routine before the task.
TEST(RoutineFrameLoopTest, RoutineAndTaskWaitingOnARequestThatCompletesInTheManagerUpdate)
{
    TestPlayer player;
    std::vector<std::string> trace;
    auto mark = [&](const std::string& text) { trace.push_back(text + "@" + std::to_string(Time::FrameCount())); };
    int live = 0;
    struct Local {
        explicit Local(int& live) : live(live) { ++live; }
        ~Local() { --live; }
        int& live;
    };
    TaskCompletionSource<int> request;
    FrameLoop::AddFrameHook(FramePhase::ManagerUpdate, [&] {
        if (Time::FrameCount() == 2) {
            request.TrySetResult(7);
        }
    });
    auto awaitInTask = [&]() -> Task<> {
        int value = co_await request.GetTask();
        mark("task got " + std::to_string(value));
    };
    // The task body starts at this call, so it is already waiting before frame 1. Forget lets it
    // live on without a handle.
    awaitInTask().Forget();

    Ref<RoutineHost> host = SceneNode::Create("host")->AddComponent<RoutineHost>();
    host->routineAtStart = [&]() -> Routine {
        Local local(live);
        mark("routine begin");
        co_await NextFrame{};
        mark("routine next frame");
        int value = co_await request.GetTask();
        mark("routine got " + std::to_string(value));
        // Keeps the routine suspended, so its Local is still counted when the component is
        // destroyed.
        co_await WaitUntil([] { return false; });
    };

    player.StepFrames(3);
    EXPECT_EQ(trace, (std::vector<std::string>{"routine begin@1", "routine next frame@2", "routine got 7@3",
                                               "task got 7@3"}))
        << "a wait begun in a frame ends in a later one; the routine step runs before the dispatch drain";
    EXPECT_EQ(live, 1);

    Destroy(host);
    player.StepFrame();
    EXPECT_EQ(live, 0) << "destroying the component frees its routine's frames";
    EXPECT_EQ(RoutineScheduler::Main().RunningCount(), 0);
}

}  // namespace
}  // namespace Engine
