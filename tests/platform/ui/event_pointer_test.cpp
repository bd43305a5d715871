/*
 * Drives the pointer module frame by frame with scripted mouse and touch input and checks which
 * nodes get which events, and in what order. A test places graphics in screen pixels, hangs
 * recorders on them, changes the input and steps a frame; the recorders append to one shared
 * trace, which the test takes and compares. Taking the trace empties it, so each comparison covers
 * just the events since the last one. Pointer state such as hover, press and drag carries over
 * from frame to frame, so the steps within a test depend on their order.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "platform/core/log.h"
#include "tests/platform/ui/event_test_scene.h"

namespace Engine::UI::Testing {
namespace {

using Trace = std::vector<std::string>;

class PointerTest : public EventTest {
protected:
    // Hands the input a list with a single touch and steps one frame, so each call is one phase in
    // the life of that finger. A full tap takes at least two calls, Began and then Ended.
    void Touch(int32_t finger, float x, float y, TouchPhase phase)
    {
        input_->SetTouches({Engine::Touch{.fingerId = finger, .position = {x, y}, .phase = phase}});
        Frame();
    }
};

// Parent covers 0 to 400 on both axes, Child its lower left 100 pixels, and Other starts at x =
// 500. Entering Child also enters its ancestor Parent, child first; moving on to (200, 200) leaves
// Child but stays inside Parent, so one exit is expected.
TEST_F(PointerTest, HoverEntersAndExitsEachNodeOnTheWay)
{
    Ref<PlainGraphic> parent = AddTarget(canvasNode_, "Parent", 0, 0, 400, 400);
    Ref<PlainGraphic> child = AddTarget(parent->Node(), "Child", 0, 0, 100, 100);
    Ref<PlainGraphic> other = AddTarget(canvasNode_, "Other", 500, 0, 100, 100);
    for (const Ref<PlainGraphic>& graphic : {parent, child, other}) Record<HoverRecorder>(graphic->Node());

    struct Step {
        Vector2 mouse;
        Trace expected;
    };
    // Each step starts from the hover state the step before it left behind, so reordering the rows
    // changes the expected events. Moving to (550, 50) shows that exits come before enters.
    const Step steps[] = {
        {{700, 500}, {}},
        {{50, 50}, {"Child:enter", "Parent:enter"}},
        {{60, 50}, {}},
        {{200, 200}, {"Child:exit"}},
        {{550, 50}, {"Parent:exit", "Other:enter"}},
        {{700, 500}, {"Other:exit"}},
    };
    for (const Step& step : steps) {
        MoveMouse(step.mouse.x, step.mouse.y);
        Frame();
        EXPECT_EQ(TakeTrace(), step.expected) << "at " << step.mouse.x << ", " << step.mouse.y;
    }
}

TEST_F(PointerTest, DownUpAndClickBubbleToTheNearestHandler)
{
    Ref<PlainGraphic> button = AddTarget(canvasNode_, "Button", 100, 100, 200, 100);
    // Label covers 110 to 160 on both axes of the screen, so the click at (120, 120) hits it first
    // and has to bubble up to Button.
    AddTarget(button->Node(), "Label", 10, 10, 50, 50);  // no handlers of its own
    Record<PressRecorder>(button->Node());
    ClickAt(120, 120);
    EXPECT_EQ(TakeTrace(), (Trace{"Button:down", "Button:up", "Button:click"}));
}

// Knob lies at 110 to 160 within Card's 100 to 300 by 100 to 200. The first click lands on Knob,
// the second at (250, 150) on Card alone.
TEST_F(PointerTest, TheClickGoesToTheClickHandlerAboveADownHandler)
{
    Ref<PlainGraphic> card = AddTarget(canvasNode_, "Card", 100, 100, 200, 100);
    Ref<PlainGraphic> knob = AddTarget(card->Node(), "Knob", 10, 10, 50, 50);
    Record<ClickRecorder>(card->Node());
    Record<PressRecorder>(knob->Node());
    ClickAt(120, 120);
    // The knob takes the down; it has a click handler of its own, the nearest.
    EXPECT_EQ(TakeTrace(), (Trace{"Knob:down", "Knob:up", "Knob:click"}));
    // Card has no down handler, yet the click still reaches it: a click handler is enough to be
    // pressed.
    ClickAt(250, 150);
    EXPECT_EQ(TakeTrace(), (Trace{"Card:click"}));
}

// The up event goes to the handler that got the down, wherever the button is released. The click
// follows only if the pointer is over that same handler at the release.
TEST_F(PointerTest, AClickNeedsTheReleaseOverThePressedHandler)
{
    Ref<PlainGraphic> a = AddTarget(canvasNode_, "A", 0, 0, 100, 100);
    Ref<PlainGraphic> b = AddTarget(canvasNode_, "B", 200, 0, 100, 100);
    Record<PressRecorder>(a->Node());
    Record<PressRecorder>(b->Node());

    struct Case {
        const char* name;
        std::vector<Vector2> path;  // press at the first point, release at the last
        Trace expected;
    };
    const Case cases[] = {
        {"released over another", {{50, 50}, {250, 50}}, {"A:down", "A:up"}},
        {"released outside", {{50, 50}, {150, 50}}, {"A:down", "A:up"}},
        {"left and came back", {{50, 50}, {250, 50}, {60, 60}}, {"A:down", "A:up", "A:click"}},
        {"pressed outside, released over", {{150, 50}, {50, 50}}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MoveMouse(c.path.front().x, c.path.front().y);
        input_->SetMouseButton(0, true);
        Frame();
        // Later points get one frame each, and the button goes up in the same frame as the last
        // move. In the three-point path the middle frame is therefore spent over B with the button
        // still held, which must not spoil the click on A.
        for (size_t i = 1; i < c.path.size(); ++i) {
            MoveMouse(c.path[i].x, c.path[i].y);
            if (i + 1 == c.path.size()) input_->SetMouseButton(0, false);
            Frame();
        }
        EXPECT_EQ(TakeTrace(), c.expected);
    }
}

// Item takes the press and its parent List the drag. When the pointer has moved far enough, List
// begins dragging and Item gets its up early, which also cancels its click. The move to (55, 50)
// is 5 pixels and stays a press; (50, 70) is 20 pixels from the press and starts the drag.
TEST_F(PointerTest, ADragPastTheThresholdTakesOverFromThePressedNode)
{
    Ref<PlainGraphic> list = AddTarget(canvasNode_, "List", 0, 0, 400, 400);
    Ref<PlainGraphic> item = AddTarget(list->Node(), "Item", 0, 0, 100, 100);
    Record<DragRecorder>(list->Node());
    Record<PressRecorder>(item->Node());

    struct Step {
        Vector2 mouse;
        bool held;
        Trace expected;
    };
    const Step steps[] = {
        {{50, 50}, true, {"Item:down"}},
        {{55, 50}, true, {}},  // within 10 pixels of the press
        {{50, 70}, true, {"List:begindrag", "Item:up", "List:drag"}},
        {{50, 70}, true, {}},  // no movement, no drag
        {{50, 90}, true, {"List:drag"}},
        {{50, 90}, false, {"List:enddrag"}},  // no click, no second up
    };
    for (const Step& step : steps) {
        MoveMouse(step.mouse.x, step.mouse.y);
        input_->SetMouseButton(0, step.held);
        Frame();
        EXPECT_EQ(TakeTrace(), step.expected) << step.mouse.x << ", " << step.mouse.y;
    }
}

// Here one node handles both press and drag, so the 30 pixel move does not take the press away
// from it. On release the order is up, click, then enddrag.
TEST_F(PointerTest, ADraggedPressedNodeStillClicks)
{
    Ref<PlainGraphic> slider = AddTarget(canvasNode_, "Slider", 0, 0, 400, 400);
    Record<DragRecorder>(slider->Node());
    Record<PressRecorder>(slider->Node());
    MoveMouse(50, 50);
    input_->SetMouseButton(0, true);
    Frame();
    MoveMouse(80, 50);
    Frame();
    input_->SetMouseButton(0, false);
    Frame();
    EXPECT_EQ(TakeTrace(), (Trace{"Slider:down", "Slider:begindrag", "Slider:drag", "Slider:up", "Slider:click",
                                  "Slider:enddrag"}));
}

TEST_F(PointerTest, ScrollGoesToTheNearestScrollHandler)
{
    Ref<PlainGraphic> view = AddTarget(canvasNode_, "View", 0, 0, 400, 400);
    AddTarget(view->Node(), "Row", 0, 0, 100, 100);
    // The cast holds because ScrollRecorder records only from OnScroll, which is given a
    // PointerEventData.
    Record<ScrollRecorder>(view->Node())->onEvent = [](const std::string&, BaseEventData& eventData) {
        EXPECT_EQ(static_cast<PointerEventData&>(eventData).scrollDelta, Vector2(0, -2));
    };
    // A frame with the pointer over the view but no scroll delta must send nothing, so the later
    // event can come only from the delta.
    MoveMouse(50, 50);
    Frame();
    EXPECT_TRUE(TakeTrace().empty());
    input_->SetMouseScrollDelta({0, -2});
    Frame();
    EXPECT_EQ(TakeTrace(), (Trace{"View:scroll"}));
}

// Each button has its own pointer id and reports itself in the event data. Button index 1 arrives
// as Right and 2 as Middle, each with a full down, up and click.
TEST_F(PointerTest, RightAndMiddleButtonsPressAndClickOnTheirOwn)
{
    Ref<PlainGraphic> target = AddTarget(canvasNode_, "Target", 0, 0, 100, 100);
    std::vector<PointerEventData::InputButton> buttons;
    std::vector<int32_t> ids;
    Record<PressRecorder>(target->Node())->onEvent = [&](const std::string& event, BaseEventData& eventData) {
        auto& pointer = static_cast<PointerEventData&>(eventData);
        if (event == "click") {
            buttons.push_back(pointer.button);
            ids.push_back(pointer.pointerId);
        }
    };
    ClickAt(50, 50, 1);
    ClickAt(50, 50, 2);
    EXPECT_EQ(TakeTrace(), (Trace{"Target:down", "Target:up", "Target:click", "Target:down", "Target:up",
                                  "Target:click"}));
    EXPECT_EQ(buttons, (std::vector{PointerEventData::InputButton::Right, PointerEventData::InputButton::Middle}));
    EXPECT_EQ(ids, (std::vector{PointerInputModule::kMouseRightId, PointerInputModule::kMouseMiddleId}));
}

// Two clicks in a row give counts 1 and 2. The long frame before the third click breaks the run,
// so it starts again at 1 although node and position are the same.
TEST_F(PointerTest, QuickPressesOfTheSameNodeCountUp)
{
    Ref<PlainGraphic> target = AddTarget(canvasNode_, "Target", 0, 0, 100, 100);
    std::vector<int32_t> counts;
    Record<PressRecorder>(target->Node())->onEvent = [&](const std::string& event, BaseEventData& eventData) {
        if (event == "click") counts.push_back(static_cast<PointerEventData&>(eventData).clickCount);
    };
    ClickAt(50, 50);
    ClickAt(50, 50);
    player_.StepFrame(0.5f);
    ClickAt(50, 50);
    EXPECT_EQ(counts, (std::vector<int32_t>{1, 2, 1}));
}

// A touch has no hover before it lands, so Began sends enter along with down, and the end of the
// touch sends exit.
TEST_F(PointerTest, TouchesEnterPressClickAndExit)
{
    Ref<PlainGraphic> target = AddTarget(canvasNode_, "Target", 0, 0, 100, 100);
    Record<HoverRecorder>(target->Node());
    Record<PressRecorder>(target->Node());

    Touch(3, 50, 50, TouchPhase::Began);
    EXPECT_EQ(TakeTrace(), (Trace{"Target:enter", "Target:down"}));
    Touch(3, 52, 50, TouchPhase::Moved);
    EXPECT_TRUE(TakeTrace().empty());
    // The pointer data is filed under the finger id while the touch lasts and is gone once it has
    // ended.
    ASSERT_NE(module_->GetPointerData(3), nullptr);
    Touch(3, 52, 50, TouchPhase::Ended);
    EXPECT_EQ(TakeTrace(), (Trace{"Target:up", "Target:click", "Target:exit"}));
    EXPECT_EQ(module_->GetPointerData(3), nullptr);

    // A canceled touch releases and leaves the node like an ended one, but sends no click.
    Touch(4, 50, 50, TouchPhase::Began);
    Touch(4, 50, 50, TouchPhase::Canceled);
    EXPECT_EQ(TakeTrace(), (Trace{"Target:enter", "Target:down", "Target:up", "Target:exit"}));
}

TEST_F(PointerTest, AThrowingHandlerIsLoggedAndTheRestGoesOn)
{
    Ref<PlainGraphic> target = AddTarget(canvasNode_, "Target", 0, 0, 100, 100);
    // The recorder writes to the trace before it calls onEvent, so the down still shows up in the
    // trace although the handler throws.
    Record<PressRecorder>(target->Node())->onEvent = [](const std::string& event, BaseEventData&) {
        if (event == "down") throw std::runtime_error("down failed");
    };
    Record<ClickRecorder>(target->Node());
    LogCapture capture;
    ClickAt(50, 50);
    // Both recorders on the node handle clicks, hence two click entries. The exception from the
    // down stops neither the up nor the clicks.
    EXPECT_EQ(TakeTrace(), (Trace{"Target:down", "Target:up", "Target:click", "Target:click"}));
    EXPECT_EQ(capture.Count(LogLevel::Error, "down failed"), 1);
}

// Disabling the system in the middle of a press sends up and exit at once, without waiting for a
// frame, and drops the click.
TEST_F(PointerTest, DisablingTheEventSystemReleasesWithoutAClick)
{
    Ref<PlainGraphic> target = AddTarget(canvasNode_, "Target", 0, 0, 100, 100);
    Record<HoverRecorder>(target->Node());
    Record<PressRecorder>(target->Node());
    MoveMouse(50, 50);
    input_->SetMouseButton(0, true);
    Frame();
    EXPECT_EQ(TakeTrace(), (Trace{"Target:enter", "Target:down"}));

    eventSystem_->Enabled(false);
    EXPECT_EQ(TakeTrace(), (Trace{"Target:up", "Target:exit"}));
    // The press was already let go, so the real release must not produce a second up.
    input_->SetMouseButton(0, false);
    Frame();
    EXPECT_TRUE(TakeTrace().empty());

    eventSystem_->Enabled(true);
    // The mouse has not moved since before the disable, yet enter comes again, because the disable
    // cleared the hover state.
    ClickAt(50, 50);
    EXPECT_EQ(TakeTrace(), (Trace{"Target:enter", "Target:down", "Target:up", "Target:click"}));
}

// The system is switched off from inside its own dispatch. Whatever is still owed to the node is
// delivered once: after a stop in down, both up and exit; after a stop in up or click, just the
// exit.
TEST_F(PointerTest, AHandlerThatDisablesTheEventSystemStopsTheFrame)
{
    Ref<PlainGraphic> target = AddTarget(canvasNode_, "Target", 0, 0, 100, 100);
    Record<HoverRecorder>(target->Node());
    Ref<DragRecorder> drag = Record<DragRecorder>(target->Node());
    Ref<PressRecorder> press = Record<PressRecorder>(target->Node());

    struct Case {
        const char* stopAt;
        Trace expected;
    };
    const Case cases[] = {
        {"down", {"Target:enter", "Target:down", "Target:up", "Target:exit"}},
        {"up", {"Target:enter", "Target:down", "Target:up", "Target:exit"}},
        {"click", {"Target:enter", "Target:down", "Target:up", "Target:click", "Target:exit"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stopAt);
        const std::string stopAt = c.stopAt;
        // The lambda captures stopAt by reference, and stopAt lives for one pass of the loop. The
        // hook has to be cleared before the pass ends.
        press->onEvent = [&](const std::string& event, BaseEventData&) {
            if (event == stopAt) eventSystem_->Enabled(false);
        };
        MoveMouse(50, 50);
        input_->SetMouseButton(0, true);
        Frame();
        input_->SetMouseButton(0, false);
        Frame();
        EXPECT_EQ(TakeTrace(), c.expected);
        EXPECT_FALSE(module_->IsPointerOverNode());
        press->onEvent = nullptr;
        eventSystem_->Enabled(true);
        // Moving off the target before the next frame lets the following case begin with a fresh
        // enter; the trace is then emptied for the same reason.
        MoveMouse(700, 500);
        Frame();
        TakeTrace();
    }
}

// Target's only recorder is disabled, so the search for a click handler goes past it up to the
// canvas.
TEST_F(PointerTest, ADisabledHandlerGetsNothing)
{
    Ref<PlainGraphic> target = AddTarget(canvasNode_, "Target", 0, 0, 100, 100);
    Record<PressRecorder>(target->Node())->Enabled(false);
    Record<ClickRecorder>(canvasNode_);
    ClickAt(50, 50);
    EXPECT_EQ(TakeTrace(), (Trace{"Canvas:click"}));
}

}  // namespace
}  // namespace Engine::UI::Testing
