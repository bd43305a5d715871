// Steady frames allocate nothing in the loop's own bookkeeping.

#include <gtest/gtest.h>

#include "platform/engine/frame_loop.h"
#include "platform/engine/routine.h"
#include "recorder.h"
#include "tests/support/allocation_counter/allocation_counter.h"

namespace EngineTests {

// Counts in a plain int, because Recorder builds strings for its log and would itself allocate.
// Three callbacks add 3 per frame.
class Spinner : public Engine::Component {
    ENGINE_TYPE(Spinner, "EngineTests.Spinner", Engine::Component)

public:
    int steps = 0;

protected:
    void OnUpdate() override { ++steps; }
    void OnAfterAnimation() override { ++steps; }
    void OnLateUpdate() override { ++steps; }
};

namespace {

// Never finishes, so each measured frame includes one routine being resumed and suspended again.
Engine::Routine Forever()
{
    for (;;) co_await Engine::NextFrame{};
}

using SteadyFrameTest = EngineTest;

TEST_F(SteadyFrameTest, SteadyFramesAllocateNothing)
{
    Engine::Ref<Engine::SceneNode> root = Engine::SceneNode::Create("root");
    for (int i = 0; i < 20; ++i) {
        Engine::SceneNode::CreateChild(root, "child")->AddComponent<Spinner>();
    }
    Engine::Ref<Spinner> owner = root->AddComponent<Spinner>();
    owner->StartRoutine(Forever());
    int hookCalls = 0;
    for (auto phase : {Engine::FramePhase::ManagerUpdate, Engine::FramePhase::Animation,
                       Engine::FramePhase::PreWillRender, Engine::FramePhase::WillRender,
                       Engine::FramePhase::LayoutRebuild, Engine::FramePhase::GraphicRebuild}) {
        Engine::FrameLoop::AddFrameHook(phase, [&hookCalls] { ++hookCalls; });
    }
    // The warm-up has to come before the measurement, or one-time growth would be counted as
    // steady cost.
    player.StepFrames(3);  // starts, first passes and buffer growth

    // The counter itself works: a frame that builds a node allocates.
    EXPECT_GT(Testing::CountAllocations([&] {
                  // Posted rather than called directly, so the node is built inside the counted
                  // frame by its dispatch drain.
                  Engine::FrameLoop::MainContext().Post([] { Engine::SceneNode::Create("transient"); });
                  player.StepFrame();
              }),
              0);

    EXPECT_EQ(Testing::CountAllocations([&] { player.StepFrames(100); }), 0);
    // 3 warm-up frames, 1 allocating frame and 100 measured frames make 104, so 312 steps here and
    // 624 calls from the six hooks. This shows that the measured frames did real work.
    EXPECT_EQ(owner->steps, 3 * 104);
    EXPECT_EQ(hookCalls, 6 * 104);
}

}  // namespace
}  // namespace EngineTests
