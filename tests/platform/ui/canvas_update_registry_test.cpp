/*
 * Checks the registry that queues canvas elements for layout and graphic rebuilds and then runs
 * them. TraceElements write each call they receive into one shared trace, so the tests can compare
 * the exact order across elements. A phase takes the elements through one step after another and
 * then tells them it is done, after which its queue is empty. The rest covers changes to the
 * queues while a phase runs: new registrations, removals, destroyed elements and exceptions.
 */
#include "platform/ui/canvas_update_registry.h"

#include <stdexcept>
#include <string>
#include <vector>

#include "platform/core/log.h"
#include "tests/platform/ui/ui_test_scene.h"

namespace Engine::UI {
namespace {

using Testing::TraceElement;
using Testing::UITest;

class CanvasUpdateRegistryTest : public UITest {
protected:
    // All elements get the same trace, which is what makes their order relative to each other
    // visible.
    Ref<TraceElement> AddElement(const Ref<SceneNode>& node)
    {
        Ref<TraceElement> element = node->AddComponent<TraceElement>();
        element->trace = &trace_;
        return element;
    }

    std::vector<std::string> trace_;
};

TEST_F(CanvasUpdateRegistryTest, LayoutRunsStepByStepFromTheRootDown)
{
    Ref<SceneNode> middle = AddRectNode(canvasNode_, "Middle");
    Ref<SceneNode> deep = AddRectNode(middle, "Deep");
    Ref<TraceElement> deepElement = AddElement(deep);
    Ref<TraceElement> rootElement = AddElement(canvasNode_);
    Ref<TraceElement> middleElement = AddElement(middle);
    // Queued deliberately out of depth order, so the trace can only run Canvas, Middle, Deep if
    // the registry sorts by depth.
    for (ICanvasElement* element : {deepElement.Get(), rootElement.Get(), middleElement.Get()}) {
        EXPECT_TRUE(CanvasUpdateRegistry::RegisterCanvasElementForLayoutRebuild(*element));
    }
    CanvasUpdateRegistry::RegisterCanvasElementForLayoutRebuild(*deepElement);  // queued once
    CanvasUpdateRegistry::PerformLayoutUpdate();
    // All elements finish a step before any starts the next, and completion is reported after the
    // last step.
    EXPECT_EQ(trace_, (std::vector<std::string>{
                          "Canvas:prelayout", "Middle:prelayout", "Deep:prelayout",     //
                          "Canvas:layout", "Middle:layout", "Deep:layout",              //
                          "Canvas:postlayout", "Middle:postlayout", "Deep:postlayout",  //
                          "Canvas:layout done", "Middle:layout done", "Deep:layout done"}));
    trace_.clear();
    // The first run emptied the queue, so a second one has nothing to do.
    CanvasUpdateRegistry::PerformLayoutUpdate();
    EXPECT_TRUE(trace_.empty());
}

TEST_F(CanvasUpdateRegistryTest, ElementsQueuedDuringAPhaseWaitForTheNextOne)
{
    Ref<TraceElement> element = AddElement(canvasNode_);
    bool again = true;
    element->onRebuild = [&](CanvasUpdate update) {
        // PreRender divides the phases: steps that compare below it belong to layout, the others
        // to graphics.
        EXPECT_TRUE(update < CanvasUpdate::PreRender ? CanvasUpdateRegistry::IsRebuildingLayout()
                                                     : CanvasUpdateRegistry::IsRebuildingGraphics());
        // The exchange yields true the first time only, so the element queues itself once and not
        // in every frame. It is evaluated after the step check, so other steps cannot use it up.
        if (update == CanvasUpdate::PreRender && std::exchange(again, false)) {
            CanvasUpdateRegistry::RegisterCanvasElementForGraphicRebuild(*element);
            CanvasUpdateRegistry::RegisterCanvasElementForLayoutRebuild(*element);
        }
    };
    CanvasUpdateRegistry::RegisterCanvasElementForGraphicRebuild(*element);
    player_.StepFrame();
    // Neither registration made during the phase takes effect in this frame: layout has already
    // run, and the graphic queue being worked through is not extended.
    EXPECT_EQ(trace_, (std::vector<std::string>{"Canvas:prerender", "Canvas:lateprerender", "Canvas:graphic done"}));
    EXPECT_FALSE(CanvasUpdateRegistry::IsRebuildingGraphics());
    trace_.clear();
    player_.StepFrame();
    // Three layout steps and their completion, then two graphic steps and theirs: 4 + 3 = 7.
    EXPECT_EQ(trace_.size(), 7u);  // four layout entries, three graphic entries
}

TEST_F(CanvasUpdateRegistryTest, UnregisteringRemovesAnElementEvenFromARunningPhase)
{
    Ref<TraceElement> first = AddElement(canvasNode_);
    Ref<TraceElement> second = AddElement(AddRectNode(canvasNode_, "Second"));
    first->onRebuild = [&](CanvasUpdate update) {
        // Runs while the registry is going through the same step, before second has had its turn.
        if (update == CanvasUpdate::PreRender) CanvasUpdateRegistry::UnRegisterCanvasElementForRebuild(*second);
    };
    CanvasUpdateRegistry::RegisterCanvasElementForGraphicRebuild(*first);
    CanvasUpdateRegistry::RegisterCanvasElementForGraphicRebuild(*second);
    CanvasUpdateRegistry::RegisterCanvasElementForLayoutRebuild(*second);
    // Lets second's layout rebuild happen first; the trace is then cleared so that it holds
    // graphic calls alone.
    CanvasUpdateRegistry::PerformLayoutUpdate();
    trace_.clear();
    CanvasUpdateRegistry::PerformGraphicUpdate();
    // Nothing from second appears, not even a completion call.
    EXPECT_EQ(trace_, (std::vector<std::string>{"Canvas:prerender", "Canvas:lateprerender", "Canvas:graphic done"}));
}

TEST_F(CanvasUpdateRegistryTest, DestroyedElementsAreSkippedAndFailuresStayWithTheirElement)
{
    Ref<TraceElement> doomed = AddElement(canvasNode_);
    Ref<TraceElement> failing = AddElement(AddRectNode(canvasNode_, "Failing"));
    Ref<TraceElement> healthy = AddElement(AddRectNode(canvasNode_, "Healthy"));
    // Throws at each step, after the trace entry has been made. The element still gets its later
    // step and its completion call, and its neighbour is not disturbed.
    failing->onRebuild = [](CanvasUpdate) { throw std::runtime_error("broken element"); };
    for (ICanvasElement* element : {doomed.Get(), failing.Get(), healthy.Get()}) {
        CanvasUpdateRegistry::RegisterCanvasElementForGraphicRebuild(*element);
    }
    // Destroyed while still queued; the run must pass over it without calling it.
    DestroyImmediate(doomed);
    LogCapture log;
    CanvasUpdateRegistry::PerformGraphicUpdate();
    EXPECT_EQ(log.Count(LogLevel::Error, "broken element"), 2);  // both steps
    EXPECT_EQ(trace_, (std::vector<std::string>{"Failing:prerender", "Healthy:prerender", "Failing:lateprerender",
                                                "Healthy:lateprerender", "Failing:graphic done",
                                                "Healthy:graphic done"}));
}

TEST_F(CanvasUpdateRegistryTest, OnlyLiveEngineObjectsCanBeQueued)
{
    // Implements the interface without being an engine object, so the registry has no engine
    // lifetime to check before calling it and must refuse it.
    class Loose : public ICanvasElement {
    public:
        void Rebuild(CanvasUpdate) override { ADD_FAILURE() << "a loose element was rebuilt"; }
        Ref<Transform> transform() const override { return {}; }
    };
    Loose loose;
    EXPECT_FALSE(CanvasUpdateRegistry::RegisterCanvasElementForGraphicRebuild(loose));
    // Running the phase proves that the refused element was not queued after all, since its
    // Rebuild would fail the test.
    CanvasUpdateRegistry::PerformGraphicUpdate();
}

}  // namespace
}  // namespace Engine::UI
