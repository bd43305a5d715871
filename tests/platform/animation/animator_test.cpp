// The animator: states and clips, the event window across loop ends and in
// both directions, dispatch to the node's components, listeners that end a
// pass, the animation phase of the frame loop, parameters and bad input.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fmt/format.h>

#include <cmath>
#include <functional>
#include <limits>
#include <map>
#include <string>
#include <vector>

#include "platform/animation/animator.h"
#include "platform/core/log.h"
#include "platform/engine/scene_node.h"
#include "platform/engine/testing/test_player.h"
#include "platform/engine/time.h"
#include "platform/render/mesh_renderer.h"
#include "platform/render/shader.h"
#include "tests/support/allocation_counter/allocation_counter.h"

namespace AnimationTests {

// Receives animation events of every argument kind, records them, and runs
// an optional action after recording.
class EventListener : public Engine::Component {
    // The macro ties this class to its type name and its base, Component, so that AddComponent can
    // attach it to a node like an ordinary component.
    ENGINE_TYPE(EventListener, "AnimationTests.EventListener", Engine::Component)

public:
    // Entries stay in firing order until a test clears them, and after-animation calls go into the
    // same list, so one comparison can check events and frame hooks against each other.
    std::vector<std::string> received;
    // Runs inside the animator's pass, right after the entry is stored, which is how tests destroy
    // or change things in the middle of an evaluation.
    std::function<void(const std::string& entry)> action;
    bool record = true;

    // An event finds its handler by the name given here. A name missing from this table, such as
    // "Nobody" below, reaches nothing, and an argument of the wrong kind is reported instead of
    // converted.
    static void DeclareMessages(Engine::MessageTable<EventListener>& messages)
    {
        messages.Add("Mark", &EventListener::Mark);
        messages.Add("Count", &EventListener::Count);
        messages.Add("Amount", &EventListener::Amount);
        messages.Add("Note", &EventListener::Note);
    }

protected:
    void OnAfterAnimation() override { Receive([] { return std::string("after animation"); }); }

private:
    void Mark() { Receive([] { return std::string("Mark"); }); }
    void Count(int32_t value) { Receive([value] { return fmt::format("Count({})", value); }); }
    void Amount(float value) { Receive([value] { return fmt::format("Amount({})", value); }); }
    void Note(const std::string& text) { Receive([&text] { return "Note(" + text + ")"; }); }

    // Builds the entry only when recording, so a quiet listener allocates nothing.
    template <class Entry>
    void Receive(Entry&& entry)
    {
        // Leaving here also skips the action, so a test that relies on action must have record set
        // to true.
        if (!record) return;
        received.push_back(entry());
        // The argument refers to an element of received, so an action must not use it after
        // anything has appended to that vector or cleared it.
        if (action) action(received.back());
    }
};

namespace {

using Engine::AnimationClip;
using Engine::AnimationEvent;
using Engine::Animator;
using Engine::AnimatorController;
using Engine::AnimatorControllerParameterType;
using Engine::LogLevel;
using Engine::NewObject;
using Engine::Ref;
using Engine::SceneNode;
using testing::ElementsAre;
using testing::IsEmpty;

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

// Each time in countTimes becomes a "Count" event whose argument is the time in hundredths, so the
// recorded text tells which event fired: 0.5 gives Count(50). A caller can add other kinds of
// events to the returned clip.
Ref<AnimationClip> MakeClip(std::string name, float length, bool looping, const std::vector<float>& countTimes = {})
{
    Ref<AnimationClip> clip = NewObject<AnimationClip>();
    clip->Name(std::move(name));
    clip->length(length);
    clip->isLooping(looping);
    for (float time : countTimes) {
        // lround takes halves away from zero, so an event at 0.025 has the argument 3, not 2, and
        // shows up as Count(3).
        clip->AddEvent(AnimationEvent{time, "Count", static_cast<int32_t>(std::lround(time * 100.0f))});
    }
    return clip;
}

// The members are public because some cases below reach them through an AnimatorTest&. A test body
// is a derived class, and with protected members it could not do that through a reference to the
// base.
class AnimatorTest : public testing::Test {
public:
    AnimatorTest()
    {
        node = SceneNode::Create("hero");
        listener = node->AddComponent<EventListener>();
        // Quiet by default, so tests that only look at state info do not collect entries. Tests
        // about events call Listen or set record themselves.
        listener->record = false;
        animator = node->AddComponent<Animator>();
        controller = NewObject<AnimatorController>();
        // The controller is still empty here. Tests add states and parameters to it afterwards,
        // and the animator sees them because both share the one object.
        animator->runtimeAnimatorController(controller);
    }

    // Events recorded since the last call, after-animation calls left out.
    std::vector<std::string> TakeEvents()
    {
        std::vector<std::string> events;
        for (const std::string& entry : listener->received) {
            if (entry != "after animation") events.push_back(entry);
        }
        // Clearing makes each call report one step only, which the tests that compare step by step
        // depend on.
        listener->received.clear();
        return events;
    }

    void Listen()
    {
        listener->record = true;
        // Drops whatever was recorded earlier, so the next TakeEvents starts from this point.
        listener->received.clear();
    }

    // Declared first, so the player exists before the constructor body creates the node and is
    // destroyed after the references below it are released.
    Engine::TestPlayer player;
    // Keeps what has been logged since the fixture was built or since the last Clear, so a count
    // covers everything before it in the test.
    Engine::LogCapture logs;
    Ref<SceneNode> node;
    Ref<EventListener> listener;
    Ref<Animator> animator;
    Ref<AnimatorController> controller;
};

TEST_F(AnimatorTest, EventsFireOncePerPassedTimeAcrossLoopEndsAndBackwards)
{
    // steps[i] is the time handed to Update and firedPerStep[i] the entries that this one call
    // must produce, so both lists need the same length.
    struct Case {
        const char* name;
        bool looping;
        float speed;
        float startNormalized;
        std::vector<float> steps;
        std::vector<std::vector<std::string>> firedPerStep;
    };
    // Forwards the window is (previous, current]. Starting at 0, the event at 0 stays silent, the
    // step to 0.5 fires Count(50), and the step to 1.0 fires Count(100) and then Count(0) for the
    // new loop. In the long step 0.6 + 3.5 = 4.1 passes several loop ends, yet each event comes
    // once. Backwards at speed -2 from 1.0, a step of 0.125 moves to 0.75 and fires nothing,
    // because the start point itself is excluded.
    const std::vector<Case> cases = {
        {"forward loop: an event at 0 fires at each wrap, after the one at the end",
         true, 1.0f, 0.0f, {0.25f, 0.25f, 0.25f, 0.25f, 0.25f, 0.5f, 0.25f},
         {{}, {"Count(50)"}, {}, {"Count(100)", "Count(0)"}, {}, {"Count(50)"}, {"Count(100)", "Count(0)"}}},
        {"forward without looping: each event once, then the last pose holds",
         false, 1.0f, 0.0f, {0.5f, 0.5f, 0.5f},
         {{"Count(50)"}, {"Count(100)"}, {}}},
        {"a step longer than the clip fires each event once, in clip order from the start point",
         true, 1.0f, 0.6f, {3.5f},
         {{"Count(100)", "Count(0)", "Count(50)"}}},
        {"a wrap within one step keeps clip order",
         true, 1.0f, 0.4f, {0.7f},
         {{"Count(50)", "Count(100)", "Count(0)"}}},
        {"backward loop: the window is [current, previous)",
         true, -1.0f, 0.75f, {0.25f, 0.25f, 0.25f, 0.25f, 0.5f},
         {{"Count(50)"}, {}, {"Count(0)", "Count(100)"}, {}, {"Count(50)"}}},
        {"backward without looping stops at the start",
         false, -2.0f, 1.0f, {0.125f, 0.25f, 1.0f},
         {{}, {"Count(50)"}, {"Count(0)"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh controller per case drops the state and time left by the case before, so each
        // one starts only from its own Play.
        Ref<AnimatorController> fresh = NewObject<AnimatorController>();
        fresh->AddState("Run", MakeClip("run", 1.0f, c.looping, {0.0f, 0.5f, 1.0f}));
        animator->runtimeAnimatorController(fresh);
        animator->speed(c.speed);
        animator->Play("Run", 0, c.startNormalized);
        Listen();
        // Makes the requested state current without moving it. The first real step then has its
        // window begin exactly at startNormalized.
        animator->Update(0.0f);
        EXPECT_THAT(TakeEvents(), IsEmpty()) << "Update(0) fires nothing";
        for (size_t i = 0; i < c.steps.size(); ++i) {
            animator->Update(c.steps[i]);
            EXPECT_EQ(TakeEvents(), c.firedPerStep[i]) << "step " << i;
        }
    }
}

TEST_F(AnimatorTest, EventsCarryTheirArgumentAndEventsWithoutHandlerAreDropped)
{
    Ref<AnimationClip> clip = MakeClip("hit", 1.0f, false);
    // The two events at 0.1 must fire in the order they were added. The text is too long for the
    // small buffer inside a string, so the argument has to survive as heap data on its way to the
    // handler.
    clip->AddEvent({0.1f, "Note", std::string("a long text that does not fit a small string buffer")});
    clip->AddEvent({0.1f, "Mark", {}});
    clip->AddEvent({0.2f, "Amount", 2.5f});
    clip->AddEvent({0.2f, "Count", int32_t{-3}});
    // No handler has this name, so the event vanishes without a log entry. The next event does
    // have a handler but carries the wrong kind of argument, which is logged as an error, and the
    // handler is not called.
    clip->AddEvent({0.3f, "Nobody", int32_t{1}});
    clip->AddEvent({0.3f, "Count", std::string("not an int")});
    controller->AddState("Hit", clip);
    Listen();
    animator->Play("Hit");
    // One call both switches to the state and advances it from 0 to 0.5, which passes all six
    // events.
    animator->Update(0.5f);
    EXPECT_THAT(TakeEvents(), ElementsAre("Note(a long text that does not fit a small string buffer)", "Mark",
                                          "Amount(2.5)", "Count(-3)"));
    EXPECT_EQ(logs.Count(LogLevel::Error, "the argument does not fit"), 1);
    EXPECT_EQ(logs.Count(LogLevel::Warning), 0);
}

TEST_F(AnimatorTest, PlayBecomesCurrentAtTheNextEvaluation)
{
    controller->AddState("Idle", MakeClip("idle", 2.0f, true));
    controller->AddState("Jump", MakeClip("jump", 0.5f, false, {0.0f}));
    // The lookup is by state name, not by the clip's name "jump", and case counts. Layer 1 does
    // not exist, so the same hash is not found there.
    EXPECT_TRUE(animator->HasState(0, Animator::StringToHash("Jump")));
    EXPECT_FALSE(animator->HasState(0, Animator::StringToHash("jump")));
    EXPECT_FALSE(animator->HasState(1, Animator::StringToHash("Jump")));

    // Nothing asked for: the entry state plays from 0.
    EXPECT_EQ(animator->GetCurrentAnimatorStateInfo(0).shortNameHash, 0);
    // The first evaluation enters "Idle", the state added first. Half a second of a clip of 2
    // seconds gives the normalized time 0.25.
    animator->Update(0.5f);
    Engine::AnimatorStateInfo info = animator->GetCurrentAnimatorStateInfo(0);
    EXPECT_TRUE(info.IsName("Idle"));
    EXPECT_FLOAT_EQ(info.normalizedTime, 0.25f);
    EXPECT_EQ(info.length, 2.0f);
    EXPECT_TRUE(info.loop);

    animator->Play("Jump", 0, 0.5f);
    // Play only leaves a request. Until the next Update the old state is still reported, so code
    // that reads the info straight after Play sees "Idle".
    EXPECT_TRUE(animator->GetCurrentAnimatorStateInfo(0).IsName("Idle"));
    animator->Update(0.0f);
    info = animator->GetCurrentAnimatorStateInfo(0);
    EXPECT_TRUE(info.IsName("Jump"));
    EXPECT_FLOAT_EQ(info.normalizedTime, 0.5f);
    std::vector<Engine::AnimatorClipInfo> clips = animator->GetCurrentAnimatorClipInfo(0);
    // Must stop the test on failure, since the lines below index the first element.
    ASSERT_EQ(clips.size(), 1u);
    EXPECT_EQ(clips[0].clip->Name(), "jump");
    EXPECT_TRUE(clips[0].clip->HasEvent("Count"));

    // Past the end of a clip that does not loop the time runs on.
    animator->Update(1.0f);
    // The start at 0.5 plus 1.0 s over a length of 0.5 s makes 2.5. The pose is held at the end,
    // but the reported time is not clamped.
    EXPECT_FLOAT_EQ(animator->GetCurrentAnimatorStateInfo(0).normalizedTime, 2.5f);
}

TEST_F(AnimatorTest, StringToHashIsTheCrc32OfTheName)
{
    // 0xCBF43926 is the standard check value of CRC-32 for these nine digits. Its top bit is set,
    // so the cast turns it into a negative int32_t, and callers must expect negative hashes.
    EXPECT_EQ(Animator::StringToHash("123456789"), static_cast<int32_t>(0xCBF43926u));
    EXPECT_EQ(Animator::StringToHash(""), 0);
    EXPECT_NE(Animator::StringToHash("Idle"), Animator::StringToHash("idle"));
}

TEST_F(AnimatorTest, ListenersThatEndThePassDropItsRemainingEvents)
{
    struct Case {
        const char* name;
        // Takes the fixture as a parameter because the animator and node it acts on are replaced
        // for each case.
        std::function<void(AnimatorTest&)> act;
        std::vector<std::string> expected;
    };
    // Three events lie in one Update and the action runs on the first, so the expected list shows
    // whether the other two still arrive. Immediate destruction, a new Play, a nested Update and a
    // new controller end the pass. A deferred Destroy and disabling the animator let it finish.
    // Play cuts the pass short although its state only becomes current at the next evaluation.
    const std::vector<Case> cases = {
        {"destroys the animator", [](AnimatorTest& t) { Engine::DestroyImmediate(t.animator); }, {"Count(10)"}},
        {"destroys the node", [](AnimatorTest& t) { Engine::DestroyImmediate(t.node); }, {"Count(10)"}},
        {"deferred destroy keeps the pass", [](AnimatorTest& t) { Engine::Destroy(t.animator); },
         {"Count(10)", "Count(20)", "Count(30)"}},
        {"disables the animator", [](AnimatorTest& t) { t.animator->Enabled(false); },
         {"Count(10)", "Count(20)", "Count(30)"}},
        {"plays another state", [](AnimatorTest& t) { t.animator->Play("Other"); }, {"Count(10)"}},
        {"evaluates again", [](AnimatorTest& t) { t.animator->Update(0.0f); }, {"Count(10)"}},
        {"changes the controller",
         [](AnimatorTest& t) { t.animator->runtimeAnimatorController(NewObject<AnimatorController>()); },
         {"Count(10)"}},
        // The pass walks the events as they were; the new one fires from the
        // next evaluation on.
        {"adds an event to the clip",
         [](AnimatorTest& t) {
             // 0.25 lies inside the window being walked, between the events at 0.2 and 0.3, and
             // must still not fire in this pass.
             t.animator->GetCurrentAnimatorClipInfo(0)[0].clip->AddEvent({0.25f, "Count", int32_t{25}});
         },
         {"Count(10)", "Count(20)", "Count(30)"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case needs its own node, because an earlier one may have destroyed the node, the
        // animator or both. The fixture's references are moved to the new objects so that act hits
        // the right ones.
        Ref<SceneNode> own = SceneNode::Create("actor");
        node = own;
        listener = node->AddComponent<EventListener>();
        animator = node->AddComponent<Animator>();
        Ref<AnimatorController> fresh = NewObject<AnimatorController>();
        fresh->AddState("Attack", MakeClip("attack", 1.0f, false, {0.1f, 0.2f, 0.3f}));
        fresh->AddState("Other", MakeClip("other", 1.0f, false));
        animator->runtimeAnimatorController(fresh);
        bool acted = false;
        listener->action = [&](const std::string&) {
            // The action runs for every recorded entry. The flag limits it to the first, so in the
            // cases where the pass goes on the later events are only recorded.
            if (acted) return;
            acted = true;
            c.act(*this);
        };
        animator->Play("Attack");
        animator->Update(1.0f);
        // This reads the listener even after its node was destroyed, so it depends on the Ref
        // keeping the object readable. No filter is needed, as Update called outside a frame makes
        // no after-animation call.
        std::vector<std::string> events;
        for (const std::string& entry : listener->received) events.push_back(entry);
        EXPECT_EQ(events, c.expected);
    }
}

TEST_F(AnimatorTest, TheAnimationPhaseAdvancesEnabledAnimatorsBeforeAfterAnimation)
{
    // With a length of 0.05, a frame of 0.03 moves the normalized time by 0.6 and passes the event
    // at 0.025, recorded as Count(3).
    controller->AddState("Loop", MakeClip("loop", 0.05f, true, {0.025f}));
    Listen();
    player.StepFrame(0.03f);
    // Compares the raw list, not TakeEvents, because the order matters here: the animator's events
    // come before the after-animation call of the same frame.
    EXPECT_THAT(listener->received, ElementsAre("Count(3)", "after animation"));
    EXPECT_FLOAT_EQ(animator->GetCurrentAnimatorStateInfo(0).normalizedTime, 0.6f);

    // Disabled: paused, state kept. Enabled again: resumes.
    animator->Enabled(false);
    player.StepFrames(3, 0.03f);
    EXPECT_FLOAT_EQ(animator->GetCurrentAnimatorStateInfo(0).normalizedTime, 0.6f);
    // Update works on a disabled animator.
    animator->Update(0.01f);
    // 0.6 + 0.01 / 0.05 = 0.8, so the three frames while disabled added nothing.
    EXPECT_FLOAT_EQ(animator->GetCurrentAnimatorStateInfo(0).normalizedTime, 0.8f);
    animator->Enabled(true);
    listener->received.clear();
    // Exactly one clip length: the time goes from 0.8 to 1.8 and passes the event once, at 1.5.
    player.StepFrame(0.05f);
    EXPECT_THAT(TakeEvents(), ElementsAre("Count(3)"));
    // From here on the sums collect rounding errors, hence a tolerance in place of the closer
    // float comparison.
    EXPECT_NEAR(animator->GetCurrentAnimatorStateInfo(0).normalizedTime, 1.8f, 1e-5f);

    // Speed scales the frame time; time scale 0 stops it unless the update
    // mode is unscaled.
    animator->speed(2.0f);
    // At speed 2 the frame of 0.01 counts as 0.02, which adds 0.4 to the normalized time.
    player.StepFrame(0.01f);
    EXPECT_NEAR(animator->GetCurrentAnimatorStateInfo(0).normalizedTime, 2.2f, 1e-5f);
    Engine::Time::TimeScale(0.0f);
    player.StepFrame(0.01f);
    EXPECT_NEAR(animator->GetCurrentAnimatorStateInfo(0).normalizedTime, 2.2f, 1e-5f);
    // Only the time scale is left out in this mode. Speed still applies, so the same frame again
    // adds 0.4 and gives 2.6.
    animator->updateMode(Engine::AnimatorUpdateMode::UnscaledTime);
    player.StepFrame(0.01f);
    EXPECT_NEAR(animator->GetCurrentAnimatorStateInfo(0).normalizedTime, 2.6f, 1e-5f);

    // An inactive node's animator is not advanced.
    node->SetActive(false);
    player.StepFrame(0.01f);
    EXPECT_NEAR(animator->GetCurrentAnimatorStateInfo(0).normalizedTime, 2.6f, 1e-5f);
}

TEST_F(AnimatorTest, AnimatorsAreEvaluatedInCreationOrderAndMayDestroyLaterOnes)
{
    std::vector<std::string> order;
    Ref<SceneNode> second = SceneNode::Create("second");
    Ref<EventListener> secondListener = second->AddComponent<EventListener>();
    Ref<Animator> secondAnimator = second->AddComponent<Animator>();
    Ref<AnimatorController> shared = NewObject<AnimatorController>();
    // Both animators share this controller and clip, so both would fire at 0.05 within the same
    // frame. Any difference between them comes from the evaluation order alone.
    shared->AddState("Tick", MakeClip("tick", 0.1f, true, {0.05f}));
    animator->runtimeAnimatorController(shared);
    secondAnimator->runtimeAnimatorController(shared);
    // Without recording, the listener returns before it calls its action. The second listener is
    // new and records by default.
    listener->record = true;
    listener->action = [&](const std::string& entry) {
        // The hook goes through the same action and would add a second "first" to each frame.
        if (entry == "after animation") return;
        order.push_back("first");
        // Happens during the first animator's pass, while the second is still waiting for its turn
        // in that frame. The loop over the animators has to cope with one disappearing ahead of
        // it.
        Engine::DestroyImmediate(second);
    };
    secondListener->action = [&](const std::string& entry) {
        if (entry != "after animation") order.push_back("second");
    };
    // The second one is disabled and enabled again: still after the first.
    secondAnimator->Enabled(false);
    secondAnimator->Enabled(true);
    player.StepFrame(0.06f);
    EXPECT_THAT(order, ElementsAre("first"));
    // Runs from 0.06 to 0.16 and passes the event of the next loop at 0.15, so the first fires
    // again and the destroyed one stays silent.
    player.StepFrame(0.1f);
    EXPECT_THAT(order, ElementsAre("first", "first"));
}

TEST_F(AnimatorTest, ParametersByNameAndType)
{
    controller->AddParameter("hp", AnimatorControllerParameterType::Int);
    controller->AddParameter("blend", AnimatorControllerParameterType::Float);
    controller->AddParameter("grounded", AnimatorControllerParameterType::Bool);
    // A name can be declared once only, even with another type. This refusal and the next each log
    // a warning, which are the two counted below.
    EXPECT_FALSE(controller->AddParameter("hp", AnimatorControllerParameterType::Float));
    EXPECT_FALSE(controller->AddParameter("", AnimatorControllerParameterType::Float));
    // A declared parameter that was never set reads as zero.
    EXPECT_EQ(animator->GetInteger("hp"), 0);
    animator->SetInteger("hp", 42);
    animator->SetFloat("blend", 0.75f);
    animator->SetBool("grounded", true);
    EXPECT_EQ(animator->GetInteger("hp"), 42);
    EXPECT_EQ(animator->GetFloat("blend"), 0.75f);
    EXPECT_TRUE(animator->GetBool("grounded"));
    EXPECT_EQ(logs.Count(LogLevel::Warning), 2);

    // A wrong type or an unknown name is never converted or created. Writing leaves the old value,
    // so "blend" is still 0.75, and reading returns zero or false, so "hp" as a float gives 0 and
    // not 42.
    animator->SetInteger("blend", 3);
    animator->SetFloat("missing", 1.0f);
    EXPECT_EQ(animator->GetFloat("hp"), 0.0f);
    EXPECT_FALSE(animator->GetBool("missing"));
    EXPECT_EQ(animator->GetFloat("blend"), 0.75f);
    EXPECT_EQ(logs.Count(LogLevel::Warning, "parameter \"blend\" is of another type"), 1);
    // Two because the write and the read of the missing name each warn.
    EXPECT_EQ(logs.Count(LogLevel::Warning, "no parameter \"missing\""), 2);
    EXPECT_EQ(logs.Count(LogLevel::Warning, "parameter \"hp\" is of another type"), 1);

    // Parameters added later are there too; a new controller starts afresh.
    controller->AddParameter("late", AnimatorControllerParameterType::Int);
    animator->SetInteger("late", 7);
    EXPECT_EQ(animator->GetInteger("late"), 7);
    Ref<AnimatorController> other = NewObject<AnimatorController>();
    other->AddParameter("hp", AnimatorControllerParameterType::Int);
    // Values belong to the pairing with the controller: "hp" was 42 and is 0 again although the
    // new controller declares the same name and type.
    animator->runtimeAnimatorController(other);
    EXPECT_EQ(animator->GetInteger("hp"), 0);
}

TEST_F(AnimatorTest, BadInputIsRefusedWithAWarningAndChangesNothing)
{
    Ref<AnimationClip> clip = MakeClip("walk", 1.0f, true, {0.5f});
    // NaN and infinity need their own check, since a plain test for negative numbers lets both
    // through.
    for (float length : {-1.0f, kNaN, kInf}) clip->length(length);
    EXPECT_EQ(clip->length(), 1.0f);
    clip->AddEvent({kNaN, "Mark", {}});
    clip->AddEvent({-kInf, "Mark", {}});
    EXPECT_EQ(clip->events().size(), 1u);
    clip->SetFloatCurve("", Engine::AnimationCurve::Linear(0.0f, 0.0f, 1.0f, 1.0f));
    EXPECT_TRUE(clip->properties().empty());
    controller->AddState("Walk", clip);
    EXPECT_FALSE(controller->AddState("Walk", clip));
    EXPECT_FALSE(controller->AddState("", clip));
    // Three lengths, two event times, one property name and two states make eight, so each refusal
    // warns exactly once.
    EXPECT_EQ(logs.Count(LogLevel::Warning), 8);
    logs.Clear();

    // Sets a known position, "Walk" at 0.25, that the refused calls below must leave alone.
    animator->Play("Walk", 0, 0.25f);
    animator->Update(0.0f);
    animator->Play("Fly");
    animator->Play(12345);
    animator->Play("Walk", 2);
    for (float speed : {kNaN, kInf, -kInf}) animator->speed(speed);
    animator->Update(kNaN);
    animator->Update(kInf);
    // Evaluates once more on purpose. A refused Play that had been kept as a request would take
    // effect here and change the state or the time.
    animator->Update(0.0f);
    EXPECT_EQ(animator->speed(), 1.0f);
    EXPECT_TRUE(animator->GetCurrentAnimatorStateInfo(0).IsName("Walk"));
    EXPECT_FLOAT_EQ(animator->GetCurrentAnimatorStateInfo(0).normalizedTime, 0.25f);
    EXPECT_EQ(logs.Count(LogLevel::Warning, "no state \"Fly\" to play; nothing plays"), 1);
    EXPECT_EQ(logs.Count(LogLevel::Warning, "no state with name hash 12345"), 1);
    EXPECT_EQ(logs.Count(LogLevel::Warning, "layer 2"), 1);
    EXPECT_EQ(logs.Count(LogLevel::Warning, "speed"), 3);
    EXPECT_EQ(logs.Count(LogLevel::Warning, "delta time"), 2);

    // Unlike the other bad input, this Play is carried out. The NaN is replaced by 0 with a
    // warning, so the state restarts from the beginning instead of staying at 0.25.
    animator->Play("Walk", 0, kNaN);
    animator->Update(0.0f);
    EXPECT_EQ(animator->GetCurrentAnimatorStateInfo(0).normalizedTime, 0.0f);
    EXPECT_EQ(logs.Count(LogLevel::Warning, "normalized time nan"), 1);
}

TEST_F(AnimatorTest, AZeroLengthClipFiresItsEventsWhenPlayFirstMovesOn)
{
    // With no length a time cannot be divided by it. The normalized time is 0 until the first
    // Update above zero and then goes straight to 1.
    Ref<AnimationClip> pose = MakeClip("pose", 0.0f, true, {0.0f});
    pose->AddEvent({0.5f, "Mark", {}});  // outside the clip: never fires
    controller->AddState("Pose", pose);
    Listen();
    animator->Play("Pose");
    animator->Update(0.0f);
    EXPECT_THAT(TakeEvents(), IsEmpty());
    EXPECT_EQ(animator->GetCurrentAnimatorStateInfo(0).normalizedTime, 0.0f);
    // Leaving time 0 fires the event at 0 once. Although the clip loops, further updates do not
    // wrap and do not fire it again.
    animator->Update(0.1f);
    EXPECT_THAT(TakeEvents(), ElementsAre("Count(0)"));
    EXPECT_EQ(animator->GetCurrentAnimatorStateInfo(0).normalizedTime, 1.0f);
    animator->Update(0.1f);
    EXPECT_THAT(TakeEvents(), IsEmpty());
}

TEST_F(AnimatorTest, ThePoseGoesIntoTheRenderersPropertyBlock)
{
    Ref<Engine::MeshRenderer> renderer = node->AddComponent<Engine::MeshRenderer>();
    renderer->Enabled(false);  // a hidden renderer is still the target
    Engine::MaterialPropertyBlock block;
    // A value the animation does not touch. It must survive each write, which means the animator
    // adds to the renderer's block and does not replace it.
    block.SetFloat("_Other", 7.0f);
    renderer->SetPropertyBlock(block);

    Ref<AnimationClip> fade = MakeClip("fade", 2.0f, false);
    fade->SetFloatCurve("_Cutoff", Engine::AnimationCurve::Linear(0.0f, 0.0f, 2.0f, 1.0f));
    // Red falls from 1 to 0 over 2 s, green has a single key and stays at 0.5, blue has an empty
    // curve and reads as 0, and alpha reaches 1 after 1 s and is held there.
    fade->SetColorCurve("_Color", Engine::AnimationCurve::Linear(0.0f, 1.0f, 2.0f, 0.0f),
                        Engine::AnimationCurve{Engine::Keyframe(0.0f, 0.5f)}, Engine::AnimationCurve(),
                        Engine::AnimationCurve::Linear(0.0f, 0.0f, 1.0f, 1.0f));
    // Setting a property again replaces its curves.
    fade->SetFloatCurve("_Cutoff", Engine::AnimationCurve::Linear(0.0f, 0.0f, 2.0f, 2.0f));
    // Replacing keeps the property's place: "_Cutoff" stays first and "_Color" second, which the
    // index on the next line relies on.
    ASSERT_EQ(fade->properties().size(), 2u);
    EXPECT_EQ(fade->properties()[1].propertyId, Engine::Shader::PropertyToID("_Color"));
    controller->AddState("Fade", fade);

    struct Step {
        float normalizedTime;  // Play from here, then Update(delta)
        float delta;
        float cutoff;
        Engine::Color color;
    };
    // The third row starts at 0.25 of 2 s, so at 0.5 s, and adds 0.5 s. At 1 s the cutoff is 1,
    // red 0.5 and alpha 1. A cutoff of 0.5 would mean the first "_Cutoff" curve was still in use.
    const Step steps[] = {
        {0.0f, 0.0f, 0.0f, {1.0f, 0.5f, 0.0f, 0.0f}},
        {0.25f, 0.0f, 0.5f, {0.75f, 0.5f, 0.0f, 0.5f}},
        {0.25f, 0.5f, 1.0f, {0.5f, 0.5f, 0.0f, 1.0f}},
        {0.5f, 5.0f, 2.0f, {0.0f, 0.5f, 0.0f, 1.0f}},  // held at the end
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(::testing::Message() << "from " << step.normalizedTime << " by " << step.delta);
        // Playing the state that is already current restarts it from the given point, so the rows
        // do not depend on one another.
        animator->Play("Fade", 0, step.normalizedTime);
        animator->Update(step.delta);
        renderer->GetPropertyBlock(block);
        EXPECT_FLOAT_EQ(block.GetFloat("_Cutoff"), step.cutoff);
        EXPECT_TRUE(block.GetColor("_Color").Equals(step.color)) << block.GetColor("_Color").r;
        EXPECT_EQ(block.GetFloat("_Other"), 7.0f);
    }

    // The frames write the pose too; without a renderer nothing is written.
    animator->Play("Fade");
    player.StepFrame(0.5f);
    renderer->GetPropertyBlock(block);
    EXPECT_FLOAT_EQ(block.GetFloat("_Cutoff"), 0.5f);
    // With its target gone, the animator must carry on without writing and without a warning.
    Engine::DestroyImmediate(renderer);
    animator->Update(0.5f);
    EXPECT_EQ(logs.Count(LogLevel::Warning), 0);
}

TEST_F(AnimatorTest, SteadyFramesWithEventsAndPosesAllocateNothing)
{
    Ref<AnimationClip> clip = MakeClip("loop", 0.1f, true, {0.02f});
    clip->AddEvent({0.07f, "Note", std::string("a text longer than any small-string buffer holds")});
    clip->SetFloatCurve("_Cutoff", Engine::AnimationCurve::Linear(0.0f, 0.0f, 0.1f, 1.0f));
    clip->SetColorCurve("_Color", Engine::AnimationCurve::Linear(0.0f, 0.0f, 0.1f, 1.0f), Engine::AnimationCurve(),
                        Engine::AnimationCurve(), Engine::AnimationCurve());
    Ref<Engine::MeshRenderer> renderer = node->AddComponent<Engine::MeshRenderer>();
    controller->AddState("Loop", clip);
    Listen();
    // Warm-up with recording on, so that buffers allocated on first use exist before the counting
    // starts.
    player.StepFrames(10);
    // The listener's own strings and vector would be counted as allocations, so it is silenced for
    // the measured frames while its handlers are still called.
    listener->record = false;
    const int64_t allocations = Testing::CountAllocations([&] { player.StepFrames(100); });
    EXPECT_EQ(allocations, 0);
    listener->record = true;
    player.StepFrames(6);
    // Shows that the event at 0.02 still fires, so the zero above was not reached by an animator
    // that had stopped. Contains is used because the number of loops depends on the default frame
    // time.
    EXPECT_THAT(TakeEvents(), testing::Contains("Count(2)"));
    Engine::MaterialPropertyBlock block;
    renderer->GetPropertyBlock(block);
    EXPECT_TRUE(block.HasFloat("_Cutoff"));
    EXPECT_TRUE(block.HasColor("_Color"));
}

}  // namespace
}  // namespace AnimationTests
