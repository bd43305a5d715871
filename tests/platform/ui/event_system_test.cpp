/*
 * Checks the bookkeeping around event systems: the static list of enabled ones, which of them is
 * current and handles input, the replaceable function that delivers clicks, and the selected node.
 * Enabling, disabling and destroying systems changes the list, and the first entry acts as the
 * current system. Selection is set through the system and reported to the nodes as select and
 * deselect events, which the recorders write to the shared trace.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/core/log.h"
#include "platform/engine/test_reset.h"
#include "platform/ui/execute_events.h"
#include "tests/platform/ui/event_test_scene.h"

namespace Engine::UI::Testing {
namespace {

using Trace = std::vector<std::string>;

class SelectRecorder : public RecorderBase, public ISelectHandler, public IDeselectHandler {
    ENGINE_TYPE(SelectRecorder, "Tests.UI.SelectRecorder", RecorderBase)

public:
    SelectRecorder() = default;
    void OnSelect(BaseEventData& eventData) override { Record("select", eventData); }
    void OnDeselect(BaseEventData& eventData) override { Record("deselect", eventData); }
};

class EventSystemTest : public EventTest {
protected:
    // Creates a complete second system with its own node and input module. It is enabled from the
    // start and so joins the end of the list.
    Ref<EventSystem> AddEventSystem(std::string name)
    {
        Ref<SceneNode> node = SceneNode::Create(std::move(name));
        node->AddComponent<PointerInputModule>();
        return node->AddComponent<EventSystem>();
    }
};

// A system that is enabled again goes to the end instead of back to its old place: first, second,
// third becomes second, third, first.
TEST_F(EventSystemTest, TheListHoldsEnabledSystemsInEnableOrder)
{
    Ref<EventSystem> second = AddEventSystem("Second");
    Ref<EventSystem> third = AddEventSystem("Third");
    EXPECT_EQ(EventSystem::EnabledEventSystems(), (std::vector{eventSystem_, second, third}));
    EXPECT_TRUE(EventSystem::current() == eventSystem_);

    eventSystem_->Enabled(false);
    EXPECT_EQ(EventSystem::EnabledEventSystems(), (std::vector{second, third}));
    EXPECT_TRUE(EventSystem::current() == second);
    eventSystem_->Enabled(true);
    EXPECT_EQ(EventSystem::EnabledEventSystems(), (std::vector{second, third, eventSystem_}));
}

TEST_F(EventSystemTest, DisablingEveryListedSystemNeedsACopyOfTheList)
{
    AddEventSystem("Second");
    AddEventSystem("Third");
    // Disabling a system removes it from the list, so a loop over the list itself would change
    // what it is walking through. The copy also keeps the references for the check afterwards.
    std::vector<Ref<EventSystem>> systems = EventSystem::EnabledEventSystems();
    for (const Ref<EventSystem>& system : systems) system->Enabled(false);
    EXPECT_TRUE(EventSystem::EnabledEventSystems().empty());
    EXPECT_FALSE(EventSystem::current());
    for (const Ref<EventSystem>& system : systems) EXPECT_FALSE(system->Enabled());
}

TEST_F(EventSystemTest, ADestroyedSystemLeavesTheListAndTestsFalse)
{
    Ref<EventSystem> second = AddEventSystem("Second");
    DestroyImmediate(second->Node());
    EXPECT_FALSE(second);
    EXPECT_EQ(EventSystem::EnabledEventSystems(), (std::vector{eventSystem_}));

    // Only the component is destroyed here, and not at once: the reference still tests true until
    // the next frame has run.
    Destroy(eventSystem_);  // deferred while playing
    EXPECT_TRUE(eventSystem_);
    Frame();
    EXPECT_FALSE(eventSystem_);
    EXPECT_TRUE(EventSystem::EnabledEventSystems().empty());
}

TEST_F(EventSystemTest, OnlyTheCurrentSystemProcessesInput)
{
    Ref<EventSystem> second = AddEventSystem("Second");
    Ref<PlainGraphic> target = AddTarget(canvasNode_, "Target", 0, 0, 100, 100);
    Record<ClickRecorder>(target->Node());
    ClickAt(50, 50);
    EXPECT_EQ(TakeTrace(), (Trace{"Target:click"}));
    EXPECT_TRUE(eventSystem_->currentInputModule() == module_);
    // The second system has not handled input yet, so it has picked no module. The single click in
    // the trace confirms that one system answered.
    EXPECT_FALSE(second->currentInputModule());

    eventSystem_->Enabled(false);
    // With the first system off, the second becomes current and delivers the same click through
    // its own module.
    ClickAt(50, 50);
    EXPECT_EQ(TakeTrace(), (Trace{"Target:click"}));
    EXPECT_TRUE(second->currentInputModule());
}

TEST_F(EventSystemTest, ClicksPassThroughTheSettableDispatchFunction)
{
    Ref<PlainGraphic> target = AddTarget(canvasNode_, "Target", 0, 0, 100, 100);
    Ref<ClickRecorder> recorder = Record<ClickRecorder>(target->Node());
    std::vector<IPointerClickHandler*> dispatched;
    // Notes the handler, then passes the call on to the default function; without that the
    // recorder would get no click. It captures a local by reference, so it must be replaced before
    // the test ends.
    const ExecuteEvents::PointerClickFunction spy = [&](IPointerClickHandler& handler, BaseEventData& eventData) {
        dispatched.push_back(&handler);
        ExecuteEvents::DefaultPointerClickHandler(handler, eventData);
    };
    ExecuteEvents::pointerClickHandler(spy);
    EXPECT_TRUE(ExecuteEvents::pointerClickHandler() == spy);
    ClickAt(50, 50);
    EXPECT_EQ(dispatched, (std::vector<IPointerClickHandler*>{recorder.Get()}));
    EXPECT_EQ(TakeTrace(), (Trace{"Target:click"}));

    // Does nothing with the click, so an empty trace shows that delivery depends entirely on the
    // installed function.
    const ExecuteEvents::PointerClickFunction swallow = [](IPointerClickHandler&, BaseEventData&) {};
    ExecuteEvents::pointerClickHandler(swallow);
    ClickAt(50, 50);
    EXPECT_TRUE(TakeTrace().empty());

    // Setting null does not leave the function empty but brings the default back.
    ExecuteEvents::pointerClickHandler(nullptr);
    EXPECT_TRUE(ExecuteEvents::pointerClickHandler() ==
                ExecuteEvents::PointerClickFunction(&ExecuteEvents::DefaultPointerClickHandler));
    // Installed again first, so that the check below shows the reset itself restoring the default.
    // The function is shared by all event systems and would otherwise carry over into later tests.
    ExecuteEvents::pointerClickHandler(swallow);
    ResetEngineForTests();
    EXPECT_TRUE(ExecuteEvents::pointerClickHandler() ==
                ExecuteEvents::PointerClickFunction(&ExecuteEvents::DefaultPointerClickHandler));
}

TEST_F(EventSystemTest, SelectionMovesWithSelectAndDeselect)
{
    Ref<PlainGraphic> a = AddTarget(canvasNode_, "A", 0, 0, 100, 100);
    Ref<PlainGraphic> b = AddTarget(canvasNode_, "B", 200, 0, 100, 100);
    Record<SelectRecorder>(a->Node());
    Record<SelectRecorder>(b->Node());
    eventSystem_->SetSelectedNode(a->Node());
    eventSystem_->SetSelectedNode(a->Node());  // no change, no events
    eventSystem_->SetSelectedNode(b->Node());
    EXPECT_EQ(TakeTrace(), (Trace{"A:select", "A:deselect", "B:select"}));
    EXPECT_TRUE(eventSystem_->currentSelectedNode() == b->Node());

    // A press on something that is not the selected node's select handler
    // clears the selection.
    ClickAt(50, 50);
    // A is under the press and has a select handler, but gets no select event: pressing only
    // clears the old selection.
    EXPECT_EQ(TakeTrace(), (Trace{"B:deselect"}));
    EXPECT_FALSE(eventSystem_->currentSelectedNode());
}

// While A is being told of its selection, its handler tries to select B. The inner call is turned
// down with one logged error, and A stays selected.
TEST_F(EventSystemTest, SelectingInsideASelectHandlerIsRefused)
{
    Ref<PlainGraphic> a = AddTarget(canvasNode_, "A", 0, 0, 100, 100);
    Ref<PlainGraphic> b = AddTarget(canvasNode_, "B", 200, 0, 100, 100);
    Record<SelectRecorder>(a->Node())->onEvent = [&](const std::string&, BaseEventData&) {
        eventSystem_->SetSelectedNode(b->Node());
    };
    LogCapture capture;
    eventSystem_->SetSelectedNode(a->Node());
    EXPECT_TRUE(eventSystem_->currentSelectedNode() == a->Node());
    EXPECT_EQ(capture.Messages(LogLevel::Error),
              (std::vector<std::string>{"Attempting to select B while already selecting an object."}));
}

}  // namespace
}  // namespace Engine::UI::Testing
