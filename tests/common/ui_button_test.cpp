/*
 * Checks a button that shrinks its node while pressed, and the click event it raises. The fixture
 * puts one button on a canvas, and the tests move a simulated mouse and run a frame so that the
 * input takes effect, then read the scale and the click count. The last two tests leave the
 * pointer out and call the button or the event directly, to pin down listener order and removal.
 */
#include "common/ui_button.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/platform/ui/event_test_scene.h"

namespace {

using Engine::Ref;
using Engine::Vector3;

class UIButtonTest : public Engine::UI::Testing::EventTest {
protected:
    UIButtonTest()
    {
        Ref<Engine::UI::Testing::PlainGraphic> graphic = AddTarget(canvasNode_, "Button", 100, 100, 100, 100);
        // Set before the button is added, since the button takes the scale it finds at its
        // creation as the one to return to. The uneven value shows that pressing scales each axis
        // in proportion.
        graphic->GetTransform()->LocalScale({2, 1, 1});
        button_ = graphic->Node()->AddComponent<UIButton>();
        button_->onClick().AddListener([this] { ++clicks_; });
    }

    Vector3 Scale() const { return button_->GetTransform()->LocalScale(); }

    Ref<UIButton> button_;
    int clicks_ = 0;
};

// Compares as floats with a tolerance, because 2 times 0.96 need not be the exact value written as
// 1.92.
void ExpectScale(const Vector3& actual, const Vector3& expected)
{
    EXPECT_FLOAT_EQ(actual.x, expected.x);
    EXPECT_FLOAT_EQ(actual.y, expected.y);
    EXPECT_FLOAT_EQ(actual.z, expected.z);
}

TEST_F(UIButtonTest, ShrinksWhilePressedAndRestoresOnRelease)
{
    EXPECT_EQ(button_->transition(), Engine::UI::Selectable::Transition::None);
    MoveMouse(150, 150);
    input_->SetMouseButton(0, true);
    Frame();
    // Pressed is 0.96 of the resting scale: 2 becomes 1.92 and 1 becomes 0.96.
    ExpectScale(Scale(), {1.92f, 0.96f, 0.96f});
    input_->SetMouseButton(0, false);
    Frame();
    ExpectScale(Scale(), {2, 1, 1});
    EXPECT_EQ(clicks_, 1);
}

TEST_F(UIButtonTest, DraggingOffRestoresAndReleasingOffDoesNotClick)
{
    MoveMouse(150, 150);
    input_->SetMouseButton(0, true);
    Frame();
    // The mouse button is still down here; leaving the target is enough to restore the scale, and
    // the later release then finds no click to finish.
    MoveMouse(500, 500);
    Frame();
    ExpectScale(Scale(), {2, 1, 1});
    input_->SetMouseButton(0, false);
    Frame();
    EXPECT_EQ(clicks_, 0);
}

TEST_F(UIButtonTest, AScaleSetByOtherCodeIsOverwrittenByTheNextStateChange)
{
    // Hovering is a state change too, and it writes back the scale taken at creation, so this
    // value is lost.
    button_->GetTransform()->LocalScale({5, 5, 5});
    MoveMouse(150, 150);
    Frame();  // highlighted
    ExpectScale(Scale(), {2, 1, 1});
}

TEST_F(UIButtonTest, OnlyAnActiveInteractableButtonClicks)
{
    struct Case {
        const char* name;
        int button;
        bool interactable;
        int clicks;
    };
    const Case cases[] = {
        {"left", 0, true, 1},
        {"right", 1, true, 0},
        {"middle", 2, true, 0},
        {"not interactable", 0, false, 0},
    };
    for (const Case& c : cases) {
        clicks_ = 0;
        // The rows share one button, so each sets the flag itself; the last row leaves it off,
        // hence the reset after the loop.
        button_->interactable(c.interactable);
        ClickAt(150, 150, c.button);
        EXPECT_EQ(clicks_, c.clicks) << c.name;
    }

    button_->interactable(true);
    clicks_ = 0;
    button_->Press();
    EXPECT_EQ(clicks_, 1);
    // Press() obeys the same conditions as the pointer. It is tried once disabled but
    // interactable, then once enabled but not interactable, and the count stays at 1.
    button_->Enabled(false);
    button_->Press();
    button_->interactable(false);
    button_->Enabled(true);
    button_->Press();
    EXPECT_EQ(clicks_, 1);
}

TEST_F(UIButtonTest, AStateChangeBeforeCreationLeavesTheScaleAlone)
{
    Ref<Engine::SceneNode> node = AddRectNode(canvasNode_, "Later");
    // Adding a component to an inactive node puts off its creation step until the node is
    // activated, so no resting scale is known yet.
    node->SetActive(false);
    node->GetTransform()->LocalScale({3, 3, 3});
    Ref<UIButton> later = node->AddComponent<UIButton>();
    later->interactable(false);  // shown as disabled, before its creation step
    ExpectScale(node->GetTransform()->LocalScale(), {3, 3, 3});
    node->GetTransform()->LocalScale({4, 4, 4});
    node->SetActive(true);  // created now, with scale 4
    later->interactable(true);
    ExpectScale(node->GetTransform()->LocalScale(), {4, 4, 4});
}

TEST(UIButtonClickEvent, DataListenersFirstThenCodeListenersEachInAddOrder)
{
    Engine::TestPlayer player;
    Ref<UIButton> button = Engine::SceneNode::Create("Button")->AddComponent<UIButton>();
    std::vector<std::string> calls;
    button->onClick().AddListener([&] { calls.push_back("code 1"); });
    button->onClick().AddPersistentListener([&] { calls.push_back("data 1"); });
    button->onClick().AddListener([&] {
        calls.push_back("code 2");
        // Added while the event is being raised, so it must not run in that same round.
        button->onClick().AddListener([&] { calls.push_back("late"); });
    });
    button->onClick().AddPersistentListener([&] { calls.push_back("data 2"); });
    button->Press();
    EXPECT_EQ(calls, (std::vector<std::string>{"data 1", "data 2", "code 1", "code 2"}));

    calls.clear();
    button->onClick().RemoveAllListeners();  // the code-added ones
    button->Press();
    // The data listeners outlive the removal, while "late", added from code, goes with the others.
    EXPECT_EQ(calls, (std::vector<std::string>{"data 1", "data 2"}));
    EXPECT_EQ(button->onClick().GetPersistentEventCount(), 2);
}

TEST(UIButtonClickEvent, RemovingTakesTheLastEqualListener)
{
    int calls = 0;
    Engine::UI::ControlEvent<> event;
    const Engine::UI::ControlEvent<>::Listener listener = [&] { ++calls; };
    event.AddListener(listener);
    event.AddListener(listener);
    // Each call takes out one entry, so a listener added twice needs two removals, and a third
    // finds nothing and returns false.
    EXPECT_TRUE(event.RemoveListener(listener));
    event.Invoke();
    EXPECT_EQ(calls, 1);
    EXPECT_TRUE(event.RemoveListener(listener));
    EXPECT_FALSE(event.RemoveListener(listener));
    EXPECT_EQ(event.ListenerCount(), 0);
}

}  // namespace
