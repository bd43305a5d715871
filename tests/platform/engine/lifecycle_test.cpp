// Lifecycle rules: creation, enable/disable (re-entrant too), start, the
// per-frame passes, destroy order, and the exception boundary.

#include <functional>
#include <utility>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/engine/routine.h"
#include "platform/engine/scene.h"
#include "platform/engine/transform.h"
#include "recorder.h"

namespace EngineTests {
namespace {

using Engine::Ref;
using Engine::SceneNode;
using testing::ElementsAre;
using testing::IsEmpty;

using LifecycleTest = EngineTest;

// Drives components through activation, frames and destruction and compares the order of their
// callbacks with an exact list. Recorders write "label:callback" to the shared CallLog(), and a
// function stored in actions under a callback's name runs inside that callback, which lets a test
// change the scene in the middle of a pass. Many tests step one frame first to get OnStart out of
// the way, then clear the log and step again. A frame runs the starts, then whole passes of
// OnUpdate, OnAfterAnimation and OnLateUpdate, and then carries out the deferred destroys.
TEST_F(LifecycleTest, OnCreateWaitsForTheFirstActivationOfAnInactiveNode)
{
    Ref<SceneNode> node = SceneNode::Create("node");
    node->SetActive(false);
    Ref<Recorder> on = Recorder::AddTo(node, "on");
    Ref<Recorder> off = Recorder::AddTo(node, "off");
    // Being disabled does not hold back OnCreate; it only leaves out the OnEnable that would
    // follow.
    off->Enabled(false);
    EXPECT_THAT(CallLog(), IsEmpty());
    EXPECT_FALSE(on->IsActiveAndEnabled());

    node->SetActive(true);
    node->SetActive(false);
    node->SetActive(true);
    // OnCreate and OnEnable run as a pair for one component before the next component is created.
    // The second activation brings OnEnable alone, as OnCreate happens once.
    EXPECT_THAT(CallLog(), ElementsAre("on:OnCreate", "on:OnEnable", "off:OnCreate", "on:OnDisable", "on:OnEnable"));
}

TEST_F(LifecycleTest, ActivationRunsParentsFirstAndDeactivationChildrenFirst)
{
    Ref<SceneNode> root = SceneNode::Create("root");
    Ref<SceneNode> a = SceneNode::CreateChild(root, "a");
    Ref<SceneNode> b = SceneNode::CreateChild(root, "b");
    Ref<SceneNode> a1 = SceneNode::CreateChild(a, "a1");
    // Switched off before any recorder is added, so that all the callbacks come from the single
    // activation below.
    root->SetActive(false);
    Recorder::AddTo(root, "root");
    Recorder::AddTo(a1, "a1");
    Recorder::AddTo(b, "b1");
    Recorder::AddTo(b, "b2");
    // Added last although its node comes second in the tree, so the expected order can only come
    // from the hierarchy and not from the order of adding.
    Recorder::AddTo(a, "a");

    root->SetActive(true);
    EXPECT_THAT(CallLog(), ElementsAre("root:OnCreate", "root:OnEnable", "a:OnCreate", "a:OnEnable", "a1:OnCreate",
                                       "a1:OnEnable", "b1:OnCreate", "b1:OnEnable", "b2:OnCreate", "b2:OnEnable"));
    CallLog().clear();
    root->SetActive(false);
    // Only parent and child change places compared with activation. Siblings still go first to
    // last, a before b, and so do the two recorders on b.
    EXPECT_THAT(CallLog(),
                ElementsAre("a1:OnDisable", "a:OnDisable", "b1:OnDisable", "b2:OnDisable", "root:OnDisable"));
    // Deactivating an ancestor leaves a node's own flag alone; what changes is its state in the
    // hierarchy.
    EXPECT_TRUE(a->ActiveSelf());
    EXPECT_FALSE(a->ActiveInHierarchy());
}

TEST_F(LifecycleTest, ActiveAndEnabledIsTrueInsideOnEnableAndFalseInsideOnDisable)
{
    Ref<SceneNode> node = SceneNode::Create("node");
    // The node is active, so OnEnable runs inside this call and supplies the first true.
    Ref<Recorder> recorder = Recorder::AddTo(node, "r");
    recorder->Enabled(false);
    recorder->Enabled(true);
    node->SetActive(false);
    // The component is already inactive through its node, so destroying it adds no second
    // OnDisable and the list ends at four entries. The reference still holds the object, so its
    // record can be read afterwards.
    Engine::DestroyImmediate(recorder);
    EXPECT_THAT(recorder->activeAndEnabledSeen, ElementsAre(true, false, true, false));
}

TEST_F(LifecycleTest, EnabledRunsCallbacksAtOnceAndOnlyOnActiveNodes)
{
    Ref<SceneNode> node = SceneNode::Create("node");
    Ref<Recorder> recorder = Recorder::AddTo(node, "r");
    CallLog().clear();

    recorder->Enabled(false);
    EXPECT_THAT(CallLog(), ElementsAre("r:OnDisable"));
    // The recorder is disabled already, so deactivating its node calls nothing.
    node->SetActive(false);
    recorder->Enabled(true);  // inactive node: nothing now
    EXPECT_THAT(CallLog(), ElementsAre("r:OnDisable"));
    EXPECT_FALSE(recorder->IsActiveAndEnabled());
    // The enabled flag set while the node was inactive takes effect now.
    node->SetActive(true);
    EXPECT_THAT(CallLog(), ElementsAre("r:OnDisable", "r:OnEnable"));
}

// Changes the enabled flag from inside a callback. Every change has to produce its callback once,
// and the state left at the end must be the one requested last.
TEST_F(LifecycleTest, ReentrantEnableAndDisableSettleOnTheFinalState)
{
    struct Case {
        const char* name;
        const char* actionOn;
        std::function<void(Recorder&)> action;
        std::vector<std::string> expected;
        bool finallyEnabled;
    };
    const Case cases[] = {
        {"disable then enable in one call", "OnUpdate",
         [](Recorder& r) {
             r.Enabled(false);
             // Both callbacks run within OnUpdate, and the component still takes part in the late
             // pass of the same frame.
             r.Enabled(true);
         },
         {"r:OnUpdate", "r:OnDisable", "r:OnEnable", "r:OnLateUpdate"}, true},
        {"enable again from inside OnDisable", "OnDisable", [](Recorder& r) { r.Enabled(true); },
         {"r:OnDisable", "r:OnEnable"}, true},
        {"disable from inside OnEnable", "OnEnable", [](Recorder& r) { r.Enabled(false); },
         {"r:OnDisable", "r:OnEnable", "r:OnDisable"}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Ref<Recorder> recorder = Recorder::AddTo(SceneNode::Create("node"), "r");
        player.StepFrame();  // started
        CallLog().clear();
        recorder->actions[c.actionOn] = [&c](Recorder& r) {
            r.actions.erase(c.actionOn);
            c.action(r);
        };
        // An OnUpdate action needs a frame to set it off; the other two are set off by toggling
        // the flag.
        if (std::string(c.actionOn) == "OnUpdate") {
            player.StepFrame();
            // The frame also runs this pass, which the expected lists leave out.
            std::erase(CallLog(), "r:OnAfterAnimation");
        } else {
            recorder->Enabled(false);
            // In the OnDisable case the callback has already enabled the component, so this call
            // changes nothing. In the OnEnable case it is the call that sets off the action.
            recorder->Enabled(true);
        }
        EXPECT_EQ(CallLog(), c.expected);
        EXPECT_EQ(recorder->IsActiveAndEnabled(), c.finallyEnabled);
        Engine::DestroyImmediate(recorder->Node());
    }
}

TEST_F(LifecycleTest, OnStartRunsOnceInTheNextFrameNeverInsideTheCreatorsCall)
{
    Ref<SceneNode> node = SceneNode::Create("node");
    Ref<Recorder> early = Recorder::AddTo(node, "early");
    Ref<Recorder> late = Recorder::AddTo(node, "late");
    // Never started so far, so its OnStart is still owed when it is enabled later.
    late->Enabled(false);  // not started while disabled
    early->actions["OnUpdate"] = [](Recorder& self) {
        self.actions.erase("OnUpdate");
        // Added in the middle of the update pass: neither its OnStart nor its OnUpdate may run
        // before the next frame.
        Recorder::AddTo(self.Node(), "made");
    };
    CallLog().clear();

    player.StepFrame();
    std::erase_if(CallLog(), [](const std::string& e) { return !e.ends_with("OnStart") && !e.ends_with("OnUpdate"); });
    EXPECT_THAT(CallLog(), ElementsAre("early:OnStart", "early:OnUpdate"));
    CallLog().clear();

    early->Enabled(false);
    // Switching off and on again must not bring a second OnStart.
    early->Enabled(true);
    late->Enabled(true);
    player.StepFrame();
    std::erase_if(CallLog(), [](const std::string& e) { return !e.ends_with("OnStart") && !e.ends_with("OnUpdate"); });
    // All pending starts run before the first update. late comes before made because it was
    // created earlier, even though it was enabled only just now.
    EXPECT_THAT(CallLog(), ElementsAre("late:OnStart", "made:OnStart", "early:OnUpdate", "late:OnUpdate",
                                       "made:OnUpdate"));
}

TEST_F(LifecycleTest, DisabledComponentsAndInactiveNodesGetNoPerFrameCalls)
{
    Ref<Recorder> disabled = Recorder::AddTo(SceneNode::Create("disabled"), "disabled");
    Ref<SceneNode> inactive = SceneNode::Create("inactive");
    Recorder::AddTo(inactive, "inactive");
    Recorder::AddTo(SceneNode::CreateChild(inactive, "child"), "child");
    // Everything has started once, so the silence below cannot be put down to components that were
    // still waiting for OnStart.
    player.StepFrame();
    disabled->Enabled(false);
    // Silences the child as well, whose own flag stays set.
    inactive->SetActive(false);
    CallLog().clear();

    player.StepFrames(3);
    EXPECT_THAT(CallLog(), IsEmpty());
}

TEST_F(LifecycleTest, EveryUpdateOfAFrameRunsBeforeAnyLateUpdate)
{
    for (const char* label : {"a", "b", "c"}) Recorder::AddTo(SceneNode::Create(label), label);
    player.StepFrame();
    CallLog().clear();
    player.StepFrame();
    std::erase_if(CallLog(), [](const std::string& e) { return e.ends_with("OnAfterAnimation"); });
    // The frame goes callback by callback across all components, not component by component, so a
    // late update can rely on every update being done.
    EXPECT_THAT(CallLog(),
                ElementsAre("a:OnUpdate", "b:OnUpdate", "c:OnUpdate",  //
                            "a:OnLateUpdate", "b:OnLateUpdate", "c:OnLateUpdate"));
}

TEST_F(LifecycleTest, DestroyingAComponentRunsDisableThenDestroyOnlyWhenCreated)
{
    Ref<SceneNode> node = SceneNode::Create("node");
    Ref<Recorder> live = Recorder::AddTo(node, "live");
    Ref<SceneNode> dormant = SceneNode::Create("dormant");
    // Keeps the recorder added below from ever being created.
    dormant->SetActive(false);
    Ref<Recorder> neverCreated = Recorder::AddTo(dormant, "never");
    CallLog().clear();

    Engine::DestroyImmediate(live);
    Engine::DestroyImmediate(neverCreated);
    // The recorder that never had OnCreate gets no OnDestroy either, so the two callbacks stay
    // paired.
    EXPECT_THAT(CallLog(), ElementsAre("live:OnDisable", "live:OnDestroy"));
    // The immediate form takes the component off its node before it returns.
    EXPECT_FALSE(node->GetComponent<Recorder>().HasReference());
    EXPECT_TRUE(node);  // the node stays
}

TEST_F(LifecycleTest, DestroyingANodeTakesItsSubtreeChildrenFirst)
{
    Ref<SceneNode> root = SceneNode::Create("root");
    Ref<SceneNode> a = SceneNode::CreateChild(root, "a");
    Ref<SceneNode> a1 = SceneNode::CreateChild(a, "a1");
    Ref<SceneNode> b = SceneNode::CreateChild(root, "b");
    Recorder::AddTo(root, "root");
    Recorder::AddTo(a, "a");
    Recorder::AddTo(a1, "a1");
    Recorder::AddTo(b, "b");
    Ref<Engine::Transform> transform = a1->GetTransform();
    CallLog().clear();

    Engine::DestroyImmediate(root);
    // Two sweeps over the subtree: everything is disabled before the first OnDestroy runs. Both go
    // children first, with siblings in forward order.
    EXPECT_THAT(CallLog(), ElementsAre("a1:OnDisable", "a:OnDisable", "b:OnDisable", "root:OnDisable",  //
                                       "a1:OnDestroy", "a:OnDestroy", "b:OnDestroy", "root:OnDestroy"));
    // A reference to a destroyed object tests false even though it is still held.
    for (const Ref<SceneNode>& node : {root, a, a1, b}) EXPECT_FALSE(node);
    EXPECT_FALSE(transform);
    // The destroyed root has left the scene's list as well.
    EXPECT_EQ(Engine::SceneManager::ActiveScene().RootCount(), 0);
}

TEST_F(LifecycleTest, DeferredDestroyKeepsTheObjectUsableUntilTheFlush)
{
    Ref<Recorder> self = Recorder::AddTo(SceneNode::Create("self"), "self");
    Ref<Recorder> other = Recorder::AddTo(SceneNode::Create("other"), "other");
    player.StepFrame();
    bool aliveAfterOwnDestroy = false;
    // Destroy only marks the object: inside the same callback it still tests true and is active
    // and enabled.
    self->actions["OnUpdate"] = [&](Recorder& r) {
        Engine::Destroy(Ref<Recorder>(&r));
        aliveAfterOwnDestroy = static_cast<bool>(Ref<Recorder>(&r)) && r.IsActiveAndEnabled();
    };
    // Destroys requested by destroy callbacks are flushed in the same phase.
    self->actions["OnDestroy"] = [&](Recorder&) { Engine::Destroy(other); };
    CallLog().clear();

    player.StepFrame();
    EXPECT_TRUE(aliveAfterOwnDestroy);
    // self still gets the two passes after its update, because the flush comes behind the late
    // pass. other is asked for during that flush and goes in it too, not a frame later.
    EXPECT_THAT(CallLog(), ElementsAre("self:OnUpdate", "other:OnUpdate", "self:OnAfterAnimation",
                                       "other:OnAfterAnimation", "self:OnLateUpdate", "other:OnLateUpdate",
                                       "self:OnDisable", "self:OnDestroy", "other:OnDisable", "other:OnDestroy"));
    EXPECT_FALSE(self);
    EXPECT_FALSE(other);
}

TEST_F(LifecycleTest, StructuralChangesDuringAPassAreSafe)
{
    Ref<Recorder> first = Recorder::AddTo(SceneNode::Create("first"), "first");
    Ref<Recorder> second = Recorder::AddTo(SceneNode::Create("second"), "second");
    Ref<Recorder> third = Recorder::AddTo(SceneNode::Create("third"), "third");
    player.StepFrame();
    first->actions["OnUpdate"] = [&](Recorder& r) {
        r.actions.erase("OnUpdate");
        Engine::DestroyImmediate(second->Node());   // not yet visited: gets no call
        // The move puts third under first while the pass is running; it must be neither skipped
        // nor called twice.
        third->GetTransform()->SetParent(r.GetTransform());
        Recorder::AddTo(SceneNode::Create("added"), "added");  // updated from the next frame on
    };
    CallLog().clear();

    player.StepFrame();
    std::erase_if(CallLog(), [](const std::string& e) { return !e.ends_with("OnUpdate"); });
    EXPECT_THAT(CallLog(), ElementsAre("first:OnUpdate", "third:OnUpdate"));
    CallLog().clear();
    player.StepFrame();
    std::erase_if(CallLog(), [](const std::string& e) { return !e.ends_with("OnUpdate"); });
    // The pass goes by order of creation, so third keeps its place after the move and the new
    // component joins at the end.
    EXPECT_THAT(CallLog(), ElementsAre("first:OnUpdate", "third:OnUpdate", "added:OnUpdate"));
}

// Overrides only the late step; counts its frees.
class LateOnly : public Engine::Component {
    ENGINE_TYPE(LateOnly, "EngineTests.LateOnly", Engine::Component)

public:
    // Runs when the memory is released, not when the engine destroys the object, so the count
    // tells the two apart.
    ~LateOnly() override { ++freed; }
    std::function<void()> onLate;
    // Shared by all instances, derived ones included, and kept between tests, so a test has to
    // reset it before counting.
    static inline int freed = 0;

protected:
    void OnLateUpdate() override
    {
        CallLog().push_back(Node()->Name() + ":OnLateUpdate");
        // The entry is logged first, so it stands before anything the hook adds. An unset hook is
        // allowed and skipped.
        if (onLate) onLate();
    }
};

// Inherits the late step without overriding anything.
class DerivedLate : public LateOnly {
    ENGINE_TYPE(DerivedLate, "EngineTests.DerivedLate", LateOnly)
};

TEST_F(LifecycleTest, PassesVisitOnlyTheCallbacksAClassOverrides)
{
    using Engine::Type;
    struct Case {
        const Type& type;
        uint8_t callbacks;
    };
    const Case cases[] = {
        {Engine::TypeOf<Engine::Component>(), 0},
        {Engine::TypeOf<Engine::Transform>(), 0},
        {Engine::TypeOf<Recorder>(), Type::kOnUpdate | Type::kOnAfterAnimation | Type::kOnLateUpdate},
        {Engine::TypeOf<ThrowingComponent>(), Type::kOnUpdate | Type::kOnLateUpdate},
        {Engine::TypeOf<LateOnly>(), Type::kOnLateUpdate},
        {Engine::TypeOf<DerivedLate>(), Type::kOnLateUpdate},  // inherited overrides count
    };
    // FrameCallbacks() is a bit mask with one bit per pass. A class that overrides none of them
    // gives 0 and need not be visited in any pass.
    for (const Case& c : cases) EXPECT_EQ(c.type.FrameCallbacks(), c.callbacks) << c.type.FullName();

    // Mixed classes keep one creation order within each pass.
    Recorder::AddTo(SceneNode::Create("r1"), "r1");
    // Made between the two recorders, so that a pass grouped by class would give a different order
    // from the one expected.
    SceneNode::Create("l1")->AddComponent<LateOnly>();
    SceneNode::Create("d1")->AddComponent<DerivedLate>();
    Recorder::AddTo(SceneNode::Create("r2"), "r2");
    player.StepFrame();
    CallLog().clear();
    player.StepFrame();
    // The late pass runs r1, l1, d1, r2 as they were created, while the two classes without
    // OnUpdate are missing from the earlier passes.
    EXPECT_THAT(CallLog(), ElementsAre("r1:OnUpdate", "r2:OnUpdate", "r1:OnAfterAnimation", "r2:OnAfterAnimation",
                                       "r1:OnLateUpdate", "l1:OnLateUpdate", "d1:OnLateUpdate", "r2:OnLateUpdate"));
}

TEST_F(LifecycleTest, APassSkipsWhatAnEarlierCallbackDisabledOrFreed)
{
    Ref<LateOnly> first = SceneNode::Create("first")->AddComponent<LateOnly>();
    Ref<LateOnly> disabled = SceneNode::Create("disabled")->AddComponent<LateOnly>();
    // Held only by its node: destroying the node frees it during the pass.
    SceneNode::Create("freed")->AddComponent<LateOnly>();
    Ref<LateOnly> reenabled = SceneNode::Create("reenabled")->AddComponent<LateOnly>();
    Ref<LateOnly> last = SceneNode::Create("last")->AddComponent<LateOnly>();
    player.StepFrame();
    bool changed = false;
    first->onLate = [&] {
        // Makes the changes in the first call and returns early in later ones; otherwise the
        // second frame would add another node.
        if (std::exchange(changed, true)) return;
        disabled->Enabled(false);
        // Found by name because the test holds no reference to it; a held one would keep the
        // component from being freed.
        Engine::DestroyImmediate(SceneNode::Find("freed"));
        reenabled->Enabled(false);
        reenabled->Enabled(true);  // enabled again before its turn: still called
        SceneNode::Create("added")->AddComponent<LateOnly>();  // from the next frame on
    };
    // Sets aside whatever was freed before, so that the count covers this frame alone.
    LateOnly::freed = 0;
    CallLog().clear();

    player.StepFrame();
    // The memory goes while the pass that still had the component ahead of it is running, so the
    // pass must not touch it afterwards.
    EXPECT_EQ(LateOnly::freed, 1);
    EXPECT_THAT(CallLog(), ElementsAre("first:OnLateUpdate", "reenabled:OnLateUpdate", "last:OnLateUpdate"));
    CallLog().clear();
    player.StepFrame();
    // The component that was switched off stays out, and the one added during the previous frame
    // takes its turn last.
    EXPECT_THAT(CallLog(),
                ElementsAre("first:OnLateUpdate", "reenabled:OnLateUpdate", "last:OnLateUpdate", "added:OnLateUpdate"));
}

TEST_F(LifecycleTest, ExceptionsAreLoggedAndTheEngineGoesOn)
{
    Ref<SceneNode> node = SceneNode::Create("node");
    node->SetActive(false);
    node->AddComponent<ThrowingComponent>();
    Ref<Recorder> after = Recorder::AddTo(node, "after");
    // Set while the node is inactive, because on an active node OnCreate would have run inside
    // AddTo.
    after->actions["OnCreate"] = [](Recorder&) { throw std::logic_error("create failed"); };
    node->SetActive(true);  // OnCreate throws; OnEnable still follows
    EXPECT_TRUE(after->IsActiveAndEnabled());
    // The entry names the type of the exception as well as its text.
    EXPECT_EQ(logs.Count(Engine::LogLevel::Error, "std::logic_error: create failed"), 1);
    CallLog().clear();
    // Leaves out the error from OnCreate, so the counts below belong to the two frames.
    logs.Clear();

    player.StepFrames(2);
    // The throwing component stands before this one on the node, so its exception must not end the
    // pass.
    EXPECT_EQ(std::count(CallLog().begin(), CallLog().end(), "after:OnUpdate"), 2);
    EXPECT_EQ(logs.Count(Engine::LogLevel::Error, "std::runtime_error: update failed"), 2);
    // Two frames with one error from the update and one from the late update each.
    EXPECT_EQ(logs.Count(Engine::LogLevel::Error), 4);  // with the non-std value each late update throws
}

TEST_F(LifecycleTest, NotificationsFromOtherAreasAreExceptionBoundariesToo)
{
    Ref<Recorder> recorder = Recorder::AddTo(SceneNode::Create("node"), "node");
    recorder->actions["OnCanvasHierarchyChanged"] = [](Recorder&) { throw std::runtime_error("canvas failed"); };
    // Called directly, outside any frame. If the exception got out of this call, the test would
    // end here and the next two notifications would not be made.
    Engine::ComponentCallbacks::CanvasHierarchyChanged(*recorder);
    Engine::ComponentCallbacks::CollisionEnter2D(*recorder, {});
    Engine::ComponentCallbacks::RectDimensionsChanged(*recorder);
    EXPECT_EQ(logs.Count(Engine::LogLevel::Error, "std::runtime_error: canvas failed"), 1);
    // The log still holds the callbacks from creating the recorder, hence a check for contained
    // entries and not for an exact list.
    EXPECT_THAT(CallLog(), testing::IsSupersetOf({"node:OnCanvasHierarchyChanged", "node:OnCollisionEnter2D",
                                                  "node:OnRectDimensionsChanged"}));
}

TEST_F(LifecycleTest, ATransformIsDestroyedOnlyWithItsNode)
{
    Ref<SceneNode> node = SceneNode::Create("node");
    // Refused with an error and without an effect: a node keeps its transform for as long as it
    // lives.
    Engine::DestroyImmediate(node->GetTransform());
    EXPECT_TRUE(node->GetTransform());
    EXPECT_EQ(logs.Count(Engine::LogLevel::Error, "cannot be destroyed on its own"), 1);
}

// Has no end of its own, so it runs until something drops it. It keeps a reference to the counter,
// which therefore has to outlive the routine. The count goes up before the first wait, so starting
// the routine already adds 1.
Engine::Routine CountFrames(int& frames)
{
    for (;;) {
        ++frames;
        co_await Engine::NextFrame{};
    }
}

TEST_F(LifecycleTest, DestroyDropsTheComponentsRoutines)
{
    Ref<Recorder> owner = Recorder::AddTo(SceneNode::Create("owner"), "owner");
    int frames = 0;
    // Runs to the first wait before it returns, so frames is 1 before any frame has been stepped.
    owner->StartRoutine(CountFrames(frames));
    player.StepFrames(2);
    EXPECT_EQ(frames, 3);  // the synchronous start, then once per frame
    // Counts the routines of this owner; the call without an argument further down counts them for
    // all owners.
    EXPECT_EQ(Engine::RoutineScheduler::Main().RunningCount(owner.Get()), 1);

    // Deferred, so the owner is still there when the first of the next two frames resumes the
    // routine.
    Engine::Destroy(owner);
    player.StepFrames(2);
    EXPECT_EQ(frames, 4);  // resumed in the frame of the destroy, then dropped at its flush
    EXPECT_EQ(Engine::RoutineScheduler::Main().RunningCount(), 0);
    // A started routine would have added 1 straight away, so an unchanged 4 shows that its body
    // never ran.
    owner->StartRoutine(CountFrames(frames));
    EXPECT_EQ(frames, 4);
    EXPECT_EQ(logs.Count(Engine::LogLevel::Error, "StartRoutine on a destroyed"), 1);
}

}  // namespace
}  // namespace EngineTests
