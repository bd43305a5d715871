// AnimatorHelper against the platform's animator: plays, parameters, the
// four animation events by function name, the one-shot completion of a
// try-play (chaining, throwing, destroying the node) and the helper
// without an animator.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "platform/animation/animation_clip.h"
#include "platform/animation/animator.h"
#include "platform/animation/animator_controller.h"
#include "platform/core/log.h"
#include "platform/engine/scene_node.h"
#include "platform/engine/testing/test_player.h"
#include "tests/support/allocation_counter/allocation_counter.h"
#include "widgets/scene/animator_helper.h"

namespace {

using Engine::AnimationClip;
using Engine::AnimationEvent;
using Engine::Animator;
using Engine::AnimatorController;
using Engine::NewObject;
using Engine::Ref;
using Engine::SceneNode;
using testing::ElementsAre;
using testing::IsEmpty;
using IntAction = AnimatorHelper::IntAction;
using StringAction = AnimatorHelper::StringAction;

// A quarter of a second is exact in binary, so summed frames land exactly on the event times:
// Attack's events at 0.25, 0.5 and 1.0 fall on frames 1, 2 and 4.
constexpr float kFrame = 0.25f;
// Its length forces a heap buffer, so a copy made while the event is delivered would show up in
// the allocation count.
const std::string kLongText = "a text longer than any small-string buffer holds";

// Event times are seconds from the start of the clip, not fractions of its length: Die is 0.5 long
// and its event at 0.5 is its end.
Ref<AnimationClip> MakeClip(float length, bool looping, std::vector<AnimationEvent> events)
{
    Ref<AnimationClip> clip = NewObject<AnimationClip>();
    clip->length(length);
    clip->isLooping(looping);
    for (AnimationEvent& event : events) clip->AddEvent(std::move(event));
    return clip;
}

// Idle (entry, looping, no completion), Attack (int and text actions, int
// completion at its end), Die (text completion), and three parameters.
Ref<AnimatorController> MakeController()
{
    Ref<AnimatorController> controller = NewObject<AnimatorController>();
    // No other clip sends 1, so an "int 1" among the recorded calls would reveal that Idle had
    // been running.
    controller->AddState("Idle", MakeClip(1.0f, true, {{0.5f, "OnActionInt", int32_t{1}}}));
    controller->AddState("Attack", MakeClip(1.0f, false,
                                            {{0.25f, "OnActionInt", int32_t{5}},
                                             {0.5f, "OnActionString", std::string("hit")},
                                             {1.0f, "OnCompleteActionInt", int32_t{7}}}));
    controller->AddState("Die", MakeClip(0.5f, false, {{0.5f, "OnCompleteActionString", std::string("dead")}}));
    controller->AddParameter("speed", Engine::AnimatorControllerParameterType::Float);
    controller->AddParameter("hits", Engine::AnimatorControllerParameterType::Int);
    controller->AddParameter("armed", Engine::AnimatorControllerParameterType::Bool);
    return controller;
}

// Records both kinds of action event in one list, so tests can check their order across the two
// callbacks. The completion callbacks start out unset and are left to each test.
class AnimatorHelperTest : public ::testing::Test {
protected:
    AnimatorHelperTest()
    {
        node_ = SceneNode::Create("Hero");
        animator_ = node_->AddComponent<Animator>();
        animator_->runtimeAnimatorController(MakeController());
        helper_ = node_->AddComponent<AnimatorHelper>();
        helper_->OnActionIntCallback = [this](int32_t value) { calls_.push_back("int " + std::to_string(value)); };
        helper_->OnActionStringCallback = [this](const std::string& text) { calls_.push_back("text " + text); };
    }

    // Tries each state of MakeController by name on layer 0; a state added there has to be added
    // here too, or it reads as empty.
    std::string State() const
    {
        for (const char* name : {"Idle", "Attack", "Die"}) {
            if (animator_->GetCurrentAnimatorStateInfo(0).IsName(name)) return name;
        }
        return "";
    }

    // Declared first, so it exists before the constructor body creates the node and is destroyed
    // after the other members.
    Engine::TestPlayer player_;
    // Captures from the start of each test, so the counts cover the whole test and not just the
    // latest step.
    Engine::LogCapture logs_;
    Ref<SceneNode> node_;
    Ref<Animator> animator_;
    Ref<AnimatorHelper> helper_;
    std::vector<std::string> calls_;
};

TEST_F(AnimatorHelperTest, ActionEventsReachTheirCallbacksAndACompletionDisablesTheAnimator)
{
    // Notes whether the animator is enabled at the moment of the call, which shows that it is
    // switched off before the callback runs and not afterwards.
    helper_->OnCompleteActionIntCallback = [this](int32_t value) {
        calls_.push_back("complete " + std::to_string(value) + (animator_->Enabled() ? " enabled" : " disabled"));
    };
    // Play has to work from a disabled animator, because a completed animation leaves it in that
    // state.
    animator_->Enabled(false);
    helper_->Play("Attack");
    EXPECT_TRUE(animator_->Enabled());
    player_.StepFrames(4, kFrame);
    EXPECT_THAT(calls_, ElementsAre("int 5", "text hit", "complete 7 disabled"));
    EXPECT_FALSE(animator_->Enabled());
    EXPECT_TRUE(helper_->OnCompleteActionIntCallback) << "a callback set by hand persists";

    // Without auto-disable the animator goes on; from a normalized time.
    calls_.clear();
    helper_->IsAutoDisableAnim = false;
    // Half of a 1.0 long clip is 0.5, so two frames reach the end. The text event sits exactly at
    // the starting point and is not sent, which leaves the completion alone in the list.
    helper_->Play("Attack", 0.5f);
    player_.StepFrames(2, kFrame);
    EXPECT_THAT(calls_, ElementsAre("complete 7 enabled"));
    EXPECT_TRUE(animator_->Enabled());

    // Stepped by hand at once; cleared callbacks are not called.
    calls_.clear();
    helper_->Play("Attack");
    helper_->Stop();
    EXPECT_FALSE(animator_->Enabled());
    // A step of zero puts the requested state in place without moving time. The next step of 0.3
    // then passes the event at 0.25, although the animator is disabled.
    helper_->UpdateAnimator(0.0f);
    helper_->UpdateAnimator(0.3f);
    EXPECT_THAT(calls_, ElementsAre("int 5"));
    helper_->CleanCallbacks();
    // This step runs past the text at 0.5 and the completion at 1.0, so an unchanged list shows
    // that the callbacks are really gone.
    helper_->UpdateAnimator(1.0f);
    EXPECT_THAT(calls_, ElementsAre("int 5"));
    EXPECT_FALSE(helper_->OnActionIntCallback || helper_->OnActionStringCallback ||
                 helper_->OnCompleteActionIntCallback || helper_->OnCompleteActionStringCallback);
}

TEST_F(AnimatorHelperTest, ATryPlayWithoutTheCompletionEventStopsAndInstallsNothing)
{
    bool handSet = false;
    // Both completion callbacks are set by hand first, so a refused try-play that cleared or
    // replaced either one would be noticed at the end.
    helper_->OnCompleteActionStringCallback = [&](const std::string&) { handSet = true; };
    helper_->OnCompleteActionIntCallback = [&](int32_t) { handSet = true; };
    helper_->Play("Attack");
    // Attack is under way when the first refusal comes, so the disabled animator shows that a
    // refusal also stops what was playing.
    player_.StepFrame(kFrame);
    calls_.clear();

    // Idle has no completion; Attack's completion is an int, not a text;
    // Nowhere is no state (Attack would otherwise go on with its own).
    struct Case {
        const char* state;
        bool intForm;
    };
    // Die completes with a text, so asking for it with an int action is refused as well; the kind
    // of completion has to match, not just the state.
    for (const Case& c : {Case{"Idle", true}, Case{"Attack", false}, Case{"Nowhere", true}, Case{"Die", true}}) {
        SCOPED_TRACE(c.state);
        // The empty actions only select the overload. They are not the reason for the refusal: an
        // empty action is accepted elsewhere when the state has the matching event.
        const bool played = c.intForm ? helper_->TryPlayWithCompleteAction(c.state, IntAction{})
                                      : helper_->TryPlayWithCompleteAction(c.state, StringAction{});
        EXPECT_FALSE(played);
        EXPECT_FALSE(animator_->Enabled());
    }
    // The hand-set callbacks are still there.
    helper_->Play("Attack");
    player_.StepFrames(4, kFrame);
    helper_->Play("Die");
    player_.StepFrames(2, kFrame);
    EXPECT_TRUE(handSet);
    EXPECT_TRUE(helper_->OnCompleteActionIntCallback && helper_->OnCompleteActionStringCallback);
    // The state is looked up before it is played, so the animator never gets to warn about the
    // name.
    EXPECT_EQ(logs_.Count(Engine::LogLevel::Warning, "Nowhere"), 0) << "an unknown state is asked for by no Play";
}

TEST_F(AnimatorHelperTest, TheCompletionFiresOnceAndMayStartTheNextAnimation)
{
    // This callback must give way to the try-play's own. Had it run, "replaced" would appear in
    // calls_, which is compared in full further down.
    helper_->OnCompleteActionIntCallback = [this](int32_t) { calls_.push_back("replaced"); };
    std::vector<std::string> seen;
    const bool played = helper_->TryPlayWithCompleteAction(
        "Attack",
        IntAction([&](int32_t value) {
            seen.push_back("attack " + std::to_string(value));
            seen.push_back(animator_->Enabled() ? "enabled" : "disabled");
            // The field is already empty while the action runs. Clearing it afterwards would wipe
            // out whatever the action itself installs.
            seen.push_back(helper_->OnCompleteActionIntCallback ? "installed" : "cleared");
            // Starting the next animation from inside the completion works because disabling and
            // clearing are both done by then. Nothing that follows the call undoes the new play.
            const bool next = helper_->TryPlayWithCompleteAction(
                "Die", StringAction([&](const std::string& text) { seen.push_back("die " + text); }));
            seen.push_back(next ? "next playing" : "next refused");
        }),
        0.0f);
    EXPECT_TRUE(played);
    // No frame has been stepped yet, so the try-play itself must have made the state current.
    EXPECT_EQ(State(), "Attack") << "current at once";
    EXPECT_TRUE(animator_->Enabled());
    player_.StepFrames(4, kFrame);
    EXPECT_THAT(seen, ElementsAre("attack 7", "disabled", "cleared", "next playing"));
    EXPECT_TRUE(animator_->Enabled());
    EXPECT_EQ(State(), "Die");
    EXPECT_FALSE(helper_->OnCompleteActionIntCallback);
    EXPECT_TRUE(helper_->OnCompleteActionStringCallback);

    // Die is 0.5 long, so its text completion arrives on the second frame.
    player_.StepFrames(2, kFrame);
    EXPECT_THAT(seen, ElementsAre("attack 7", "disabled", "cleared", "next playing", "die dead"));
    EXPECT_FALSE(helper_->OnCompleteActionStringCallback);
    // Played again by hand: the one-shot callbacks are gone.
    helper_->Play("Attack");
    player_.StepFrames(4, kFrame);
    helper_->Play("Die");
    player_.StepFrames(2, kFrame);
    // Still five entries after both clips ran to their ends again, so neither one-shot action was
    // called a second time.
    EXPECT_EQ(seen.size(), 5u);
    EXPECT_THAT(calls_, ElementsAre("int 5", "text hit", "int 5", "text hit")) << "the action callbacks persist";

    // No completion action: the play still counts, and the field clears.
    EXPECT_TRUE(helper_->TryPlayWithCompleteAction("Die", StringAction{}, 0.5f));
    // The field is filled even though the action is empty: what gets installed is a wrapper that
    // clears the field when the event arrives.
    EXPECT_TRUE(helper_->OnCompleteActionStringCallback);
    player_.StepFrame(kFrame);
    EXPECT_FALSE(helper_->OnCompleteActionStringCallback);
}

TEST_F(AnimatorHelperTest, ACompletionThatThrowsOrDestroysTheNodeLeavesNothingBroken)
{
    ASSERT_TRUE(helper_->TryPlayWithCompleteAction(
        "Die", StringAction([](const std::string&) { throw std::runtime_error("completion failed"); })));
    player_.StepFrames(2, kFrame);
    // The exception ends up as one error entry and does not leave the player's step. The field is
    // empty all the same, so a failed completion is not repeated.
    EXPECT_EQ(logs_.Count(Engine::LogLevel::Error, "completion failed"), 1);
    EXPECT_FALSE(helper_->OnCompleteActionStringCallback);

    // Destroys the node from within an event of its own animator, so both the animator and the
    // helper disappear while their calls are still running.
    ASSERT_TRUE(helper_->TryPlayWithCompleteAction(
        "Attack", IntAction([this](int32_t) { Engine::DestroyImmediate(node_); })));
    player_.StepFrames(4, kFrame);
    EXPECT_FALSE(node_);
    EXPECT_FALSE(helper_);
    // Further frames run after the destruction; the error count stays at the one from the
    // exception above.
    player_.StepFrames(2, kFrame);
    EXPECT_EQ(logs_.Count(Engine::LogLevel::Error), 1);
}

TEST_F(AnimatorHelperTest, ParametersAndSettingsPassThroughAndEnableTheAnimator)
{
    animator_->Enabled(false);
    helper_->SetAnimateInteger("hits", 3);
    EXPECT_TRUE(animator_->Enabled());
    // The animator is disabled again before each setter, so every setter has to prove on its own
    // that it enables it.
    helper_->EnableAnimator(false);
    helper_->SetAnimateFloat("speed", 1.5f);
    EXPECT_TRUE(animator_->Enabled());
    helper_->EnableAnimator(false);
    helper_->SetAnimateBool("armed", true);
    EXPECT_TRUE(animator_->Enabled());
    EXPECT_EQ(helper_->GetAnimateInteger("hits"), 3);
    EXPECT_EQ(helper_->GetAnimateFloat("speed"), 1.5f);
    EXPECT_TRUE(helper_->GetAnimateBool("armed"));

    helper_->SetAnimationSpeed(2.0f);
    helper_->SetApplyRootMotion(true);
    helper_->SetCullMode(Engine::AnimatorCullingMode::CullCompletely);
    helper_->SetUpdateMode(Engine::AnimatorUpdateMode::UnscaledTime);
    EXPECT_EQ(animator_->speed(), 2.0f);
    EXPECT_TRUE(helper_->GetApplyRootMotion());
    EXPECT_EQ(animator_->cullingMode(), Engine::AnimatorCullingMode::CullCompletely);
    EXPECT_EQ(animator_->updateMode(), Engine::AnimatorUpdateMode::UnscaledTime);

    EXPECT_TRUE(helper_->HasState("Die"));
    EXPECT_FALSE(helper_->HasState("Nowhere"));
    helper_->Play("Attack");
    // Play alone only requests the state. The zero step makes Attack current, so the queries below
    // look at its events and not at those of the state before.
    helper_->UpdateAnimator(0.0f);
    EXPECT_TRUE(helper_->HasEventCallbackInCurrentState("OnCompleteActionInt"));
    EXPECT_TRUE(helper_->HasEventCallbackInCurrentState("OnActionString"));
    EXPECT_FALSE(helper_->HasEventCallbackInCurrentState("OnCompleteActionString"));
}

TEST_F(AnimatorHelperTest, WithoutAnAnimatorEveryOperationDoesNothing)
{
    // This helper never had an animator, while helper_ loses the one it had; the loop expects the
    // same from both.
    Ref<AnimatorHelper> lone = SceneNode::Create("Lone")->AddComponent<AnimatorHelper>();
    // Also once the animator it had is destroyed.
    Engine::DestroyImmediate(animator_);
    for (const Ref<AnimatorHelper>& helper : {lone, helper_}) {
        helper->Play("Attack", 0.5f);
        helper->Stop();
        helper->EnableAnimator(true);
        helper->UpdateAnimator(1.0f);
        helper->SetAnimationSpeed(2.0f);
        helper->SetApplyRootMotion(true);
        helper->SetCullMode(Engine::AnimatorCullingMode::CullCompletely);
        helper->SetUpdateMode(Engine::AnimatorUpdateMode::UnscaledTime);
        helper->SetAnimateInteger("hits", 1);
        helper->SetAnimateFloat("speed", 1.0f);
        helper->SetAnimateBool("armed", true);
        // The getters return false and zero although other values were set just above, so nothing
        // is remembered on the helper's side.
        EXPECT_FALSE(helper->GetApplyRootMotion());
        EXPECT_EQ(helper->GetAnimateInteger("hits"), 0);
        EXPECT_EQ(helper->GetAnimateFloat("speed"), 0.0f);
        EXPECT_FALSE(helper->GetAnimateBool("armed"));
        EXPECT_FALSE(helper->HasState("Attack"));
        EXPECT_FALSE(helper->HasEventCallbackInCurrentState("OnCompleteActionInt"));
        EXPECT_FALSE(helper->TryPlayWithCompleteAction("Attack", IntAction{}));
        EXPECT_FALSE(helper->TryPlayWithCompleteAction("Die", StringAction{}));
        // A refused try-play leaves no callback behind that could fire for a later animation.
        EXPECT_FALSE(helper->OnCompleteActionIntCallback);
    }
    // An animator added later is found.
    Ref<Animator> late = lone->Node()->AddComponent<Animator>();
    late->runtimeAnimatorController(MakeController());
    EXPECT_TRUE(lone->HasState("Attack"));
    EXPECT_THAT(logs_.Messages(Engine::LogLevel::Error), IsEmpty());
}

TEST_F(AnimatorHelperTest, EventsEveryFrameAllocateNothing)
{
    // The clip lasts exactly one frame and loops, so both events come round in every step.
    Ref<AnimatorController> controller = NewObject<AnimatorController>();
    controller->AddState("Loop", MakeClip(kFrame, true,
                                          {{0.0f, "OnActionInt", int32_t{2}},
                                           {0.5f * kFrame, "OnActionString", kLongText}}));
    animator_->runtimeAnimatorController(controller);
    int64_t total = 0;
    size_t textLength = 0;
    // The fixture's callbacks build strings and grow a list, which would allocate; these only add
    // to counters.
    helper_->OnActionIntCallback = [&](int32_t value) { total += value; };
    helper_->OnActionStringCallback = [&](const std::string& text) { textLength += text.size(); };
    helper_->Play("Loop");
    // Frames before the count take up the one-time allocations of the first plays.
    player_.StepFrames(3, kFrame);
    const int64_t allocations = Testing::CountAllocations([&] { player_.StepFrames(100, kFrame); });
    EXPECT_EQ(allocations, 0);
    // One hundred frames at 2 each make 200. The lower bound allows for the events of the earlier
    // frames, and it shows that the zero count was not reached by sending nothing.
    EXPECT_GE(total, 200);
    EXPECT_GE(textLength, 100 * kLongText.size());
}

}  // namespace
