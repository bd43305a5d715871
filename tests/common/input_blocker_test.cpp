/*
 * Drives InputBlocker components on a canvas through scripted input and checks that the Input
 * facade and the event systems go off and come back together. Each test starts with a button and a
 * touch held, so a block shows as a change in what Input reports. Blockers made by the helper
 * write their changes to one shared list, which tests compare as an ordered history. The alarm
 * tests then step frames of one second, since the alarm is noticed by a running frame and not by
 * the isBlock call.
 */
#include "common/input_blocker.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "common/input.h"
#include "common/ui_button.h"
#include "platform/core/log.h"
#include "tests/platform/ui/event_test_scene.h"

namespace {

using Common::InputBlocker;
using Engine::Ref;
using Engine::SceneNode;
using Engine::UI::EventSystem;

class InputBlockerTest : public Engine::UI::Testing::EventTest {
protected:
    // Runs one frame after the input is set, so a test's first check already sees the button and
    // the touch as held.
    InputBlockerTest()
    {
        input_->SetButton("Fire", true);
        input_->SetTouches({Engine::Touch{.fingerId = 1, .phase = Engine::TouchPhase::Stationary}});
        Frame();
    }

    Ref<InputBlocker> AddBlocker(std::string name)
    {
        Ref<InputBlocker> blocker = AddRectNode(canvasNode_, std::move(name))->AddComponent<InputBlocker>();
        // The handler is stored in the blocker it reports on, so it captures the raw pointer from
        // Get() and not another Ref.
        blocker->onBlockHandler = [this, blocker = blocker.Get()](bool isBlock) {
            handlerCalls_.emplace_back(blocker->Name(), isBlock);
        };
        return blocker;
    }

    // Input and event systems both blocked, or both free.
    void ExpectBlocked(bool blocked)
    {
        EXPECT_EQ(Input::GetButton("Fire"), !blocked);
        EXPECT_EQ(Input::touchCount(), blocked ? 0 : 1);
        // Touch 0 is read even when the count is 0: a block still hands the touch out, only with
        // its phase turned to Canceled.
        EXPECT_EQ(Input::GetTouch(0).phase,
                  blocked ? Engine::TouchPhase::Canceled : Engine::TouchPhase::Stationary);
        EXPECT_EQ(eventSystem_->Enabled(), !blocked);
        // Looks at the whole list as well as the fixture's own system, so a block that leaves some
        // other event system enabled fails here.
        EXPECT_EQ(EventSystem::EnabledEventSystems().empty(), blocked);
    }

    // Pairs of blocker name and new state, in call order. A test that runs several rounds has to
    // clear it between them.
    std::vector<std::pair<std::string, bool>> handlerCalls_;
};

TEST_F(InputBlockerTest, OneBlockerBlocksAndLifts)
{
    Ref<InputBlocker> blocker = AddBlocker("Blocker");
    ExpectBlocked(false);
    blocker->isBlock(true);
    ExpectBlocked(true);
    blocker->isBlock(true);  // the same value changes nothing
    blocker->isBlock(false);
    ExpectBlocked(false);
    // Three isBlock calls give two entries, because the repeated true does not reach the handler.
    EXPECT_EQ(handlerCalls_, (std::vector<std::pair<std::string, bool>>{{"Blocker", true}, {"Blocker", false}}));
}

TEST_F(InputBlockerTest, TwoBlockersHoldTheBlockUntilBothStop)
{
    // Both release orders are run, so the result can't depend on which blocker started the block.
    for (bool firstStopsFirst : {true, false}) {
        SCOPED_TRACE(firstStopsFirst);
        Ref<InputBlocker> a = AddBlocker("A");
        Ref<InputBlocker> b = AddBlocker("B");
        a->isBlock(true);
        b->isBlock(true);
        (firstStopsFirst ? a : b)->isBlock(false);
        ExpectBlocked(true);
        (firstStopsFirst ? b : a)->isBlock(false);
        ExpectBlocked(false);
        const std::string last = firstStopsFirst ? "B" : "A";
        // Only the blocker that changes the shared state is told. A starts the block, B joins it
        // unheard, and the last one to stop gets the false: B in the first round, A in the second.
        EXPECT_EQ(handlerCalls_, (std::vector<std::pair<std::string, bool>>{{"A", true}, {last, false}}));
        // Cleared before the nodes go. Neither blocker holds a block by now, so an entry added by
        // destroying them would show up in the next round's comparison.
        handlerCalls_.clear();
        Engine::DestroyImmediate(a->Node());
        Engine::DestroyImmediate(b->Node());
    }
}

TEST_F(InputBlockerTest, ANonBlockingBlockerLeavesAnotherOnesBlock)
{
    Ref<InputBlocker> holder = AddBlocker("Holder");
    Ref<InputBlocker> idle = AddBlocker("Idle");
    holder->isBlock(true);
    // Idle has isBlock false, so switching it off and on must neither take away nor add a part of
    // the block that Holder keeps.
    idle->Enabled(false);
    idle->Enabled(true);
    ExpectBlocked(true);
}

TEST_F(InputBlockerTest, DisablingLiftsAndEnablingReapplies)
{
    Ref<InputBlocker> blocker = AddBlocker("Blocker");
    blocker->isBlock(true);
    blocker->Enabled(false);
    ExpectBlocked(false);
    // Disabling lifts the effect but keeps the wish, which is what the later enable goes by.
    EXPECT_TRUE(blocker->isBlock());
    blocker->Enabled(true);
    ExpectBlocked(true);
    EXPECT_EQ(handlerCalls_, (std::vector<std::pair<std::string, bool>>{
                                 {"Blocker", true}, {"Blocker", false}, {"Blocker", true}}));
}

TEST_F(InputBlockerTest, AWishOfADisabledBlockerWaitsForItsEnable)
{
    Ref<InputBlocker> blocker = AddBlocker("Blocker");
    blocker->Enabled(false);
    blocker->isBlock(true);
    ExpectBlocked(false);
    blocker->Enabled(true);
    ExpectBlocked(true);

    // One that never was enabled and is destroyed leaves nothing behind.
    Ref<SceneNode> inactive = AddRectNode(canvasNode_, "Inactive");
    // Set inactive before the component is added, so the blocker never gets enabled and its
    // isBlock(true) stays a mere wish.
    inactive->SetActive(false);
    Ref<InputBlocker> never = inactive->AddComponent<InputBlocker>();
    never->isBlock(true);
    Engine::DestroyImmediate(inactive);
    // This is the last real part of the block. Had the destroyed blocker been counted, input would
    // stay blocked here.
    blocker->isBlock(false);
    ExpectBlocked(false);
}

TEST_F(InputBlockerTest, DestroyingABlockingBlockerLiftsItsPart)
{
    Ref<InputBlocker> blocker = AddBlocker("Blocker");
    blocker->isBlock(true);
    Engine::DestroyImmediate(blocker->Node());
    ExpectBlocked(false);
}

TEST_F(InputBlockerTest, TheBlockKeepsItsEventSystemsWhenTheApplierIsGone)
{
    Ref<InputBlocker> applier = AddBlocker("Applier");
    Ref<InputBlocker> holder = AddBlocker("Holder");
    applier->isBlock(true);
    holder->isBlock(true);
    // The applier is the one whose call turned the event systems off. What is needed to turn them
    // on again must outlive it, since Holder's stop does that work.
    Engine::DestroyImmediate(applier->Node());
    ExpectBlocked(true);
    holder->isBlock(false);
    ExpectBlocked(false);
}

TEST_F(InputBlockerTest, AnEventSystemDestroyedDuringTheBlockIsSkipped)
{
    Ref<SceneNode> otherNode = SceneNode::Create("Other");
    Ref<EventSystem> other = otherNode->AddComponent<EventSystem>();
    Ref<InputBlocker> blocker = AddBlocker("Blocker");
    blocker->isBlock(true);
    EXPECT_FALSE(other->Enabled());
    Engine::DestroyImmediate(otherNode);
    blocker->isBlock(false);
    // An exact match: the fixture's system is enabled again, and the one destroyed while switched
    // off is not in the list.
    EXPECT_EQ(EventSystem::EnabledEventSystems(), (std::vector{eventSystem_}));
}

TEST_F(InputBlockerTest, APressedButtonComesBackUpWhenInputIsBlocked)
{
    Ref<Engine::UI::Testing::PlainGraphic> graphic = AddTarget(canvasNode_, "Button", 0, 0, 100, 100);
    Ref<UIButton> button = graphic->Node()->AddComponent<UIButton>();
    int clicks = 0;
    button->onClick().AddListener([&] { ++clicks; });
    Ref<InputBlocker> blocker = AddBlocker("Blocker");
    input_->SetTouches({});  // the mouse drives the pointer only without touches
    MoveMouse(50, 50);
    input_->SetMouseButton(0, true);
    Frame();
    EXPECT_FLOAT_EQ(button->GetTransform()->LocalScale().x, 0.96f);
    blocker->isBlock(true);
    // No frame runs between the block and this check, so the press has to be released within the
    // isBlock call itself.
    EXPECT_FLOAT_EQ(button->GetTransform()->LocalScale().x, 1.0f);
    // The mouse goes up while input is blocked. Neither that frame nor the one after the block may
    // turn the broken press into a click.
    input_->SetMouseButton(0, false);
    Frame();
    blocker->isBlock(false);
    Frame();
    EXPECT_EQ(clicks, 0);
}

TEST_F(InputBlockerTest, ALongBlockRaisesGrowingAlarms)
{
    Ref<InputBlocker> blocker = AddBlocker("Panel");
    std::vector<std::pair<std::string, float>> alarms;
    blocker->blockAlarmHandler = [&](const std::string& path, float seconds) { alarms.emplace_back(path, seconds); };
    blocker->isBlock(true);
    // With one-second frames the first alarm comes at about 21 s and the second about 51 s later,
    // at 72 s, so 75 frames hold exactly two.
    player_.StepFrames(75, 1.0f);
    // Seen once a frame: the first frame past 20 s, then past 50 s more.
    ASSERT_EQ(alarms.size(), 2u);
    EXPECT_EQ(alarms[0].first, "Canvas/Panel");
    EXPECT_GT(alarms[0].second, 20.0f);
    // A frame can overshoot the limit by up to its own second. The small extra allows for float
    // rounding.
    EXPECT_LE(alarms[0].second, 21.0f + 1e-3f);
    EXPECT_GT(alarms[1].second, 50.0f);
    EXPECT_LE(alarms[1].second, 51.0f + 1e-3f);
    // The limit grows by a factor of 2.5 with each alarm: 20, 50, then 125, which is the wait for
    // a third.
    EXPECT_FLOAT_EQ(blocker->blockAlarmTime, 125.0f);

    blocker->isBlock(false);
    Frame();
    EXPECT_FLOAT_EQ(blocker->blockAlarmTime, 125.0f);  // not reset
}

TEST_F(InputBlockerTest, WithoutAHandlerTheAlarmIsLogged)
{
    Ref<InputBlocker> blocker = AddBlocker("Panel");
    blocker->isBlock(true);
    Engine::LogCapture capture;
    // Enough frames to pass the 20 s limit once, far short of the next one, so a single message is
    // expected.
    player_.StepFrames(22, 1.0f);
    EXPECT_EQ(capture.Messages(Engine::LogLevel::Error),
              (std::vector<std::string>{"The Input has been blocked for 21 seconds! Canvas/Panel"}));
}

TEST_F(InputBlockerTest, NoAlarmWithoutAutoBlockAlarm)
{
    Ref<InputBlocker> blocker = AddBlocker("Panel");
    blocker->autoBlockAlarm = false;
    int alarms = 0;
    blocker->blockAlarmHandler = [&](const std::string&, float) { ++alarms; };
    blocker->isBlock(true);
    // With alarms on, 100 s would pass both the first and the second limit.
    player_.StepFrames(100, 1.0f);
    EXPECT_EQ(alarms, 0);
    ExpectBlocked(true);
}

TEST_F(InputBlockerTest, AReenabledBlockerKeepsItsIntervalStart)
{
    Ref<InputBlocker> blocker = AddBlocker("Panel");
    std::vector<float> alarms;
    blocker->blockAlarmHandler = [&](const std::string&, float seconds) { alarms.push_back(seconds); };
    blocker->isBlock(true);
    player_.StepFrames(16, 1.0f);
    blocker->Enabled(false);
    // The 16 s before the disable are too short for an alarm. These 10 s count too although
    // nothing is blocked, so the interval is past 20 s when the blocker returns and one more frame
    // raises the alarm. An interval restarted on enable would raise none.
    player_.StepFrames(10, 1.0f);
    blocker->Enabled(true);
    player_.StepFrame(1.0f);
    ASSERT_EQ(alarms.size(), 1u);
    EXPECT_NEAR(alarms[0], 26.0f, 1e-3f);
}

TEST_F(InputBlockerTest, PathRunsFromTheRoot)
{
    Ref<InputBlocker> blocker = AddBlocker("Panel");
    EXPECT_EQ(blocker->GetPath(), "Canvas/Panel");
    Ref<SceneNode> deeper = AddRectNode(blocker->Node(), "Deeper");
    // The path ends with the blocker's own node and grows by one name for each level below the
    // root.
    EXPECT_EQ(deeper->AddComponent<InputBlocker>()->GetPath(), "Canvas/Panel/Deeper");
}

}  // namespace
