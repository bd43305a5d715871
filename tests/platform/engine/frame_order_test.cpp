// The whole callback sequence of a small scene over two frames: lifecycle
// callbacks, a host message, a routine, posted work and every extension hook.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/engine/frame_loop.h"
#include "platform/engine/host_messages.h"
#include "platform/engine/routine.h"
#include "recorder.h"

namespace EngineTests {
namespace {

using Engine::FrameLoop;
using Engine::FramePhase;
using Engine::Ref;
using Engine::SceneNode;

// Builds a three-node scene, gives it one example of each kind of work a frame can carry, and
// compares the shared call log with one complete expected list. The recorders, the hooks, the
// posted item and this routine all append to that log, so its order is the order in which the
// frame ran them. The routine logs before and after its waits, which shows where in a frame it
// starts and where it resumes. Two frames are needed because work created in the first one, such
// as a new node, gets its start and updates in the second.
Engine::Routine TwoStepRoutine()
{
    CallLog().push_back("routine:begin");
    co_await Engine::NextFrame{};
    CallLog().push_back("routine:resumed");
    co_await Engine::NextFrame{};
    CallLog().push_back("routine:end");
}

using FrameOrderTest = EngineTest;

TEST_F(FrameOrderTest, TwoFramesOfASmallSceneRunInTheDocumentedOrder)
{
    // Creation order matters: P, its child C, then D is also the order of the callbacks expected
    // in each pass.
    Ref<SceneNode> parent = SceneNode::Create("P");
    Ref<Recorder> p = Recorder::AddTo(parent, "P");
    Ref<Recorder> c = Recorder::AddTo(SceneNode::CreateChild(parent, "C"), "C");
    Ref<Recorder> d = Recorder::AddTo(SceneNode::Create("D"), "D");

    // StartRoutine runs the body up to its first wait at once, so "routine:begin" comes before C's
    // OnStart.
    p->actions["OnStart"] = [](Recorder& self) { self.StartRoutine(TwoStepRoutine()); };
    p->actions["OnUpdate"] = [](Recorder& self) {
        self.actions.erase("OnUpdate");  // only in the first frame
        // N is created and enabled inside the update pass, but its OnStart and first OnUpdate wait
        // for frame 2.
        Recorder::AddTo(SceneNode::Create("N"), "N");
    };
    // The destroy is deferred: D still gets its animation and late update calls, then goes before
    // the render hooks run.
    d->actions["OnUpdate"] = [](Recorder& self) { Engine::Destroy(self.Node()); };

    // Listed in another order than they run in, so the expected sequence must come from the phases
    // and not from registration.
    const std::pair<FramePhase, const char*> phases[] = {
        {FramePhase::GraphicRebuild, "hook:GraphicRebuild"}, {FramePhase::ManagerUpdate, "hook:ManagerUpdate"},
        {FramePhase::LayoutRebuild, "hook:LayoutRebuild"},   {FramePhase::Animation, "hook:Animation"},
        {FramePhase::WillRender, "hook:WillRender"},         {FramePhase::PreWillRender, "hook:PreWillRender"},
    };
    for (const auto& [phase, entry] : phases) {
        FrameLoop::AddFrameHook(phase, [entry = std::string(entry)] { CallLog().push_back(entry); });
    }
    // Posted before any frame, yet it runs after the update pass of frame 1.
    FrameLoop::MainContext().Post([] { CallLog().push_back("dispatch:item"); });
    // Queued here and delivered at the very start of frame 1, even before P's OnStart.
    Engine::HostMessages::Send("P", "Ping", "hello");

    CallLog().push_back("-- frame 1");
    player.StepFrame();
    CallLog().push_back("-- frame 2");
    player.StepFrame();

    // The list is exact, so an extra callback fails it too. "routine:end" is absent because the
    // second wait would end in a third frame.
    EXPECT_THAT(CallLog(), testing::ElementsAre(
        // Scene set-up, outside any frame: create and enable at once, in order.
        "P:OnCreate", "P:OnEnable", "C:OnCreate", "C:OnEnable", "D:OnCreate", "D:OnEnable",
        "-- frame 1",
        "P:Ping(hello)",
        "P:OnStart", "routine:begin", "C:OnStart", "D:OnStart",
        "P:OnUpdate", "N:OnCreate", "N:OnEnable", "C:OnUpdate", "D:OnUpdate",
        "dispatch:item",
        "hook:ManagerUpdate",
        "hook:Animation", "P:OnAfterAnimation", "C:OnAfterAnimation", "D:OnAfterAnimation",
        "P:OnLateUpdate", "C:OnLateUpdate", "D:OnLateUpdate",
        "D:OnDisable", "D:OnDestroy",
        "hook:PreWillRender", "hook:WillRender", "hook:LayoutRebuild", "hook:GraphicRebuild",
        "-- frame 2",
        "N:OnStart",
        "P:OnUpdate", "C:OnUpdate", "N:OnUpdate",
        "routine:resumed",
        "hook:ManagerUpdate",
        "hook:Animation", "P:OnAfterAnimation", "C:OnAfterAnimation", "N:OnAfterAnimation",
        "P:OnLateUpdate", "C:OnLateUpdate", "N:OnLateUpdate",
        "hook:PreWillRender", "hook:WillRender", "hook:LayoutRebuild", "hook:GraphicRebuild"));
    // A Ref to a destroyed node tests false.
    EXPECT_FALSE(d);
    EXPECT_EQ(logs.Count(Engine::LogLevel::Error), 0);
}

}  // namespace
}  // namespace EngineTests
