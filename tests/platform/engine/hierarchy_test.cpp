// Hierarchy and transforms: re-parenting, placement, hasChanged, paths,
// sibling order and the component lookups along the hierarchy.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/engine/scene.h"
#include "platform/engine/transform.h"
#include "recorder.h"
#include "tests/support/allocation_counter/allocation_counter.h"

namespace EngineTests {

// Builds small node trees and checks what Transform and SceneNode answer for them: world against
// local placement, order among siblings, and which components a lookup returns. The few classes
// ahead of the tests let lookups tell a class from its subclass, from an interface and from a base
// that has no type line. Recorders log their callbacks to the shared CallLog() under a label, so a
// test clears it after the set-up and then compares what one operation added. The fixture supplies
// player, which advances frames, and logs, which counts engine messages. A refused operation shows
// up as an empty reference, a logged error or an exception, depending on the call.
class WideTransform : public Engine::Transform {
    ENGINE_TYPE(WideTransform, "EngineTests.WideTransform", Engine::Transform)
};

// A lookup for Recorder has to return this one as well, while a lookup for LoudRecorder must leave
// a plain Recorder out.
class LoudRecorder : public Recorder {
    ENGINE_TYPE(LoudRecorder, "EngineTests.LoudRecorder", Recorder)
};

// Not derived from Component and without a type line, so a lookup for it cannot be answered from
// the chain of engine base classes. The virtual destructor makes it polymorphic, which a run-time
// cast from a component to Tagged needs.
struct Tagged {
    virtual ~Tagged() = default;
};

// A class template between a component class and Component, without its own type line.
template <class Tag>
class Tagging : public Engine::Component, public Tagged {};

// The type line names Engine::Component as the base, although the C++ base is Tagging<int>,
// because the template has no engine type of its own to name. Tagged is therefore known to C++ but
// absent from the declared chain.
class TaggedPart : public Tagging<int> {
    ENGINE_TYPE(TaggedPart, "EngineTests.TaggedPart", Engine::Component)
};

namespace {

using Engine::Quaternion;
using Engine::Ref;
using Engine::SceneNode;
using Engine::Transform;
using Engine::Vector3;
using testing::ElementsAre;

using HierarchyTest = EngineTest;

// Turns lists of differently typed references into one comparable form, so that a single table can
// hold the results for every class. GetObject() is needed for interfaces: a Tagged subobject is
// not an engine object and may lie at another address than the component that contains it.
template <class T>
std::vector<const Engine::Object*> Objects(const std::vector<Ref<T>>& found)
{
    std::vector<const Engine::Object*> objects;
    for (const Ref<T>& ref : found) objects.push_back(ref.GetObject());
    return objects;
}

// parent at (10, 0, 0), turned 90 degrees about z, scaled 2.
Ref<SceneNode> MakePlacedParent()
{
    Ref<SceneNode> parent = SceneNode::Create("parent");
    Ref<Transform> t = parent->GetTransform();
    t->LocalPosition({10.0f, 0.0f, 0.0f});
    // With this placement a local point (x, y, z) lands at world (10 - 2y, 2x, 2z). The expected
    // values in the tests that use this parent follow from that.
    t->LocalRotation(Quaternion::Euler(0.0f, 0.0f, 90.0f));
    t->LocalScale({2.0f, 2.0f, 2.0f});
    return parent;
}

// Runs both values of SetParent's second argument against the same parent, since the two modes
// must keep opposite things: the world values or the local ones.
TEST_F(HierarchyTest, ReparentKeepsWorldOrLocalPlacementAsAsked)
{
    for (bool worldPositionStays : {true, false}) {
        SCOPED_TRACE(worldPositionStays ? "world stays" : "local stays");
        // Both nodes are made anew in each round, so the second mode does not start from what the
        // first one left behind.
        Ref<SceneNode> parent = MakePlacedParent();
        Ref<Transform> child = SceneNode::Create("child")->GetTransform();
        child->LocalPosition({1.0f, 2.0f, 3.0f});

        child->SetParent(parent->GetTransform(), worldPositionStays);
        EXPECT_TRUE(child->Parent() == parent->GetTransform());
        if (worldPositionStays) {
            // To stay at world (1, 2, 3) the local position has to become (1, 4.5, 1.5): 10 - 2 *
            // 4.5 = 1, 2 * 1 = 2 and 2 * 1.5 = 3.
            EXPECT_EQ(child->Position(), Vector3(1.0f, 2.0f, 3.0f));
            EXPECT_EQ(child->Rotation(), Quaternion::Identity);
            EXPECT_EQ(child->LossyScale(), Vector3(1.0f, 1.0f, 1.0f));
            // A world scale of 1 under a parent scaled by 2 needs a local scale of 1 / 2.
            EXPECT_EQ(child->LocalScale(), Vector3(0.5f, 0.5f, 0.5f));
        } else {
            EXPECT_TRUE(child->LocalPosition().Equals({1.0f, 2.0f, 3.0f}));
            // (1, 2, 3) scaled by 2, turned about z: (-4, 2, 6), then moved by (10, 0, 0).
            EXPECT_EQ(child->Position(), Vector3(6.0f, 2.0f, 6.0f));
            // The child's own rotation was never set, so with the local values kept it simply
            // takes on the parent's.
            EXPECT_EQ(child->Rotation(), parent->GetTransform()->Rotation());
        }
        // Takes the child along, so no nodes of this round are left in the scene for the next one.
        Engine::DestroyImmediate(parent);
    }
}

// Sets world values on a child of the turned and scaled parent, then checks that points, vectors,
// directions and axes all go through the same chain.
TEST_F(HierarchyTest, WorldSettersAndMatricesAgreeWithTheParentChain)
{
    Ref<SceneNode> parent = MakePlacedParent();
    Ref<Transform> child = SceneNode::CreateChild(parent, "child")->GetTransform();
    // Going back through the parent: 10 - 2y = 10 gives y = 0 and 2x = 4 gives x = 2, hence the
    // local position (2, 0, 0).
    child->Position({10.0f, 4.0f, 0.0f});
    EXPECT_EQ(child->LocalPosition(), Vector3(2.0f, 0.0f, 0.0f));
    // The child adds no turn or scale of its own: (1, 0, 0) doubles to (2, 0, 0), turns to (0, 2,
    // 0) and moves by the child's world position (10, 4, 0).
    EXPECT_EQ(child->TransformPoint({1.0f, 0.0f, 0.0f}), Vector3(10.0f, 6.0f, 0.0f));
    EXPECT_EQ(child->InverseTransformPoint({10.0f, 6.0f, 0.0f}), Vector3(1.0f, 0.0f, 0.0f));
    // Directions: w = 0, so no translation; TransformDirection keeps the length.
    EXPECT_EQ(child->WorldToLocalMatrix().MultiplyVector({0.0f, 2.0f, 0.0f}), Vector3(1.0f, 0.0f, 0.0f));
    EXPECT_EQ(child->TransformDirection({1.0f, 0.0f, 0.0f}), Vector3(0.0f, 1.0f, 0.0f));
    // Unlike TransformDirection, TransformVector applies the scale too, so the length goes from 1
    // to 2.
    EXPECT_EQ(child->TransformVector({1.0f, 0.0f, 0.0f}), Vector3(0.0f, 2.0f, 0.0f));
    // The quarter turn about z carries the x axis onto y and leaves the z axis alone, which is why
    // Right changes and Forward does not.
    EXPECT_EQ(child->Right(), Vector3(0.0f, 1.0f, 0.0f));
    EXPECT_EQ(child->Forward(), Vector3(0.0f, 0.0f, 1.0f));
    child->Rotation(Quaternion::Identity);
    // An identity world rotation has to undo the parent's 90 degrees. The local angle is then -90,
    // which is reported as 270.
    EXPECT_EQ(child->LocalEulerAngles(), Vector3(0.0f, 0.0f, 270.0f));
    EXPECT_TRUE(child->Root() == parent->GetTransform());
    EXPECT_TRUE(child->IsChildOf(parent->GetTransform()));
    // A transform counts as a child of itself, so callers that mean a strict descendant must
    // exclude that case on their own.
    EXPECT_TRUE(child->IsChildOf(child));
    EXPECT_FALSE(parent->GetTransform()->IsChildOf(child));
}

// Two trackers are compared: a flag the caller can clear, and a count that goes on rising whether
// or not the flag is cleared.
TEST_F(HierarchyTest, HasChangedAndThePlacementVersionFollowChangesOfSelfAndAncestors)
{
    Ref<SceneNode> parent = SceneNode::Create("parent");
    Ref<Transform> child = SceneNode::CreateChild(parent, "child")->GetTransform();
    Ref<Transform> other = SceneNode::Create("other")->GetTransform();
    EXPECT_TRUE(child->HasChanged());  // new transforms start changed

    // The entries build on each other, so their order matters. Re-parenting comes last because
    // afterwards the child hangs under other and changes to parent would no longer reach it. It
    // passes true, so even a move that keeps the world placement has to count as a change.
    const std::pair<const char*, std::function<void()>> changes[] = {
        {"own position", [&] { child->LocalPosition({1.0f, 0.0f, 0.0f}); }},
        {"parent rotation", [&] { parent->GetTransform()->LocalRotation(Quaternion::Euler(0.0f, 30.0f, 0.0f)); }},
        {"parent scale", [&] { parent->GetTransform()->LocalScale({3.0f, 1.0f, 1.0f}); }},
        {"world position", [&] { child->Position({5.0f, 5.0f, 5.0f}); }},
        {"re-parent", [&] { child->SetParent(other, true); }},
    };
    for (const auto& [name, change] : changes) {
        SCOPED_TRACE(name);
        // Without this the flag would still be set from the previous entry, or from creation in
        // the first round, and the check after the change would prove nothing.
        child->HasChanged(false);
        // A frame on its own must not set the flag again; the check that follows would catch it.
        player.StepFrame();
        EXPECT_FALSE(child->HasChanged());
        // Read after the flag is cleared and the frame has run, so a rise can only come from the
        // change itself.
        const uint32_t version = child->PlacementVersion();
        change();
        EXPECT_TRUE(child->HasChanged());
        EXPECT_GT(child->PlacementVersion(), version) << "clearing the flag keeps the count";
    }
    child->HasChanged(false);
    const uint32_t version = child->PlacementVersion();
    child->LocalPosition(child->LocalPosition());  // the same value: no change
    // Scale follows the same rule as position: writing back the current value leaves both the flag
    // and the count as they were.
    child->LocalScale(child->LocalScale());
    EXPECT_FALSE(child->HasChanged());
    EXPECT_EQ(child->PlacementVersion(), version);
}

// Checks that a path is resolved one level at a time, each name being looked up among the direct
// children of the node reached so far.
TEST_F(HierarchyTest, FindFollowsAPathOfDirectChildNames)
{
    Ref<SceneNode> root = SceneNode::Create("root");
    Ref<SceneNode> a = SceneNode::CreateChild(root, "a");
    Ref<SceneNode> b = SceneNode::CreateChild(a, "b");
    Ref<SceneNode> c = SceneNode::CreateChild(b, "c");
    b->SetActive(false);  // inactive children are found too
    Ref<Transform> t = root->GetTransform();

    // The path starts below t, so the name of t itself is not part of it.
    EXPECT_TRUE(t->Find("a") == a->GetTransform());
    EXPECT_TRUE(t->Find("a/b/c") == c->GetTransform());
    // Near misses: "b" is a grandchild, "a/c" skips a level, "a/b/c/d" goes on past the leaf, and
    // the surplus slashes in "a//b", "/a" and "a/b/" are not skipped over.
    for (const char* miss : {"b", "a/c", "a//b", "", "/a", "a/b/", "a/b/c/d"}) {
        SCOPED_TRACE(miss);
        // A miss gives an empty reference and does not throw.
        EXPECT_FALSE(t->Find(miss).HasReference());
    }
}

// Moves children about and compares the whole order after each step, then repeats the idea for
// root nodes, which have sibling indices too.
TEST_F(HierarchyTest, SiblingIndicesOrderChildrenAndRoots)
{
    Ref<SceneNode> root = SceneNode::Create("root");
    std::vector<Ref<SceneNode>> kids;
    for (const char* name : {"k0", "k1", "k2", "k3"}) kids.push_back(SceneNode::CreateChild(root, name));
    // Reads the children by index on each call, so it shows the order of that moment. The kids
    // vector keeps the creation order throughout: kids[2] is k2 wherever it now stands.
    auto order = [&] {
        std::vector<std::string> names;
        for (int32_t i = 0; i < root->GetTransform()->ChildCount(); ++i) {
            names.push_back(root->GetTransform()->GetChild(i)->Name());
        }
        return names;
    };
    EXPECT_EQ(kids[2]->GetTransform()->GetSiblingIndex(), 2);
    // The node is taken out and put in at the index, and those behind it move up by one: k0 k1 k2
    // k3 becomes k0 k3 k1 k2.
    kids[3]->GetTransform()->SetSiblingIndex(1);
    EXPECT_THAT(order(), ElementsAre("k0", "k3", "k1", "k2"));
    // An index past the end means the last place and is no error.
    kids[0]->GetTransform()->SetSiblingIndex(99);
    EXPECT_THAT(order(), ElementsAre("k3", "k1", "k2", "k0"));
    kids[2]->GetTransform()->SetAsFirstSibling();
    EXPECT_THAT(order(), ElementsAre("k2", "k3", "k1", "k0"));
    // A negative index does not throw either; k2 is already first and stays there.
    kids[2]->GetTransform()->SetSiblingIndex(-4);
    EXPECT_THAT(order(), ElementsAre("k2", "k3", "k1", "k0"));
    // Reading is stricter than moving: with four children the valid indices are 0 to 3, so 4
    // throws where SetSiblingIndex would accept it.
    EXPECT_THROW(root->GetTransform()->GetChild(4), Engine::ArgumentOutOfRangeException);

    Ref<SceneNode> second = SceneNode::Create("second");
    // Without a parent the index counts among the scene's root nodes, where root holds 0.
    EXPECT_EQ(second->GetTransform()->GetSiblingIndex(), 1);
    // Reorders the scene's own root list, which RootNodes() then shows.
    second->GetTransform()->SetAsFirstSibling();
    EXPECT_TRUE(Engine::SceneManager::ActiveScene().RootNodes().front() == second);
}

// Which callbacks a move raises depends on whether the node's active state in the hierarchy
// changes. The same node is moved three times: active to active, active to inactive, and back.
TEST_F(HierarchyTest, ReparentRaisesCanvasHierarchyChangedOrTheActivationCallbacks)
{
    Ref<SceneNode> moved = SceneNode::Create("moved");
    Recorder::AddTo(moved, "moved");
    Recorder::AddTo(SceneNode::CreateChild(moved, "child"), "child");
    // Sits on the moved node but must not appear in any of the three lists, since a disabled
    // component gets neither the notification nor OnEnable and OnDisable.
    Ref<Recorder> disabled = Recorder::AddTo(moved, "disabled");
    disabled->Enabled(false);
    Ref<SceneNode> activeParent = SceneNode::Create("active");
    Ref<SceneNode> inactiveParent = SceneNode::Create("inactive");
    inactiveParent->SetActive(false);
    // Drops the entries from adding the recorders and from disabling one of them.
    CallLog().clear();

    // Both parents' states are active, so nothing is disabled or enabled; the components are told
    // of the new hierarchy, parent before child.
    moved->GetTransform()->SetParent(activeParent->GetTransform());
    EXPECT_THAT(CallLog(), ElementsAre("moved:OnCanvasHierarchyChanged", "child:OnCanvasHierarchyChanged"));
    CallLog().clear();
    // The node goes inactive through its new parent. OnDisable then stands in for the hierarchy
    // notification, and it runs child first.
    moved->GetTransform()->SetParent(inactiveParent->GetTransform(), false);
    EXPECT_THAT(CallLog(), ElementsAre("child:OnDisable", "moved:OnDisable"));
    CallLog().clear();
    // An empty reference makes the node a root again. Its own active flag was never cleared, so it
    // becomes active at once, parent first and with no second OnCreate.
    moved->GetTransform()->SetParent({});
    EXPECT_THAT(CallLog(), ElementsAre("moved:OnEnable", "child:OnEnable"));
    // It was the first root to begin with but rejoins at the end, behind "active" at 0 and
    // "inactive" at 1.
    EXPECT_EQ(moved->GetTransform()->GetSiblingIndex(), 2);
}

// Either move would close a loop in the parent links, and a walk up the parents would then never
// reach a root. SetParent has to log an error and leave the links untouched.
TEST_F(HierarchyTest, ReparentUnderItselfOrItsDescendantIsRefused)
{
    Ref<SceneNode> root = SceneNode::Create("root");
    Ref<SceneNode> child = SceneNode::CreateChild(root, "child");
    root->GetTransform()->SetParent(child->GetTransform());
    root->GetTransform()->SetParent(root->GetTransform());
    EXPECT_FALSE(root->GetTransform()->Parent().HasReference());
    EXPECT_TRUE(child->GetTransform()->Parent() == root->GetTransform());
    // One error for the descendant and one for the node itself.
    EXPECT_EQ(logs.Count(Engine::LogLevel::Error, "cannot become a child of itself"), 2);
}

// Uses a tree with two recorders on the leaf and a second branch, so that the order across levels,
// within one node and between branches can all be told apart.
TEST_F(HierarchyTest, ComponentLookupsWalkTheHierarchyInTheirOrder)
{
    Ref<SceneNode> root = SceneNode::Create("root");
    Ref<SceneNode> mid = SceneNode::CreateChild(root, "mid");
    Ref<SceneNode> leaf = SceneNode::CreateChild(mid, "leaf");
    Ref<SceneNode> side = SceneNode::CreateChild(root, "side");
    Ref<Recorder> rootR = Recorder::AddTo(root, "root");
    Ref<Recorder> midR = Recorder::AddTo(mid, "mid");
    Ref<Recorder> leafR1 = Recorder::AddTo(leaf, "leaf1");
    Ref<Recorder> leafR2 = Recorder::AddTo(leaf, "leaf2");
    Ref<Recorder> sideR = Recorder::AddTo(side, "side");
    // Labels make a failing comparison readable and show the order directly.
    auto labels = [](const std::vector<Ref<Recorder>>& found) {
        std::vector<std::string> names;
        for (const Ref<Recorder>& r : found) names.push_back(r->label);
        return names;
    };

    EXPECT_TRUE(leaf->GetComponentInParent<Recorder>() == leafR1);  // itself first
    // Upwards the nearest node comes first, and components on the same node keep the order they
    // were added in.
    EXPECT_THAT(labels(leaf->GetComponentsInParent<Recorder>()), ElementsAre("leaf1", "leaf2", "mid", "root"));
    // Downwards the walk is depth first: everything below mid comes before its sibling side.
    EXPECT_THAT(labels(root->GetComponentsInChildren<Recorder>()),
                ElementsAre("root", "mid", "leaf1", "leaf2", "side"));
    EXPECT_THAT(labels(leaf->GetComponents<Recorder>()), ElementsAre("leaf1", "leaf2"));
    // Asking a component gives the same answer as asking its node.
    EXPECT_TRUE(leafR2->GetComponent<Transform>() == leaf->GetTransform());
    // Every component matches Component, so this shows which one comes first: the transform.
    EXPECT_TRUE(leaf->GetComponent(Engine::TypeOf<Engine::Component>()) == leaf->GetTransform());

    // leaf keeps its own active flag but is inactive through mid, and lookups go by the state in
    // the hierarchy. Without the extra argument both nodes are passed over.
    mid->SetActive(false);
    EXPECT_THAT(labels(leaf->GetComponentsInParent<Recorder>()), ElementsAre("root"));
    EXPECT_THAT(labels(leaf->GetComponentsInParent<Recorder>(true)), ElementsAre("leaf1", "leaf2", "mid", "root"));
    // The node the search starts from is not exempt: leaf and mid are skipped and the first active
    // ancestor answers.
    EXPECT_TRUE(leaf->GetComponentInParent<Recorder>() == rootR);
    EXPECT_THAT(labels(root->GetComponentsInChildren<Recorder>()), ElementsAre("root", "side"));
    EXPECT_THAT(labels(root->GetComponentsInChildren<Recorder>(true)),
                ElementsAre("root", "mid", "leaf1", "leaf2", "side"));
    (void)midR;
    (void)sideR;
}

// Puts four components of related classes on one node and asks for each class in turn, so both
// missing and surplus matches show.
TEST_F(HierarchyTest, LookupsByClassMatchTheClassItsSubclassesAndInterfaces)
{
    Ref<SceneNode> node = SceneNode::Create("node", Engine::TypeOf<WideTransform>());
    const Ref<Recorder> plain = Recorder::AddTo(node, "plain");
    Recorder::NextLabel("loud");
    const Ref<LoudRecorder> loud = node->AddComponent<LoudRecorder>();
    const Ref<TaggedPart> tagged = node->AddComponent<TaggedPart>();
    // The node's only transform is a WideTransform, so it has to turn up under Component,
    // Transform and WideTransform alike.
    const Engine::Object* transform = node->GetTransform().Get();
    // The second pass answers interface lookups from what each class learnt in the first.
    for (int pass = 0; pass < 2; ++pass) {
        // Built inside the loop, so all the lookups are really made again in the second pass. The
        // expected lists are in component order, the transform first and the others as they were
        // added.
        const struct {
            const char* lookup;
            std::vector<const Engine::Object*> found;
            std::vector<const Engine::Object*> expected;
        } cases[] = {
            {"Component", Objects(node->GetComponents<Engine::Component>()),
             {transform, plain.Get(), loud.Get(), tagged.Get()}},
            {"Transform", Objects(node->GetComponents<Transform>()), {transform}},
            {"WideTransform", Objects(node->GetComponents<WideTransform>()), {transform}},
            {"Recorder", Objects(node->GetComponents<Recorder>()), {plain.Get(), loud.Get()}},
            {"LoudRecorder", Objects(node->GetComponents<LoudRecorder>()), {loud.Get()}},
            {"TaggedPart", Objects(node->GetComponents<TaggedPart>()), {tagged.Get()}},
            {"Tagged (interface)", Objects(node->GetComponents<Tagged>()), {tagged.Get()}},
        };
        for (const auto& c : cases) EXPECT_EQ(c.found, c.expected) << c.lookup << ", pass " << pass;
    }
    // The plain Recorder was added earlier but does not match the subclass, so it must be passed
    // over.
    EXPECT_TRUE(node->GetComponent<LoudRecorder>() == loud);
    EXPECT_TRUE(node->GetComponent<Tagged>() == tagged);
    // The object behind a found interface, as a component; a node is none.
    EXPECT_EQ(Engine::AsComponent(node->GetComponent<Tagged>().GetObject()), tagged.Get());
    EXPECT_EQ(Engine::AsComponent(node.Get()), nullptr);
    // Null is a valid argument and gives null back.
    EXPECT_EQ(Engine::AsComponent(nullptr), nullptr);
    // A node without a match gives an empty reference.
    EXPECT_FALSE(SceneNode::Create("bare")->GetComponent<Recorder>().HasReference());
}

// The returning lookups serve as the measure for those that fill a list, on nodes and on
// components, over the same tree.
TEST_F(HierarchyTest, LookupsIntoTheCallersListMatchTheReturningOnesAndReuseItsStorage)
{
    Ref<SceneNode> root = SceneNode::Create("root");
    Ref<SceneNode> mid = SceneNode::CreateChild(root, "mid");
    Ref<SceneNode> leaf = SceneNode::CreateChild(mid, "leaf");
    SceneNode::CreateChild(root, "side");
    // leaf is listed twice to give it two recorders, and child 1 of root is side, since mid was
    // created before it.
    for (const Ref<SceneNode>& node : {root, mid, leaf, leaf, root->GetTransform()->GetChild(1)->Node()}) {
        Recorder::AddTo(node, node->Name());
    }
    const Ref<Recorder> onLeaf = leaf->GetComponent<Recorder>();
    using List = std::vector<Ref<Recorder>>;
    // Each entry pairs two ways of asking the same question; they must agree in content and order.
    const struct {
        const char* name;
        std::function<List()> returning;
        std::function<void(List&)> filling;
    } lookups[] = {
        {"node: own", [&] { return leaf->GetComponents<Recorder>(); },
         [&](List& out) { leaf->GetComponents(out); }},
        {"node: in parent", [&] { return leaf->GetComponentsInParent<Recorder>(); },
         [&](List& out) { leaf->GetComponentsInParent(false, out); }},
        {"node: in parent, inactive too", [&] { return leaf->GetComponentsInParent<Recorder>(true); },
         [&](List& out) { leaf->GetComponentsInParent(true, out); }},
        {"node: in children", [&] { return root->GetComponentsInChildren<Recorder>(); },
         [&](List& out) { root->GetComponentsInChildren(false, out); }},
        {"node: in children, inactive too", [&] { return root->GetComponentsInChildren<Recorder>(true); },
         [&](List& out) { root->GetComponentsInChildren(true, out); }},
        {"component: own", [&] { return onLeaf->GetComponents<Recorder>(); },
         [&](List& out) { onLeaf->GetComponents(out); }},
        {"component: in parent", [&] { return onLeaf->GetComponentsInParent<Recorder>(true); },
         [&](List& out) { onLeaf->GetComponentsInParent(true, out); }},
        {"component: in children", [&] { return onLeaf->GetComponentsInChildren<Recorder>(); },
         [&](List& out) { onLeaf->GetComponentsInChildren(false, out); }},
    };
    // A real recorder on root, used to prefill lists. It is added before any comparison, so it
    // belongs to the tree that both forms search.
    const Ref<Recorder> stale = root->AddComponent<Recorder>();
    // The second round makes mid and leaf inactive, which separates the lookups that include
    // inactive nodes from those that do not.
    for (bool midActive : {true, false}) {
        mid->SetActive(midActive);
        for (const auto& lookup : lookups) {
            SCOPED_TRACE(std::string(lookup.name) + (midActive ? "" : ", mid inactive"));
            List out(3, stale);  // replaced, not appended to
            lookup.filling(out);
            EXPECT_EQ(out, lookup.returning());
            // The first fill may have to grow the list: root with inactive nodes yields six
            // recorders against three prefilled entries. The second fill finds the room already
            // there and must not allocate.
            EXPECT_EQ(Testing::CountAllocations([&] { lookup.filling(out); }), 0);
        }
    }

    // A detached component finds nothing, and says so by emptying the list.
    Engine::DestroyImmediate(onLeaf);
    List out(2, stale);
    // onLeaf still holds the C++ object after the destroy, which is why it can be called at all.
    onLeaf->GetComponents(out);
    EXPECT_TRUE(out.empty());
    // Filled again because the previous call emptied it; otherwise the next check would pass
    // without the call doing anything.
    out.assign(2, stale);
    onLeaf->GetComponentsInChildren(true, out);
    EXPECT_TRUE(out.empty());
}

// The transform's class is chosen when the node is created and cannot be added to or replaced
// through AddComponent.
TEST_F(HierarchyTest, ANodeMayTakeATransformSubclassButOnlyOneTransform)
{
    Ref<SceneNode> node = SceneNode::Create("wide", Engine::TypeOf<WideTransform>());
    EXPECT_TRUE(Engine::RefCast<WideTransform>(node->GetTransform()));
    EXPECT_TRUE(node->GetComponent<WideTransform>() == node->GetTransform());
    // A second transform is turned down with an empty reference and no exception, whether it is of
    // the base class or of the same subclass as the first.
    EXPECT_FALSE(node->AddComponent<Transform>().HasReference());
    EXPECT_FALSE(node->AddComponent<WideTransform>().HasReference());
    EXPECT_EQ(node->GetComponents<Transform>().size(), 1u);
    // A class that is not a transform is refused by an exception, so no node comes back.
    EXPECT_THROW(SceneNode::Create("bad", Engine::TypeOf<Recorder>()), Engine::ArgumentException);
    // An empty parent is an error here; a root node is made with Create.
    EXPECT_THROW(SceneNode::CreateChild({}, "orphan"), Engine::ArgumentNullException);
}

}  // namespace
}  // namespace EngineTests
