/*
 * Checks the static Input facade with its disable switch off and on, over a scripted service that
 * has something to report for every call tested. While disabled, polled axes, buttons and keys
 * read as neutral, touches and pen contact come back as cancelled, and calls such as the mouse
 * position still go through. The switch is static and outlives a test, so the fixture turns it off
 * again at the end.
 */
#include "common/input.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "platform/core/exceptions.h"
#include "platform/engine/test_reset.h"
#include "platform/engine/testing/test_player.h"
#include "platform/ui/scripted_input.h"

namespace {

using Engine::KeyCode;
using Engine::TouchPhase;

// Everything held, pressed this frame, touched and tilted.
class InputFacadeTest : public ::testing::Test {
protected:
    InputFacadeTest()
    {
        Engine::InputService::SetCurrent(input_);
        input_->SetAxis("Horizontal", 0.5f);
        input_->SetAxisRaw("Horizontal", 1.0f);
        input_->SetButton("Fire", true);
        input_->SetMouseButton(0, true);
        input_->SetKey(KeyCode::A, true);
        input_->SetTouches({Engine::Touch{.fingerId = 2, .position = {10, 20}, .phase = TouchPhase::Moved},
                            Engine::Touch{.fingerId = 3, .phase = TouchPhase::Began}});
        input_->AddPenEvent(Engine::PenData{.pressure = 0.7f, .contactType = Engine::PenEventType::PenDown});
        input_->SetMousePosition({30, 40, 0});
        input_->SetAcceleration({0, -1, 0});
        // Exactly one step: the presses count as new in this frame, which the Down rows rely on. A
        // second step would leave them held only.
        player_.StepFrame();
    }
    // Left on, the switch would silence input for whichever test runs next in this process.
    ~InputFacadeTest() override { Input::SetDisableInput(false); }

    Engine::TestPlayer player_;
    std::shared_ptr<Engine::ScriptedInput> input_ = std::make_shared<Engine::ScriptedInput>();
};

TEST_F(InputFacadeTest, NeutralValuesWhileDisabled)
{
    struct Case {
        const char* name;
        // True when the call reports something, which brings floats, flags and a count to one form
        // for the table.
        std::function<bool()> reportsInput;
    };
    const Case cases[] = {
        {"GetAxis", [] { return Input::GetAxis("Horizontal") != 0.0f; }},
        {"GetAxisRaw", [] { return Input::GetAxisRaw("Horizontal") != 0.0f; }},
        {"GetButton", [] { return Input::GetButton("Fire"); }},
        {"GetButtonDown", [] { return Input::GetButtonDown("Fire"); }},
        {"GetMouseButton", [] { return Input::GetMouseButton(0); }},
        {"GetMouseButtonDown", [] { return Input::GetMouseButtonDown(0); }},
        {"GetKey(code)", [] { return Input::GetKey(KeyCode::A); }},
        {"GetKeyDown(code)", [] { return Input::GetKeyDown(KeyCode::A); }},
        {"GetKey(name)", [] { return Input::GetKey("a"); }},
        {"GetKeyDown(name)", [] { return Input::GetKeyDown("a"); }},
        {"anyKey", [] { return Input::anyKey(); }},
        {"anyKeyDown", [] { return Input::anyKeyDown(); }},
        {"touchCount", [] { return Input::touchCount() != 0; }},
    };
    for (const Case& c : cases) {
        Input::SetDisableInput(false);
        // Read enabled first, to prove the input is there. Only then does the false reading below
        // show the work of the switch.
        EXPECT_TRUE(c.reportsInput()) << c.name << " enabled";
        Input::SetDisableInput(true);
        EXPECT_FALSE(c.reportsInput()) << c.name << " disabled";
    }

    // The up edges, a frame later.
    input_->SetButton("Fire", false);
    input_->SetMouseButton(0, false);
    input_->SetKey(KeyCode::A, false);
    // Up edges last for one frame, so both rounds of the loop read them without stepping again.
    player_.StepFrame();
    for (bool disabled : {false, true}) {
        Input::SetDisableInput(disabled);
        EXPECT_EQ(Input::GetButtonUp("Fire"), !disabled);
        EXPECT_EQ(Input::GetMouseButtonUp(0), !disabled);
        EXPECT_EQ(Input::GetKeyUp(KeyCode::A), !disabled);
        EXPECT_EQ(Input::GetKeyUp("a"), !disabled);
    }
}

TEST_F(InputFacadeTest, TouchesAndPenAreReportedCancelledWhileDisabled)
{
    Input::SetDisableInput(true);
    const Engine::Touch touch = Input::GetTouch(0);
    EXPECT_EQ(touch.phase, TouchPhase::Canceled);
    // Only the phase is replaced; finger and position are still those of the scripted touch.
    EXPECT_EQ(touch.fingerId, 2);
    EXPECT_EQ(touch.position, Engine::Vector2(10, 20));
    // The list keeps both touches while disabled, although touchCount gives 0 at the same time.
    const std::vector<Engine::Touch> all = Input::touches();
    ASSERT_EQ(all.size(), 2u);
    for (const Engine::Touch& each : all) EXPECT_EQ(each.phase, TouchPhase::Canceled);
    const Engine::PenData pen = Input::GetLastPenContactEvent();
    EXPECT_EQ(pen.contactType, Engine::PenEventType::NoContact);
    EXPECT_EQ(pen.pressure, 0.7f);

    Input::SetDisableInput(false);
    // The original phases return at once and without a new frame, so cancelling changed only what
    // was handed out and not the service's data.
    EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Moved);
    EXPECT_EQ(Input::touches()[1].phase, TouchPhase::Began);
    EXPECT_EQ(Input::GetLastPenContactEvent().contactType, Engine::PenEventType::PenDown);
}

TEST_F(InputFacadeTest, EverythingElseIsForwardedEitherWay)
{
    for (bool disabled : {false, true}) {
        Input::SetDisableInput(disabled);
        EXPECT_EQ(Input::mousePosition(), Engine::Vector3(30, 40, 0));
        EXPECT_EQ(Input::acceleration(), Engine::Vector3(0, -1, 0));
        EXPECT_EQ(Input::penEventCount(), 1);
        EXPECT_EQ(Input::GetPenEvent(0).pressure, 0.7f);
        EXPECT_TRUE(Input::mousePresent());
        // Writes false in the first round and true in the second, so the disabled round has to
        // bring about a real change in the service.
        Input::multiTouchEnabled(disabled);
        EXPECT_EQ(input_->multiTouchEnabled(), disabled);
        Input::compositionCursorPos({1, 2});
        EXPECT_EQ(input_->compositionCursorPos(), Engine::Vector2(1, 2));
    }
    // The switch is still on from the loop's last round, so this shows that the reset gets through
    // while disabled.
    Input::ResetInputAxes();
    EXPECT_EQ(input_->resetInputAxesCount(), 1);
}

TEST_F(InputFacadeTest, KeyNamesAreCheckedOnlyWhenTheServiceIsAsked)
{
    EXPECT_THROW(Input::GetKey("no such key"), Engine::ArgumentException);
    Input::SetDisableInput(true);
    // The same bad name gives false here, because the disabled facade answers before the name is
    // looked up.
    EXPECT_FALSE(Input::GetKey("no such key"));
}

TEST_F(InputFacadeTest, ATestResetClearsTheSwitch)
{
    Input::SetDisableInput(true);
    Engine::ResetEngineForTests();
    // Set again after the reset so that the axis has a source. Its 0.5 is then seen only if the
    // reset cleared the switch.
    Engine::InputService::SetCurrent(input_);
    EXPECT_TRUE(Input::GetAxis("Horizontal") != 0.0f);
}

}  // namespace
