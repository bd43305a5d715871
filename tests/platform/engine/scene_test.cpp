// Scenes and finds: first active object of a type, active node by name,
// scene loads with persistent nodes, and the singleton table.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/engine/application.h"
#include "platform/engine/scene.h"
#include "platform/engine/singleton_table.h"
#include "recorder.h"

namespace EngineTests {

// An interface outside the Engine::Object hierarchy and without ENGINE_TYPE. The find test uses it
// to look up a component through a base class that the engine's type declarations do not mention.
class Marker {
public:
    virtual ~Marker() = default;
};

// Declares Recorder as its engine base type, so a search for Recorder can match it as well as a
// search for Marker.
class MarkedRecorder : public Recorder, public Marker {
    ENGINE_TYPE(MarkedRecorder, "EngineTests.MarkedRecorder", Recorder)
};

// An object that belongs to no node or scene, for searching among free-standing objects.
class SettingsAsset : public Engine::Object {
    ENGINE_TYPE(SettingsAsset, "EngineTests.SettingsAsset", Engine::Object)
};

namespace {

using Engine::Ref;
using Engine::SceneManager;
using Engine::SceneNode;
using testing::ElementsAre;

using SceneTest = EngineTest;

// Three recorders compete. The one created first sits on an inactive node and is skipped; "deep"
// wins over "later" because its root was created earlier, although it is one level further down.
TEST_F(SceneTest, FindFirstObjectOfTypeSeesOnlyActiveNodesInSearchOrder)
{
    Ref<SceneNode> inactive = SceneNode::Create("inactive");
    inactive->SetActive(false);
    Recorder::AddTo(inactive, "hidden");
    Ref<SceneNode> root = SceneNode::Create("root");
    Ref<Recorder> disabled = Recorder::AddTo(SceneNode::CreateChild(root, "deep"), "deep");
    disabled->Enabled(false);  // disabled components are still found
    Recorder::AddTo(SceneNode::Create("later"), "later");

    EXPECT_TRUE(Engine::FindFirstObjectOfType<Recorder>() == disabled);
    EXPECT_TRUE(Engine::FindFirstObjectOfType(Engine::TypeOf<Recorder>()) == disabled);
    // The search for nodes also skips the inactive root that was created first.
    EXPECT_TRUE(Engine::FindFirstObjectOfType<SceneNode>() == root);
    EXPECT_FALSE(Engine::FindFirstObjectOfType<MarkedRecorder>().HasReference());

    Ref<SceneNode> persistent = SceneNode::Create("persistent");
    // No label was set for this one and AddTo used up the last, so its label is "?".
    Ref<MarkedRecorder> marked = persistent->AddComponent<MarkedRecorder>();
    SceneManager::DontDestroyOnLoad(persistent);
    EXPECT_TRUE(Engine::FindFirstObjectOfType<Marker>() == marked);  // interfaces match
    EXPECT_TRUE(Engine::FindFirstObjectOfType(Engine::TypeOf<MarkedRecorder>()) == marked);
    Engine::DestroyImmediate(root);
    // The persistent MarkedRecorder is a Recorder too, yet "later" is found: the active scene is
    // searched before the persistent one.
    EXPECT_EQ(Engine::FindFirstObjectOfType<Recorder>()->label, "later");
}

TEST_F(SceneTest, FindFirstObjectOfTypeFindsFreeStandingObjectsInCreationOrder)
{
    Ref<SettingsAsset> first = Engine::NewObject<SettingsAsset>();
    Ref<SettingsAsset> second = Engine::NewObject<SettingsAsset>();
    EXPECT_TRUE(Engine::FindFirstObjectOfType<SettingsAsset>() == first);
    Engine::DestroyImmediate(first);
    EXPECT_TRUE(Engine::FindFirstObjectOfType(Engine::TypeOf<SettingsAsset>()) == second);
}

// Candidates drop out one by one. The first "Main" is inactive, the nested one is found through
// the earlier root "holder", and the last root answers once the nested one is switched off.
TEST_F(SceneTest, FindByNameReturnsTheFirstActiveNodeAtAnyDepth)
{
    Ref<SceneNode> inactive = SceneNode::Create("Main");
    inactive->SetActive(false);
    Ref<SceneNode> holder = SceneNode::Create("holder");
    Ref<SceneNode> deep = SceneNode::CreateChild(SceneNode::CreateChild(holder, "a"), "Main");
    Ref<SceneNode> later = SceneNode::Create("Main");

    EXPECT_TRUE(SceneNode::Find("Main") == deep);
    deep->SetActive(false);
    EXPECT_TRUE(SceneNode::Find("Main") == later);
    Engine::DestroyImmediate(later);
    // With no active match left, the result holds no reference at all, unlike a reference to a
    // destroyed node.
    EXPECT_FALSE(SceneNode::Find("Main").HasReference());
    EXPECT_FALSE(SceneNode::Find("main").HasReference());
}

TEST_F(SceneTest, LoadSceneDestroysTheActiveSceneAndKeepsPersistentRoots)
{
    Ref<SceneNode> kept = SceneNode::Create("kept");
    Recorder::AddTo(SceneNode::CreateChild(kept, "keptChild"), "keptChild");
    SceneManager::DontDestroyOnLoad(kept);
    Ref<SceneNode> dropped = SceneNode::Create("dropped");
    Ref<Recorder> droppedRecorder = Recorder::AddTo(dropped, "dropped");
    // Creates a node while the old scene is being torn down. It must not go down with that scene,
    // so the later find expects it to exist after the load.
    droppedRecorder->actions["OnDestroy"] = [](Recorder&) { SceneNode::Create("madeDuringUnload"); };
    const int32_t oldHandle = SceneManager::ActiveScene().Handle();
    // Drops the callbacks logged during setup, so the exact match below also shows that
    // "keptChild" received none during the load.
    CallLog().clear();

    SceneManager::LoadScene("level");
    EXPECT_THAT(CallLog(), ElementsAre("dropped:OnDisable", "dropped:OnDestroy"));
    EXPECT_FALSE(dropped);
    EXPECT_TRUE(kept);
    EXPECT_EQ(SceneManager::ActiveScene().Name(), "level");
    EXPECT_NE(SceneManager::ActiveScene().Handle(), oldHandle);
    EXPECT_TRUE(SceneNode::Find("keptChild"));  // the persistent scene counts as open
    EXPECT_TRUE(SceneNode::Find("madeDuringUnload"));
    EXPECT_EQ(kept->GetScene()->Name(), "DontDestroyOnLoad");
    EXPECT_TRUE(kept->GetScene()->IsPersistent());
    // An ASSERT because the next line indexes the list. The two entries are the active scene,
    // which comes first, and the persistent one.
    ASSERT_EQ(SceneManager::OpenScenes().size(), 2u);
    EXPECT_EQ(SceneManager::OpenScenes()[0], &SceneManager::ActiveScene());
}

// Both refusals are logged and leave the node where it was. Playing is switched off for the second
// and must be switched on again before the call that is meant to succeed.
TEST_F(SceneTest, DontDestroyOnLoadNeedsPlayingAndARootNode)
{
    Ref<SceneNode> root = SceneNode::Create("root");
    Ref<SceneNode> child = SceneNode::CreateChild(root, "child");
    SceneManager::DontDestroyOnLoad(child);
    EXPECT_EQ(logs.Count(Engine::LogLevel::Warning, "only works for root nodes"), 1);
    Engine::Application::IsPlaying(false);
    SceneManager::DontDestroyOnLoad(root);
    EXPECT_EQ(logs.Count(Engine::LogLevel::Error, "works only while playing"), 1);
    EXPECT_FALSE(root->GetScene()->IsPersistent());

    Engine::Application::IsPlaying(true);
    Ref<Recorder> recorder = Recorder::AddTo(root, "root");
    SceneManager::DontDestroyOnLoad(recorder);  // a component stands for its node
    EXPECT_TRUE(root->GetScene()->IsPersistent());
    // Moving to the persistent scene leaves the component enabled and its node active.
    EXPECT_TRUE(recorder->IsActiveAndEnabled());
}

TEST_F(SceneTest, SingletonSlotsAreSharedByFullNameAndEmptiedByTheReset)
{
    // Held as a reference to the stored slot, not as a copy, so the assignment below fills the
    // table itself. The later lookup compares addresses to show that the same name leads to the
    // same slot.
    Ref<Engine::Object>& slot = Engine::SingletonTable::Slot("Common.GameTimer+TimerRunner");
    EXPECT_FALSE(slot.HasReference());
    Ref<SceneNode> node = SceneNode::Create("Common.GameTimer+TimerRunner");
    slot = Recorder::AddTo(node, "runner");
    EXPECT_EQ(&Engine::SingletonTable::Slot("Common.GameTimer+TimerRunner"), &slot);
    Engine::DestroyImmediate(node);
    // HasReference() tells whether something is stored, while the bool test tells whether the
    // object still lives. A destroyed object gives true and false.
    EXPECT_TRUE(slot.HasReference());  // a destroyed singleton stays stored until cleared
    EXPECT_FALSE(slot);

    Engine::ResetEngineForTests();
    EXPECT_FALSE(Engine::SingletonTable::Slot("Common.GameTimer+TimerRunner").HasReference());
}

TEST_F(SceneTest, ResetTearsScenesDownWithoutCallbacksAfterTheRegisteredResets)
{
    Ref<Recorder> recorder = Recorder::AddTo(SceneNode::Create("node"), "node");
    std::vector<std::string> resets;
    Engine::RegisterTestReset("first", [&] { resets.push_back("first"); });
    Engine::RegisterTestReset("second", [&] { resets.push_back(recorder ? "second, scene alive" : "second"); });
    // Reusing a name replaces the earlier callback, so two callbacks run and not three. The
    // expected order puts "second" before the replaced "first".
    Engine::RegisterTestReset("first", [&] { resets.push_back("first, replaced"); });
    CallLog().clear();
    Engine::ResetEngineForTests();
    EXPECT_THAT(resets, ElementsAre("second, scene alive", "first, replaced"));
    // The callbacks above capture locals of this test by reference. Replacing them with empty ones
    // keeps a later reset from calling into variables that no longer exist.
    Engine::RegisterTestReset("first", [] {});
    Engine::RegisterTestReset("second", [] {});
    // The node is gone after the reset, yet neither OnDisable nor OnDestroy was logged.
    EXPECT_THAT(CallLog(), testing::IsEmpty());
    EXPECT_FALSE(recorder);
    EXPECT_EQ(SceneManager::ActiveScene().RootCount(), 0);
    EXPECT_FALSE(Engine::Application::IsPlaying());
}

}  // namespace
}  // namespace EngineTests
