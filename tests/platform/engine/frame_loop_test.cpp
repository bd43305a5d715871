// The frame loop: extension hooks, time, quitting, posted work and the
// guards against misuse.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <thread>

#include "platform/core/exceptions.h"
#include "platform/engine/application.h"
#include "platform/engine/frame_loop.h"
#include "platform/engine/time.h"
#include "recorder.h"

namespace EngineTests {
namespace {

using Engine::FrameLoop;
using Engine::FramePhase;
using Engine::Ref;
using Engine::SceneNode;
using Engine::Time;
using testing::ElementsAre;

using FrameLoopTest = EngineTest;

// Steps the static FrameLoop through the fixture's player and reads the effect from captured
// state: local vectors, the Time values and the recorded log lines. Hooks, posted work and
// component callbacks all run synchronously inside a frame, so the expectations can follow the
// step directly. The fixture's clock is moved by hand, which makes the expected times exact sums.
// The last test swaps in a real clock to show that stepping by a given time depends on the manual
// one.
TEST_F(FrameLoopTest, HooksRunInOrderAndChangesTakeEffectFromTheNextRun)
{
    std::vector<std::string> calls;
    Engine::FrameHookToken late{};
    Engine::FrameHookToken doomed{};
    FrameLoop::AddFrameHook(FramePhase::LayoutRebuild, [&] { calls.push_back("layout 1"); });
    // Changes the hook set while hooks are running. The added hook waits for the next frame, so
    // "late graphic" is missing from the first list, while the removed one gets no call even in
    // the current frame.
    FrameLoop::AddFrameHook(FramePhase::ManagerUpdate, [&] {
        calls.push_back("manager");
        // A default token has id 0, so this registers the late hook once; without the guard the
        // second frame would add another.
        if (late.id == 0) {
            late = FrameLoop::AddFrameHook(FramePhase::GraphicRebuild, [&] { calls.push_back("late graphic"); });
        }
        // Captured by reference, so it sees the token assigned further down. The second frame
        // removes the same token again, which does no harm.
        FrameLoop::RemoveFrameHook(doomed);
    });
    FrameLoop::AddFrameHook(FramePhase::LayoutRebuild, [&] { calls.push_back("layout 2"); });
    doomed = FrameLoop::AddFrameHook(FramePhase::WillRender, [&] { calls.push_back("doomed"); });
    // Throws in both frames. The layout hooks are still called, so one failing hook does not end
    // the frame, and the error is logged twice.
    FrameLoop::AddFrameHook(FramePhase::PreWillRender, [] { throw std::runtime_error("hook failed"); });

    player.StepFrame();
    EXPECT_THAT(calls, ElementsAre("manager", "layout 1", "layout 2"));
    calls.clear();
    player.StepFrame();
    EXPECT_THAT(calls, ElementsAre("manager", "layout 1", "layout 2", "late graphic"));
    EXPECT_TRUE(FrameLoop::RemoveFrameHook(late));
    EXPECT_FALSE(FrameLoop::RemoveFrameHook(late));
    // An empty token matches no hook and gives false instead of an error.
    EXPECT_FALSE(FrameLoop::RemoveFrameHook({}));
    EXPECT_EQ(logs.Count(Engine::LogLevel::Error, "std::runtime_error: hook failed"), 2);
}

TEST_F(FrameLoopTest, GameTimeIsConstantWithinAFrameAndFollowsTheScale)
{
    Ref<Recorder> probe = Recorder::AddTo(SceneNode::Create("probe"), "probe");
    std::vector<float> seen;
    // The first read gives 1 + 0.5 = 1.5. The clock then jumps 5 s, yet the late update still
    // reads 1.5, because game time is fixed for the whole frame.
    probe->actions["OnUpdate"] = [&](Recorder&) {
        seen.push_back(Time::GameTime());
        player.Clock().Advance(5.0);  // real time moves inside the frame
    };
    probe->actions["OnLateUpdate"] = [&](Recorder&) { seen.push_back(Time::GameTime()); };
    EXPECT_FLOAT_EQ(Time::GameTime(), 1.0f);  // a manual clock starts at 1 s
    EXPECT_EQ(Time::FrameCount(), 0);

    player.StepFrame(0.5f);
    EXPECT_THAT(seen, ElementsAre(1.5f, 1.5f));
    EXPECT_FLOAT_EQ(Time::DeltaTime(), 0.5f);
    // Real time reads the clock as it stands: 1 + 0.5 + 5 = 6.5, although the frame's delta was
    // 0.5.
    EXPECT_FLOAT_EQ(Time::RealTimeSinceStartup(), 6.5f);
    EXPECT_EQ(Time::FrameCount(), 1);
    // Without this, every later step would move the clock another 5 s and spoil the table below.
    probe->actions.clear();

    struct Step {
        float scale;
        float seconds;
        float gameTime;
        float delta;
        float unscaledDelta;
    };
    // The first step also carries the 5 s the clock moved during frame 1.
    const Step steps[] = {
        {0.0f, 1.0f, 1.5f, 0.0f, 6.0f},
        {0.5f, 1.0f, 2.0f, 0.5f, 1.0f},
        {2.0f, 0.25f, 2.5f, 0.5f, 0.25f},
    };
    // Game time carries over from row to row. Scale 0 holds it at 1.5 while 6 s pass unscaled;
    // then 1 s at 0.5 adds 0.5 to give 2.0; then 0.25 s at 2 adds 0.5 to give 2.5.
    for (const Step& step : steps) {
        SCOPED_TRACE(step.scale);
        Time::TimeScale(step.scale);
        player.StepFrame(step.seconds);
        EXPECT_FLOAT_EQ(Time::GameTime(), step.gameTime);
        EXPECT_FLOAT_EQ(Time::DeltaTime(), step.delta);
        EXPECT_FLOAT_EQ(Time::UnscaledDeltaTime(), step.unscaledDelta);
    }
    EXPECT_FLOAT_EQ(Time::UnscaledTime(), 1.0f + 0.5f + 5.0f + 1.0f + 1.0f + 0.25f);
    // A negative scale is stored as 0, so game time cannot run backwards.
    Time::TimeScale(-1.0f);
    EXPECT_EQ(Time::TimeScale(), 0.0f);
}

TEST_F(FrameLoopTest, RunUntilQuitStopsOnQuitOrAtTheCapAndPacesTheClock)
{
    Ref<Recorder> quitter = Recorder::AddTo(SceneNode::Create("quitter"), "quitter");
    int updates = 0;
    quitter->actions["OnUpdate"] = [&](Recorder&) {
        // Quit does not cut the count short: the third frame is the one that asks to stop, and it
        // is still counted.
        if (++updates == 3) Engine::Application::Quit();
    };
    // Ten frames per second makes 0.1 s per frame. Three frames have two gaps between them, hence
    // the 0.2 s expected below.
    Engine::Application::TargetFrameRate(10);
    const double start = player.Clock().Now();

    EXPECT_EQ(FrameLoop::RunUntilQuit(), 0);
    EXPECT_EQ(updates, 3);
    EXPECT_EQ(Time::FrameCount(), 3);
    EXPECT_NEAR(player.Clock().Now() - start, 0.2, 1e-9);  // paced between frames, not after the last
    EXPECT_FALSE(Engine::Application::IsPlaying());
}

// Nothing here calls Quit, so the cap is what ends the loop, after exactly five frames and with
// the same result 0.
TEST_F(FrameLoopTest, RunUntilQuitHonoursTheFrameCap)
{
    Engine::Application::TargetFrameRate(0);
    EXPECT_EQ(FrameLoop::RunUntilQuit(5), 0);
    EXPECT_EQ(Time::FrameCount(), 5);
}

TEST_F(FrameLoopTest, WorkPostedFromAnyThreadRunsInTheNextFrame)
{
    EXPECT_EQ(Engine::DispatchContext::Current(), &FrameLoop::MainContext());
    std::vector<int> ran;
    std::thread poster([&] {
        // The index is captured by value because the item runs long after the loop variable is
        // gone. The vector is captured by reference and is filled on the main thread, inside
        // StepFrame.
        for (int i = 0; i < 3; ++i) FrameLoop::MainContext().Post([&ran, i] { ran.push_back(i); });
    });
    // Joining first makes sure all three items are queued before the frame, and that an empty
    // vector means "not run yet" and not "not posted yet".
    poster.join();
    EXPECT_TRUE(ran.empty());
    player.StepFrame();
    EXPECT_THAT(ran, ElementsAre(0, 1, 2));
}

TEST_F(FrameLoopTest, MisuseIsRefusedWithAClearError)
{
    // The nested RunFrame is refused inside the hook, and the error ends up in the log instead of
    // leaving StepFrame.
    FrameLoop::AddFrameHook(FramePhase::ManagerUpdate, [] { FrameLoop::RunFrame(); });
    player.StepFrame();
    EXPECT_EQ(logs.Count(Engine::LogLevel::Error, "RunFrame called from inside a frame"), 1);

    // A steady clock follows real time and cannot be moved by a chosen amount, so stepping by 0.1
    // s throws.
    Time::SetClock(std::make_shared<Engine::SteadyClock>());
    EXPECT_THROW(FrameLoop::StepFrame(0.1f), Engine::InvalidOperationException);
}

}  // namespace
}  // namespace EngineTests
