// Steady frames allocate nothing in the loop's own bookkeeping. This file
// replaces the global operator new of the test program to count allocations
// while a counting scope is open on the calling thread.

#include <gtest/gtest.h>

#include <cstdlib>
#include <new>

#include "platform/engine/frame_loop.h"
#include "platform/engine/routine.h"
#include "recorder.h"

namespace {

thread_local bool counting = false;
thread_local long allocations = 0;

}  // namespace

void* operator new(std::size_t size)
{
    if (counting) ++allocations;
    if (void* memory = std::malloc(size == 0 ? 1 : size)) return memory;
    throw std::bad_alloc();
}

// GCC cannot see that the replaced operator new above allocates with malloc.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void operator delete(void* memory) noexcept { std::free(memory); }
void operator delete(void* memory, std::size_t) noexcept { std::free(memory); }
#pragma GCC diagnostic pop

namespace EngineTests {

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
    player.StepFrames(3);  // starts, first passes and buffer growth

    // The counter itself works: a frame that builds a node allocates.
    counting = true;
    Engine::FrameLoop::MainContext().Post([] { Engine::SceneNode::Create("transient"); });
    player.StepFrame();
    counting = false;
    EXPECT_GT(allocations, 0);

    allocations = 0;
    counting = true;
    player.StepFrames(100);
    counting = false;
    EXPECT_EQ(allocations, 0);
    EXPECT_EQ(owner->steps, 3 * 104);
    EXPECT_EQ(hookCalls, 6 * 104);
}

}  // namespace
}  // namespace EngineTests
