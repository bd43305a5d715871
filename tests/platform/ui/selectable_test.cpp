/*
 * Tests how a selectable control moves between its normal, highlighted, pressed, selected and
 * disabled states. The control is a recorder that notes each transition it is asked to show; the
 * tests drive it with simulated mouse frames or property calls, then take the notes and compare
 * them. Taking empties the list, so a check sees only what happened since the last one. Selection
 * is shared with the event system, which keeps its own selected node.
 */
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "platform/ui/canvas_group.h"
#include "platform/ui/selectable.h"
#include "tests/platform/ui/event_test_scene.h"

namespace Engine::UI::Testing {
namespace {

using State = Selectable::SelectionState;
using Shown = std::vector<std::pair<State, bool>>;  // (state, instant)

// Records every state it is asked to show.
class StateRecorder : public Selectable {
    ENGINE_TYPE(StateRecorder, "Tests.UI.StateRecorder", Selectable)

public:
    StateRecorder() = default;
    Shown shown;
    using Selectable::currentSelectionState;

protected:
    // The base class runs first, so the real transition still takes place and the recorder only
    // adds a note.
    void DoStateTransition(SelectionState state, bool instant) override
    {
        Selectable::DoStateTransition(state, instant);
        shown.emplace_back(state, instant);
    }
};

class SelectableTest : public EventTest {
protected:
    SelectableTest()
    {
        Ref<PlainGraphic> graphic = AddTarget(canvasNode_, "Control", 100, 100, 100, 100);
        // Adding the component enables it, which already records one instant transition; tests
        // that do not check it discard it with TakeShown.
        control_ = graphic->Node()->AddComponent<StateRecorder>();
    }

    // Returns the notes and leaves an empty list behind in one step.
    Shown TakeShown() { return std::exchange(control_->shown, {}); }

    // Position and button are both set before the frame runs, so a move and a press can arrive
    // together, as in the "press elsewhere" step.
    void Step(Vector2 mouse, bool held, int32_t button = 0)
    {
        MoveMouse(mouse.x, mouse.y);
        input_->SetMouseButton(button, held);
        Frame();
    }

    Ref<StateRecorder> control_;
};

const Vector2 kInside{150, 150};
const Vector2 kOutside{500, 500};

TEST_F(SelectableTest, EnablingShowsTheCurrentStateInstantly)
{
    EXPECT_EQ(TakeShown(), (Shown{{State::Normal, true}}));
    EXPECT_EQ(control_->transition(), Selectable::Transition::ColorTint);
    EXPECT_TRUE(control_->IsActive());
    EXPECT_TRUE(control_->IsInteractable());
}

TEST_F(SelectableTest, PointerDrivesTheStates)
{
    TakeShown();
    struct StepCase {
        const char* name;
        Vector2 mouse;
        bool held;
        Shown expected;
    };
    // Each step goes on from the state the one before it left, so the order matters. Pressed needs
    // the button held and the pointer inside; the press also selects, so leaving or releasing
    // shows Selected, which ranks above Highlighted.
    const StepCase steps[] = {
        {"enter", kInside, false, {{State::Highlighted, false}}},
        {"down", kInside, true, {{State::Pressed, false}}},
        {"leave while held", kOutside, true, {{State::Selected, false}}},
        {"come back while held", kInside, true, {{State::Pressed, false}}},
        {"release", kInside, false, {{State::Selected, false}}},
        {"stay", kInside, false, {}},
        {"press elsewhere deselects", kOutside, true, {{State::Normal, false}}},
    };
    for (const StepCase& step : steps) {
        Step(step.mouse, step.held);
        EXPECT_EQ(TakeShown(), step.expected) << step.name;
    }
}

TEST_F(SelectableTest, SelectMakesItTheSelectedNode)
{
    TakeShown();
    control_->Select();
    EXPECT_TRUE(eventSystem_->currentSelectedNode() == control_->Node());
    EXPECT_EQ(TakeShown(), (Shown{{State::Selected, false}}));
}

TEST_F(SelectableTest, OnlyTheLeftButtonPresses)
{
    // Hover first, so the frame with the other button has no enter transition of its own to
    // record.
    Step(kInside, false);
    TakeShown();
    Step(kInside, true, 1);
    EXPECT_TRUE(TakeShown().empty());
    EXPECT_EQ(control_->currentSelectionState(), State::Highlighted);
}

TEST_F(SelectableTest, NotInteractableIsDisabledAndGivesUpTheSelection)
{
    Step(kInside, true);
    Step(kInside, false);
    TakeShown();
    ASSERT_TRUE(eventSystem_->currentSelectedNode() == control_->Node());

    control_->interactable(false);
    // One entry only: losing the selection at the same time does not show Normal in between.
    EXPECT_EQ(TakeShown(), (Shown{{State::Disabled, false}}));
    EXPECT_FALSE(eventSystem_->currentSelectedNode());
    Step(kInside, true);  // a press on a disabled control shows nothing new
    EXPECT_TRUE(TakeShown().empty());
    // Released before the control is switched on again, so no button is held when the next state
    // is worked out.
    Step(kInside, false);

    control_->interactable(true);
    // The pointer is still inside but the selection was given up, so the state is Highlighted and
    // not Selected.
    EXPECT_EQ(TakeShown(), (Shown{{State::Highlighted, false}}));
}

TEST_F(SelectableTest, CanvasGroupsAboveCanForbidInteraction)
{
    Ref<CanvasGroup> group = canvasNode_->AddComponent<CanvasGroup>();
    group->interactable(false);
    EXPECT_FALSE(control_->IsInteractable());
    Ref<CanvasGroup> own = control_->Node()->AddComponent<CanvasGroup>();
    // The control's own group allows interaction and stops the search there, so the canvas group's
    // refusal is not reached.
    own->ignoreParentGroups(true);
    EXPECT_TRUE(control_->IsInteractable());
    // A disabled group counts for nothing, including its ignoreParentGroups, and the refusal from
    // above applies again.
    own->Enabled(false);
    EXPECT_FALSE(control_->IsInteractable());
    group->Enabled(false);
    EXPECT_TRUE(control_->IsInteractable());
}

TEST_F(SelectableTest, DisablingDropsPointerAndSelectionAndShowsNormal)
{
    Step(kInside, true);
    TakeShown();
    control_->Enabled(false);
    EXPECT_EQ(TakeShown(), (Shown{{State::Normal, true}}));
    EXPECT_FALSE(control_->IsActive());
    // No frame runs after the disable, so although the mouse button is still held the control does
    // not come back as Pressed.
    control_->Enabled(true);
    // Still the event system's selected node.
    EXPECT_EQ(TakeShown(), (Shown{{State::Selected, true}}));
}

TEST_F(SelectableTest, PropertyChangesBeforeCreationAreShownToo)
{
    Ref<SceneNode> inactive = AddRectNode(canvasNode_, "Inactive");
    inactive->SetActive(false);
    Ref<StateRecorder> control = inactive->AddComponent<StateRecorder>();
    control->interactable(false);
    // The node was inactive when the component was added, so there is no instant entry from
    // enabling ahead of this one.
    EXPECT_EQ(control->shown, (Shown{{State::Disabled, false}}));
    control->transition(Selectable::Transition::None);
    EXPECT_EQ(control->shown.size(), 1u);  // same state, nothing to show
}

}  // namespace
}  // namespace Engine::UI::Testing
