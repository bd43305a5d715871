/*
 * Drives a scripted input source through a test player and checks what the input queries answer
 * frame by frame. Key and button changes are scripted first and show only once the player steps a
 * frame, so those tests alternate between setting, stepping and reading. Axes, touches and pen
 * events are read back straight after being set, with no step between. The fixture makes its
 * scripted input the current service, while the later tests swap that service themselves or look
 * keys up by name.
 */
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

#include "platform/core/exceptions.h"
#include "platform/engine/testing/test_player.h"
#include "platform/ui/scripted_input.h"

namespace Engine {
namespace {

class ScriptedInputTest : public ::testing::Test {
protected:
    // Members are built before this body runs, the player first, so the scripted input replaces
    // whatever service was current once the player exists.
    ScriptedInputTest() { InputService::SetCurrent(input_); }

    TestPlayer player_;
    std::shared_ptr<ScriptedInput> input_ = std::make_shared<ScriptedInput>();
};

struct KeyState {
    bool held;
    bool down;
    bool up;
};

// The checks are non-fatal, so one wrong step still lets the later steps report; the step number
// is the row of the table being run.
void ExpectKey(const InputService& input, KeyCode key, KeyState expected, int step)
{
    EXPECT_EQ(input.GetKey(key), expected.held) << "step " << step;
    EXPECT_EQ(input.GetKeyDown(key), expected.down) << "step " << step;
    EXPECT_EQ(input.GetKeyUp(key), expected.up) << "step " << step;
}

TEST_F(ScriptedInputTest, HeldStatesChangeAtTheNextFrameWithOneFrameEdges)
{
    struct Step {
        // Empty means no call before that frame, which is how a row checks that an edge fades
        // while the held state stays.
        std::optional<bool> set;  // scripted before the frame
        KeyState after;           // read after the frame ran
    };
    // Press gives held and down, an idle frame keeps held alone, release gives up alone, another
    // idle frame clears everything, and the last row shows that a second press raises down again.
    const Step steps[] = {
        {true, {true, true, false}},   {std::nullopt, {true, false, false}}, {false, {false, false, true}},
        {std::nullopt, {false, false, false}}, {true, {true, true, false}},
    };
    int index = 0;
    for (const Step& step : steps) {
        if (step.set) {
            // Read before and after the call with no frame between, so the two answers must match
            // whichever way the key is changing.
            const bool before = input_->GetKey(KeyCode::Space);
            input_->SetKey(KeyCode::Space, *step.set);
            EXPECT_EQ(input_->GetKey(KeyCode::Space), before) << "a change waits for the next frame";
        }
        player_.StepFrame();
        ExpectKey(*input_, KeyCode::Space, step.after, index++);
    }
}

TEST_F(ScriptedInputTest, PressAndReleaseBeforeOneFrameCancelOut)
{
    // Both calls land before the same frame, so the button goes from released to released and
    // neither edge may appear.
    input_->SetButton("Fire", true);
    input_->SetButton("Fire", false);
    player_.StepFrame();
    EXPECT_FALSE(input_->GetButton("Fire"));
    EXPECT_FALSE(input_->GetButtonDown("Fire"));
    EXPECT_FALSE(input_->GetButtonUp("Fire"));
}

TEST_F(ScriptedInputTest, ChangesScriptedDuringAFrameShowFromTheNextOne)
{
    // Starts true so that the check below also fails if the hook never reaches its branch.
    bool heldInFrame = true;
    // A routine-free way to act inside a frame: a frame hook.
    FrameLoop::AddFrameHook(FramePhase::ManagerUpdate, [&] {
        // The press is scripted in the second of the two frames stepped below, and read back
        // inside that same frame.
        if (Time::FrameCount() == 2) {
            input_->SetMouseButton(1, true);
            heldInFrame = input_->GetMouseButton(1);
        }
    });
    player_.StepFrames(2);
    EXPECT_FALSE(heldInFrame);
    // Frame 2 has ended by now and the press still does not show; it takes the third step to bring
    // it in, together with its down edge.
    EXPECT_FALSE(input_->GetMouseButton(1));
    player_.StepFrame();
    EXPECT_TRUE(input_->GetMouseButton(1));
    EXPECT_TRUE(input_->GetMouseButtonDown(1));
}

TEST_F(ScriptedInputTest, MouseButtonsAreKeysAndCountForAnyKey)
{
    input_->SetMouseButton(0, true);
    player_.StepFrame();
    EXPECT_TRUE(input_->GetKey(KeyCode::Mouse0));
    EXPECT_TRUE(input_->GetKey("mouse 0"));
    EXPECT_TRUE(input_->anyKey());
    EXPECT_TRUE(input_->anyKeyDown());
    player_.StepFrame();
    EXPECT_TRUE(input_->anyKey());
    // The down answer lasts one frame like a single key's, while anyKey stays true for as long as
    // the button is held.
    EXPECT_FALSE(input_->anyKeyDown());

    // Reading and scripting treat a bad index differently: a query answers false, a change throws.
    EXPECT_FALSE(input_->GetMouseButton(9));
    EXPECT_THROW(input_->SetMouseButton(7, true), ArgumentOutOfRangeException);
}

TEST_F(ScriptedInputTest, UnknownButtonsAndAxesAnswerNothing)
{
    input_->SetAxis("Horizontal", 0.5f);
    input_->SetAxisRaw("Horizontal", 1.0f);
    // No frame is stepped first: axis values apply at once, and the smoothed and raw values are
    // kept apart.
    EXPECT_EQ(input_->GetAxis("Horizontal"), 0.5f);
    EXPECT_EQ(input_->GetAxisRaw("Horizontal"), 1.0f);
    EXPECT_EQ(input_->GetAxis("Vertical"), 0.0f);
    EXPECT_FALSE(input_->GetButton("Jump"));
    EXPECT_FALSE(input_->GetButtonDown("Jump"));
}

TEST_F(ScriptedInputTest, ResetInputAxesZeroesAxesAndReleasesWithoutUpEdges)
{
    input_->SetAxis("Horizontal", 0.5f);
    input_->SetKey(KeyCode::A, true);
    input_->SetButton("Fire", true);
    player_.StepFrame();
    // The reset acts at once, so the three reads below need no frame in between.
    input_->ResetInputAxes();
    EXPECT_EQ(input_->GetAxis("Horizontal"), 0.0f);
    EXPECT_FALSE(input_->GetKey(KeyCode::A));
    EXPECT_FALSE(input_->GetButton("Fire"));
    // This frame is where an up edge would appear if the reset counted as an ordinary release.
    player_.StepFrame();
    EXPECT_FALSE(input_->GetKeyUp(KeyCode::A));
    EXPECT_FALSE(input_->GetButtonUp("Fire"));
    EXPECT_EQ(input_->resetInputAxesCount(), 1);
}

TEST_F(ScriptedInputTest, IndexedQueriesOutsideTheirListsThrow)
{
    // With one touch, index 0 is the only valid one, so -1 and 1 test the nearest index on either
    // side.
    input_->SetTouches({Touch{.fingerId = 4, .phase = TouchPhase::Moved}});
    EXPECT_EQ(input_->touchCount(), 1);
    EXPECT_EQ(input_->GetTouch(0).fingerId, 4);
    EXPECT_EQ(input_->touches().size(), 1u);
    for (int32_t index : {-1, 1}) {
        try {
            input_->GetTouch(index);
            // Reached only when the call did not throw, which would otherwise pass unnoticed.
            ADD_FAILURE() << "index " << index;
        } catch (const ArgumentOutOfRangeException& error) {
            EXPECT_STREQ(error.what(), "Index out of bounds.");
        }
    }
    EXPECT_THROW(input_->GetPenEvent(0), ArgumentOutOfRangeException);
    EXPECT_THROW(input_->GetAccelerationEvent(0), ArgumentOutOfRangeException);
}

TEST_F(ScriptedInputTest, PenContactsBecomeTheLastContactUntilCleared)
{
    input_->AddPenEvent(PenData{.pressure = 0.5f, .contactType = PenEventType::PenDown});
    // A no-contact event is counted but does not replace the last contact, so the pen-down with
    // pressure 0.5 is still reported below.
    input_->AddPenEvent(PenData{.pressure = 0.2f, .contactType = PenEventType::NoContact});
    EXPECT_EQ(input_->penEventCount(), 2);
    EXPECT_EQ(input_->GetLastPenContactEvent().contactType, PenEventType::PenDown);
    EXPECT_EQ(input_->GetLastPenContactEvent().pressure, 0.5f);
    input_->ClearLastPenContactEvent();
    EXPECT_EQ(input_->GetLastPenContactEvent().contactType, PenEventType::NoContact);
    input_->ResetPenEvents();
    EXPECT_EQ(input_->penEventCount(), 0);
}

TEST(InputService, NoneInstallsAFreshDefaultAndAResetDoesToo)
{
    TestPlayer player;
    auto scripted = std::make_shared<ScriptedInput>();
    // A non-zero position tells this input from a fresh default, whose mouse position reads zero.
    scripted->SetMousePosition({5.0f, 6.0f, 0.0f});
    InputService::SetCurrent(scripted);
    EXPECT_EQ(&InputService::Current(), scripted.get());
    InputService::SetCurrent(nullptr);
    EXPECT_NE(&InputService::Current(), scripted.get());
    EXPECT_EQ(InputService::Current().mousePosition(), Vector3::Zero);

    // Installed again so that the reset has a scripted input to replace.
    InputService::SetCurrent(scripted);
    ResetEngineForTests();
    EXPECT_NE(&InputService::Current(), scripted.get());
}

TEST(KeyCodeNames, KnownNamesMapToTheirKeys)
{
    const std::pair<const char*, KeyCode> cases[] = {
        {"a", KeyCode::A},          {"z", KeyCode::Z},          {"0", KeyCode::Alpha0},
        {"9", KeyCode::Alpha9},     {"space", KeyCode::Space},  {"return", KeyCode::Return},
        {"escape", KeyCode::Escape}, {"up", KeyCode::UpArrow},  {"left shift", KeyCode::LeftShift},
        {"right ctrl", KeyCode::RightControl}, {"f1", KeyCode::F1}, {"f12", KeyCode::F12},
        {"mouse 0", KeyCode::Mouse0}, {"mouse 6", KeyCode::Mouse6},
    };
    for (const auto& [name, key] : cases) EXPECT_EQ(KeyCodeFromName(name), key) << name;
}

TEST(KeyCodeNames, UnknownNamesAreRefusedByTheService)
{
    TestPlayer player;
    // Near misses of valid names: wrong case, function keys outside 1 to 12, a leading zero, a
    // mouse button past 6, a missing number and a doubled space. Matching is therefore exact.
    for (const char* name : {"", "A", "f0", "f13", "f01", "mouse 7", "mouse", "Space", "left  shift"}) {
        EXPECT_FALSE(KeyCodeFromName(name)) << name;
        try {
            InputService::Current().GetKey(name);
            ADD_FAILURE() << name;
        } catch (const ArgumentException& error) {
            EXPECT_EQ(std::string(error.what()), std::string("Input Key named: ") + name + " is unknown");
        }
    }
}

}  // namespace
}  // namespace Engine
