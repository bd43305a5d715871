/*
 * Exercises the scene singleton, the settings asset singleton and the scene node helpers against a
 * live test player. The small classes declared first are the singletons under test, one for each
 * behaviour: replaced after destruction, kept after destruction, and backed by a settings
 * resource. Each fixture owns its player, so the engine is up before a test body runs and goes
 * down after it. The later tests build small node trees and check name lookup, component lookup,
 * instance ids and the bounds of rect transforms with exact numbers.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "common/scene_object_extensions.h"
#include "common/scene_singleton.h"
#include "common/settings_asset_singleton.h"
#include "platform/core/log.h"
#include "platform/engine/testing/test_player.h"

namespace SingletonTests {

// The "+" in the registered name is there to show that the created node takes the full type name,
// not a shortened one.
class Plain final : public Common::SceneSingleton<Plain> {
    ENGINE_TYPE(Plain, "SingletonTests.Outer+Plain", Engine::Component)
};

// Differs from Plain by the marker base alone, and that base makes Instance() go on returning a
// destroyed component until the stored reference is cleared.
class Kept final : public Common::SceneSingleton<Kept>, public Common::IKeepSceneSingletonManagedReference {
    ENGINE_TYPE(Kept, "SingletonTests.Kept", Engine::Component)
};

class Conf final : public Common::SettingsAssetSingleton<Conf> {
    ENGINE_TYPE(Conf, "SingletonTests.Conf", Engine::SettingsAsset)

public:
    // Must differ from the 9 written to Conf.json below, or a loaded value could not be told from
    // the default.
    int32_t limit = 5;
    // The field name is also the JSON key, so it has to match the text written in the resource
    // test.
    void Serialize(Engine::Archive& a) override { Engine::Field(a, "limit", limit); }
};

using Common::SceneObjectExtensions;
using Engine::Ref;
using Engine::SceneNode;

class SingletonTest : public ::testing::Test {
protected:
    Engine::TestPlayer player;
};

TEST_F(SingletonTest, InstanceCreatesOneNodeNamedAfterTheFullTypeName)
{
    Ref<Plain> first = Plain::Instance();
    ASSERT_TRUE(first);
    EXPECT_EQ(first->Node()->Name(), "SingletonTests.Outer+Plain");
    EXPECT_TRUE(first->Node()->GetScene()->IsPersistent());
    EXPECT_TRUE(Plain::Instance() == first);
    // A matching reference alone would not show a spare component left behind, so live objects are
    // counted too.
    EXPECT_EQ(Engine::Object::LiveCount(Engine::TypeOf<Plain>()), 1);
}

TEST_F(SingletonTest, InstanceAdoptsAnExistingActiveComponent)
{
    // The node name differs from the type name, so adoption has to go by the component and not by
    // the name of its node.
    Ref<SceneNode> node = SceneNode::Create("placed");
    Ref<Plain> placed = node->AddComponent<Plain>();
    EXPECT_TRUE(Plain::Instance() == placed);
}

TEST_F(SingletonTest, DestroyedUnmarkedSingletonIsReplaced)
{
    Ref<Plain> first = Plain::Instance();
    Engine::DestroyImmediate(first->Node());
    Ref<Plain> second = Plain::Instance();
    ASSERT_TRUE(second);
    // Compares raw pointers because a reference to a destroyed object counts as none and would
    // differ from any live one.
    EXPECT_NE(first.Get(), second.Get());
}

TEST_F(SingletonTest, MarkedSingletonKeepsReturningItsDestroyedComponent)
{
    Ref<Kept> first = Kept::Instance();
    Engine::DestroyImmediate(first->Node());
    Ref<Kept> again = Kept::Instance();
    // The same object comes back although it tests false: the pointer is still stored, but what it
    // points to is destroyed. HasManagedInstance() looks at the stored reference, not at whether
    // the object is alive.
    EXPECT_EQ(again.Get(), first.Get());
    EXPECT_FALSE(again);
    EXPECT_TRUE(Kept::HasManagedInstance());

    again->ResetInstanceIf(Ref<Kept>());  // destroyed equals none: cleared
    EXPECT_FALSE(Kept::HasManagedInstance());
    EXPECT_TRUE(Kept::Instance());
}

TEST_F(SingletonTest, ResetInstanceIfLeavesAnotherInstanceStored)
{
    Ref<Plain> stored = Plain::Instance();
    // The instance is already stored by then, so adding a second component does not displace it,
    // and a reset naming that second one changes nothing.
    Ref<Plain> other = SceneNode::Create("other")->AddComponent<Plain>();
    stored->ResetInstanceIf(other);
    EXPECT_TRUE(Plain::HasManagedInstance());
    stored->ResetInstanceIf(stored);
    EXPECT_FALSE(Plain::HasManagedInstance());
}

TEST_F(SingletonTest, DestroySelfDestroysTheNodeAtOnceOrOnlyClears)
{
    Plain::DestroySelf();  // nothing exists: only clears
    EXPECT_FALSE(Plain::HasManagedInstance());

    Ref<Plain> instance = Plain::Instance();
    // Taken before DestroySelf() so the node can be checked afterwards; no frame is stepped in
    // between, so it must be gone by the time the call returns.
    Ref<SceneNode> node = instance->Node();
    Plain::DestroySelf();
    EXPECT_FALSE(node);
    EXPECT_FALSE(Plain::HasManagedInstance());
}

TEST_F(SingletonTest, SettingsAssetSingletonUsesDefaultsWhenNoResourceSilently)
{
    // Has to exist before the first sInstance() call, which is when a missing resource would be
    // logged.
    Engine::LogCapture capture;
    Ref<Conf> conf = Conf::sInstance();
    ASSERT_TRUE(conf);
    EXPECT_EQ(conf->limit, 5);
    EXPECT_TRUE(Conf::sInstance() == conf);
    EXPECT_TRUE(capture.Entries().empty());
}

// Stands outside the fixture because the player needs its folder option at construction. The file
// is Conf.json although the type is registered as SingletonTests.Conf.
TEST(SettingsAssetSingleton, LoadsTheResourceNamedAfterTheShortClassName)
{
    // The process id keeps test processes that run side by side out of each other's folder.
    auto folder = std::filesystem::temp_directory_path() / ("settings_singleton_" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    // The temporary stream closes at the end of this statement, so the text is on disk before the
    // player starts.
    std::ofstream(folder / "Conf.json") << R"({"limit": 9})";
    Engine::PlayerOptions options;
    options.builtinFolder = folder.string();
    {
        Engine::TestPlayer player(options);
        EXPECT_EQ(Conf::sInstance()->limit, 9);
    }
    std::filesystem::remove_all(folder);
}

TEST_F(SingletonTest, FindChildByNamePrefersDirectChildrenOverDeeperMatches)
{
    Ref<SceneNode> root = SceneNode::Create("root");
    Ref<SceneNode> first = SceneNode::CreateChild(root, "first");
    Ref<SceneNode> deep = SceneNode::CreateChild(first, "target");
    Ref<SceneNode> second = SceneNode::CreateChild(root, "second");
    // Created after "first", whose subtree already holds a "target". A plain depth-first walk
    // would reach the deeper node first, so getting this one shows that direct children are
    // checked before any subtree.
    Ref<SceneNode> direct = SceneNode::CreateChild(root, "target");
    Ref<SceneNode> secondChild = SceneNode::CreateChild(second, "only-deep");

    EXPECT_TRUE(SceneObjectExtensions::FindChildByName(root, "target") == direct);
    EXPECT_TRUE(SceneObjectExtensions::FindChildByName(root, "only-deep") == secondChild);
    EXPECT_FALSE(SceneObjectExtensions::FindChildByName(root, "root"));
    EXPECT_FALSE(SceneObjectExtensions::FindChildByName(deep, "target"));
}

TEST_F(SingletonTest, GetOrAddComponentAddsOnlyWhenMissing)
{
    Ref<SceneNode> node = SceneNode::Create("n");
    Ref<Plain> added = SceneObjectExtensions::GetOrAddComponent<Plain>(node);
    // Passing a component instead of a node must lead to the same node and find what is already
    // there.
    EXPECT_TRUE(SceneObjectExtensions::GetOrAddComponent<Plain>(Ref<Engine::Component>(added)) == added);
    EXPECT_EQ(node->GetComponents<Plain>().size(), 1u);
}

TEST_F(SingletonTest, FindSceneNodeFromInstanceIdFindsAnyObjectOrNone)
{
    Ref<SceneNode> node = SceneNode::Create("n");
    Ref<Conf> asset = Engine::NewObject<Conf>();
    EXPECT_TRUE(SceneObjectExtensions::FindSceneNodeFromInstanceID(node->InstanceID()) == node);
    EXPECT_TRUE(SceneObjectExtensions::FindSceneNodeFromInstanceID(asset->InstanceID()) == asset);
    EXPECT_FALSE(SceneObjectExtensions::FindSceneNodeFromInstanceID(-123456));
}

}  // namespace SingletonTests

namespace SingletonTests {

class CalcBoundsTest : public ::testing::Test {
protected:
    // A rect of the given size centred on the position (pivot 0.5, no parent rect influence).
    Ref<Engine::UI::RectTransform> Rect(const Ref<SceneNode>& parent, Engine::Vector2 size, Engine::Vector3 position)
    {
        Ref<SceneNode> node = parent ? SceneNode::CreateChild(parent, "r", Engine::TypeOf<Engine::UI::RectTransform>())
                                     : SceneNode::Create("r", Engine::TypeOf<Engine::UI::RectTransform>());
        auto rect = Engine::RefCast<Engine::UI::RectTransform>(node->GetTransform());
        // With both anchors on one point the size does not stretch with the parent, so sizeDelta
        // is the size itself.
        rect->anchorMin({0.5f, 0.5f});
        rect->anchorMax({0.5f, 0.5f});
        rect->sizeDelta(size);
        rect->Position(position);
        return rect;
    }
    Engine::TestPlayer player;
};

TEST_F(CalcBoundsTest, EnclosesActiveChildrenAndSkipsInactiveSubtrees)
{
    Ref<Engine::UI::RectTransform> root = Rect({}, {10.0f, 10.0f}, {0.0f, 0.0f, 0.0f});
    Engine::Bounds alone = SceneObjectExtensions::CalcBounds(root);
    EXPECT_EQ(alone.min(), Engine::Vector3(-5.0f, -5.0f, 0.0f));
    EXPECT_EQ(alone.max(), Engine::Vector3(5.0f, 5.0f, 0.0f));

    // Spans x from 18 to 22 and y from -2 to 2, so it moves the right edge to 22 and leaves the
    // height alone.
    Rect(root->Node(), {4.0f, 4.0f}, {20.0f, 0.0f, 0.0f});
    // Would pull the left edge to -51 if inactive nodes counted; the child below it would raise
    // the top to 81.
    Ref<Engine::UI::RectTransform> hidden = Rect(root->Node(), {2.0f, 2.0f}, {-50.0f, 0.0f, 0.0f});
    Rect(hidden->Node(), {2.0f, 2.0f}, {0.0f, 80.0f, 0.0f});  // active, under an inactive parent
    hidden->Node()->SetActive(false);
    SceneNode::CreateChild(root->Node(), "plain");  // no rect transform

    Engine::Bounds bounds = SceneObjectExtensions::CalcBounds(root);
    EXPECT_EQ(bounds.min(), Engine::Vector3(-5.0f, -5.0f, 0.0f));
    EXPECT_EQ(bounds.max(), Engine::Vector3(22.0f, 5.0f, 0.0f));
    // The size is max minus min: 22 - (-5) = 27 and 5 - (-5) = 10.
    EXPECT_EQ(SceneObjectExtensions::CalcSize(root), Engine::Vector3(27.0f, 10.0f, 0.0f));

    root->Node()->SetActive(false);  // the root's own flag is not consulted
    EXPECT_EQ(SceneObjectExtensions::CalcSize(root), Engine::Vector3(27.0f, 10.0f, 0.0f));
}

}  // namespace SingletonTests
