/*
 * Drives the timers through simulated frames and checks when, how often and in which order their
 * callbacks run. Static GameTimer calls register a timer with a shared runner, which is made on
 * the first valid request and works through due timers in the late pass of a frame. StepFrame
 * moves the clock, so tests create timers either between frames or, through InNextUpdate, inside a
 * frame ahead of that pass; the two differ in the frame or time a delay counts from.
 */
#include "common/game_timer.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <stdexcept>

#include "platform/core/log.h"
#include "platform/engine/testing/test_player.h"
#include "platform/engine/time.h"

namespace TimerTests {

using Common::GameTimer;
using Runner = Common::GameTimer::TimerRunner;

// Runs a given action in its per-frame step, i.e. inside a frame before the late pass.
class DuringUpdate final : public Engine::Component {
    ENGINE_TYPE(DuringUpdate, "TimerTests.DuringUpdate", Engine::Component)

public:
    std::function<void()> action;

protected:
    void OnUpdate() override
    {
        // The member is emptied before the call, so an action runs in one frame only and may set a
        // new one while it runs.
        if (action) std::exchange(action, nullptr)();
    }
};

class GameTimerTest : public ::testing::Test {
protected:
    GameTimerTest() { Engine::Log::SetConsoleEnabled(false); }
    ~GameTimerTest() override { Engine::Log::SetConsoleEnabled(true); }

    // Game time at each call of the recorded callback.
    std::function<void()> RecordTime()
    {
        return [this] { runTimes.push_back(Engine::Time::GameTime()); };
    }
    std::function<void()> RecordFrame()
    {
        return [this] { runFrames.push_back(Engine::Time::FrameCount()); };
    }
    // The runner exists and has had its first frame, as in a running game.
    void StartRunner()
    {
        Runner::Instance();
        // A zero-length step gives the runner its first frame without moving game time.
        player.StepFrame(0.0f);
    }
    void InNextUpdate(std::function<void()> action)
    {
        if (!updater) updater = Engine::SceneNode::Create("updater")->AddComponent<DuringUpdate>();
        updater->action = std::move(action);
    }

    Engine::TestPlayer player;
    Engine::Ref<DuringUpdate> updater;
    std::vector<float> runTimes;
    std::vector<int32_t> runFrames;
};

TEST_F(GameTimerTest, HandlesCountFromOneWhateverTheTimerKind)
{
    EXPECT_EQ(GameTimer::Delay(1.0f, [] {}).Id(), 1);
    EXPECT_EQ(GameTimer::DelayFrames(1, [] {}).Id(), 2);
    EXPECT_EQ(GameTimer::Repeat(0.0f, 1.0f, [] {}).Id(), 3);
    EXPECT_EQ(GameTimer::RepeatFrames(0, 1, [] {}).Id(), 4);
}

TEST_F(GameTimerTest, InvalidRequestsAreRejectedWithTheirMessages)
{
    struct Case {
        std::function<GameTimer::TimerHandle()> request;
        const char* message;
    };
    const Case cases[] = {
        {[] { return GameTimer::Delay(-1.0f, [] {}); }, "Invalid Delay or null Action delay: -1, action: Action"},
        {[] { return GameTimer::Delay(0.5f, nullptr); }, "Invalid Delay or null Action delay: 0.5, action: "},
        {[] { return GameTimer::DelayFrames(-2, [] {}); },
         "Invalid Delay frames or null Action delay: -2, action: Action"},
        {[] { return GameTimer::Repeat(1.0f, 0.0f, [] {}); },
         "Invalid Repeat delay: 1, repeatRate: 0, action: Action"},
        {[] { return GameTimer::Repeat(1.0f, 2.5f, nullptr); }, "Invalid Repeat delay: 1, repeatRate: 2.5, action: "},
        {[] { return GameTimer::RepeatFrames(0, 0, [] {}); },
         "Invalid Repeat delay frames: 0, repeatRate: 0, action: Action"},
    };
    for (const Case& c : cases) {
        Engine::LogCapture capture;
        EXPECT_EQ(c.request(), GameTimer::NullTimerHandle) << c.message;
        EXPECT_EQ(capture.Messages(Engine::LogLevel::Error), std::vector<std::string>{c.message});
    }
    EXPECT_EQ(GameTimer::NullTimerHandle.Id(), -1);
    // Validation comes before the runner is needed, so the refusals leave none behind.
    EXPECT_FALSE(Runner::HasManagedInstance());
}

TEST_F(GameTimerTest, DelayZeroBeforeTheLatePassRunsInThatPass)
{
    StartRunner();
    int runs = 0;
    // Created in the update step of the stepped frame, the timer is already due when that frame's
    // late pass comes.
    InNextUpdate([&] { GameTimer::Delay(0.0f, [&] { ++runs; }); });
    player.StepFrame();
    EXPECT_EQ(runs, 1);
}

TEST_F(GameTimerTest, TimersCreatedInsideACallbackRunFromTheNextPass)
{
    std::vector<std::string> order;
    GameTimer::Delay(0.0f, [&] {
        order.push_back("outer@" + std::to_string(Engine::Time::FrameCount()));
        GameTimer::Delay(0.0f, [&] { order.push_back("seconds@" + std::to_string(Engine::Time::FrameCount())); });
        GameTimer::DelayFrames(0, [&] { order.push_back("frames@" + std::to_string(Engine::Time::FrameCount())); });
    });
    // The outer timer runs in frame 1. The two it makes are due at once but wait for the pass of
    // frame 2, so a callback that re-creates itself with zero delay cannot loop within one pass.
    // Frame 3 adds nothing.
    player.StepFrames(3);
    EXPECT_EQ(order, (std::vector<std::string>{"outer@1", "seconds@2", "frames@2"}));
}

TEST_F(GameTimerTest, DelayFramesCountsFromTheCurrentFrame)
{
    // After 99 frames the next update is in frame 100, where the delay of 3 is counted from: 100 +
    // 3 = 103. The steps go on to 105 to show a single run.
    player.StepFrames(99);
    InNextUpdate([&] { GameTimer::DelayFrames(3, RecordFrame()); });
    player.StepFrames(6);  // frames 100..105
    EXPECT_EQ(runFrames, std::vector<int32_t>{103});
}

TEST_F(GameTimerTest, RepeatCountsRunsAndEnds)
{
    struct Case {
        int32_t repeatTimes;
        std::vector<float> expected;
    };
    // Seconds after the frame that created the timer; frames of 0.5 s.
    const Case cases[] = {
        {3, {0.0f, 1.0f, 2.0f}},
        {0, {0.0f}},
        {-1, {0.0f, 1.0f, 2.0f, 3.0f, 4.0f}},
    };
    for (const Case& c : cases) {
        // A fresh runner for each case, so timers of the case before cannot add to runTimes.
        Runner::ClearStatic();
        StartRunner();
        runTimes.clear();
        float start = 0.0f;
        InNextUpdate([&] {
            start = Engine::Time::GameTime();
            GameTimer::Repeat(0.0f, 1.0f, RecordTime(), c.repeatTimes);
        });
        // The first of the nine steps creates the timer, so offsets run from 0 to 4.0 s. A count
        // of 0 still gives one run, and -1 repeats without an end, five times in this span.
        // Multiples of 0.5 are exact floats, so plain equality holds.
        player.StepFrames(9, 0.5f);
        std::vector<float> relative;
        for (float t : runTimes) relative.push_back(t - start);
        EXPECT_EQ(relative, c.expected) << "repeatTimes " << c.repeatTimes;
    }
}

TEST_F(GameTimerTest, StalledRepeaterSkipsMissedRunsAndPunctualOneKeepsCadence)
{
    StartRunner();
    const float start = Engine::Time::GameTime();
    GameTimer::Repeat(1.0f, 1.0f, RecordTime());
    player.StepFrame(1.2f);  // late by 0.2 s: next stays at start + 2
    player.StepFrame(0.8f);
    // Due at 3.0 but seen at 5.5: the usual next time, 4.0, is already past, so it becomes 5.5 + 1
    // = 6.5. On the old one-second grid a run would come at 6.4, in the step after this one.
    player.StepFrame(3.5f);  // stall: runs once, next one period after now
    player.StepFrame(0.9f);
    player.StepFrame(0.1f);
    std::vector<float> relative;
    for (float t : runTimes) relative.push_back(t - start);
    EXPECT_EQ(relative, (std::vector<float>{1.2f, 2.0f, 5.5f, 6.5f}));
}

TEST_F(GameTimerTest, UnscaledTimersIgnoreTheTimeScale)
{
    // Game time stands still from here, while unscaled time reaches 1.5 s over three steps and
    // passes the 1 s delay.
    Engine::Time::TimeScale(0.0f);
    int scaled = 0;
    int unscaled = 0;
    GameTimer::Delay(1.0f, [&] { ++scaled; });
    GameTimer::Delay(1.0f, [&] { ++unscaled; }, true);
    player.StepFrames(3, 0.5f);
    EXPECT_EQ(scaled, 0);
    EXPECT_EQ(unscaled, 1);
}

TEST_F(GameTimerTest, StopRemovesATimerAndNeverCreatesTheRunner)
{
    GameTimer::Stop(GameTimer::TimerHandle(1));
    GameTimer::Stop(GameTimer::NullTimerHandle);
    EXPECT_FALSE(Runner::HasManagedInstance());

    int runs = 0;
    GameTimer::TimerHandle handle = GameTimer::RepeatFrames(0, 1, [&] { ++runs; });
    player.StepFrames(2);
    GameTimer::Stop(handle);
    GameTimer::Stop(handle);
    player.StepFrames(2);
    EXPECT_EQ(runs, 2);
}

TEST_F(GameTimerTest, CallbackStoppingItselfOrThrowingKeepsTheSchedule)
{
    GameTimer::TimerHandle self = GameTimer::NullTimerHandle;
    int selfRuns = 0;
    // The callback holds self by reference, and the handle is assigned before the first step, so
    // the run sees the real one.
    self = GameTimer::RepeatFrames(0, 1, [&] {
        ++selfRuns;
        GameTimer::Stop(self);
    });
    int throwingRuns = 0;
    GameTimer::RepeatFrames(0, 1, [&] {
        ++throwingRuns;
        throw std::runtime_error("timer failed");
    });
    Engine::LogCapture capture;
    player.StepFrames(4);
    EXPECT_EQ(selfRuns, 1);
    // Neither the removal of the other timer during the pass nor its own exception costs this one
    // a run; each exception is caught and logged in its frame.
    EXPECT_EQ(throwingRuns, 4);
    EXPECT_EQ(capture.Count(Engine::LogLevel::Error, "std::runtime_error: timer failed"), 4);
}

TEST_F(GameTimerTest, ClearStaticInsideACallbackEndsTheRunnerSafely)
{
    std::vector<int> order;
    GameTimer::DelayFrames(0, [&] {
        order.push_back(1);
        Runner::ClearStatic();
    });
    GameTimer::DelayFrames(0, [&] { order.push_back(2); });
    player.StepFrames(2);
    // The second callback was due in the same pass and still runs after the first has cleared the
    // runner.
    EXPECT_EQ(order, (std::vector<int>{1, 2}));
    EXPECT_FALSE(Runner::HasManagedInstance());
    // A new runner starts its ids at 1 again.
    EXPECT_EQ(GameTimer::Delay(1.0f, [] {}).Id(), 1);
}

TEST_F(GameTimerTest, DestroyedRunnerIsStillReturnedUntilCleared)
{
    GameTimer::Delay(100.0f, [] {});
    Engine::Ref<Runner> runner = Runner::Instance();
    Engine::DestroyImmediate(runner->Node());
    // Destroying the node does not reset the stored instance; ClearStatic does that.
    EXPECT_EQ(Runner::Instance().Get(), runner.Get());
    EXPECT_EQ(GameTimer::Delay(1.0f, [] {}).Id(), 2);  // stored on the destroyed runner
    Runner::ClearStatic();
    EXPECT_FALSE(Runner::HasManagedInstance());
}

TEST_F(GameTimerTest, HugeFrameDelaySaturatesInsteadOfFiringEarly)
{
    int runs = 0;
    GameTimer::DelayFrames(std::numeric_limits<int32_t>::max(), [&] { ++runs; });
    GameTimer::RepeatFrames(0, std::numeric_limits<int32_t>::max(), [&] { ++runs; });
    player.StepFrames(3);
    // The one run is the repeater's first. A sum of frame count and delay that wrapped round would
    // be negative, hence already due, and would add more.
    EXPECT_EQ(runs, 1);
}

}  // namespace TimerTests
