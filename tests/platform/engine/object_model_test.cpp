// Objects, handles, types: destroyed counts as none, ids, weak refs, live
// counts, the type registry and the factories.

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "platform/core/exceptions.h"
#include "platform/engine/object.h"
#include "platform/engine/scene.h"
#include "platform/engine/type.h"
#include "recorder.h"

namespace EngineTests {

// Outside any anonymous namespace so their registered names are stable.
class KeepMarker {
public:
    // The virtual destructor makes this class polymorphic, which a runtime cast from KeepMarker
    // back to the full component depends on.
    virtual ~KeepMarker() = default;
};

// Derives straight from Engine::Object, so it needs no node and can be made by NewObject or by its
// type's CreateInstance.
class TextAsset : public Engine::Object {
    ENGINE_TYPE(TextAsset, "EngineTests.TextAsset", Engine::Object)

public:
    std::string text;
    // A counter rather than a flag, so a second run of OnDestroy would show up as 2.
    int onDestroyCalls = 0;

protected:
    void OnDestroy() override { ++onDestroyCalls; }
};

// ENGINE_TYPE names only Engine::Component as the base. KeepMarker is therefore reachable by casts
// but is not part of the registered chain.
class MarkedComponent : public Engine::Component, public KeepMarker {
    ENGINE_TYPE(MarkedComponent, "EngineTests.Outer+MarkedComponent", Engine::Component)
};

// The pure virtual Must() leaves nothing to construct, which is why this type reports CanCreate()
// as false.
class AbstractComponent : public Engine::Component {
    ENGINE_TYPE(AbstractComponent, "EngineTests.AbstractComponent", Engine::Component)

public:
    virtual void Must() = 0;
};

// Records whether it still tests alive inside its own OnDestroy.
class AliveProbe : public Engine::Component {
    ENGINE_TYPE(AliveProbe, "EngineTests.AliveProbe", Engine::Component)

public:
    // Both flags start false, so a test that expects true also fails when OnDestroy never ran.
    bool aliveInOnDestroy = false;
    bool nodeAliveInOnDestroy = false;

protected:
    void OnDestroy() override
    {
        // The none rule lives in Ref's operators, and a raw "this" would test non-null in any
        // state, so the probe wraps itself before asking.
        Engine::Ref<AliveProbe> self(this);
        aliveInOnDestroy = static_cast<bool>(self) && self != nullptr;
        nodeAliveInOnDestroy = static_cast<bool>(Node());
    }
};

namespace {

using Engine::Ref;
using Engine::SceneNode;
using Engine::WeakRef;

using ObjectModelTest = EngineTest;

// Runs one create and destroy cycle per row. The rows differ only in whether the probe is already
// none before the frame ends; everything checked after StepFrame has to hold for all three.
TEST_F(ObjectModelTest, DestroyedObjectsCountAsNoneButStayReadable)
{
    struct Case {
        const char* name;
        bool playing;
        bool immediate;
        bool noneBeforeFlush;
    };
    // Only the first row still sees a live probe after the destroy call. Outside play, Destroy has
    // already done its work when it returns, so row three expects the same as DestroyImmediate.
    const Case cases[] = {
        {"deferred while playing", true, false, false},
        {"immediate while playing", true, true, true},
        {"deferred outside play is immediate", false, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Set on every pass, before anything is created, because the rows need different play
        // states.
        Engine::Application::IsPlaying(c.playing);
        Ref<SceneNode> node = SceneNode::Create("node");
        Ref<AliveProbe> probe = node->AddComponent<AliveProbe>();
        // A second strong reference to the same object, used below to compare two refs to one
        // destroyed probe.
        Ref<AliveProbe> copy = probe;
        const int32_t id = probe->InstanceID();

        if (c.immediate) {
            Engine::DestroyImmediate(node);
        } else {
            Engine::Destroy(node);
        }
        // The one check made between the destroy call and the flush: !probe is true exactly when
        // the probe already counts as none.
        EXPECT_EQ(!probe, c.noneBeforeFlush);
        player.StepFrame();  // the end-of-frame flush

        EXPECT_FALSE(probe);
        EXPECT_FALSE(node);
        EXPECT_TRUE(probe == nullptr);
        EXPECT_TRUE(nullptr == node);
        EXPECT_TRUE(probe == copy);
        // Testing false does not mean the ref is empty. It still holds the object, and that keeps
        // the reads below valid.
        EXPECT_TRUE(probe.HasReference());
        EXPECT_EQ(probe->InstanceID(), id);
        // A component reports its node's name, and the answer survives the destroy even though
        // Node() is none by then.
        EXPECT_EQ(probe->Name(), "node");
        EXPECT_TRUE(probe->aliveInOnDestroy);
        EXPECT_TRUE(probe->nodeAliveInOnDestroy);
        // The link to the node was still usable inside OnDestroy, as the flag above shows, and is
        // none only afterwards. Cleanup that needs the node belongs in OnDestroy.
        EXPECT_FALSE(probe->Node());
        EXPECT_FALSE(Engine::FindObjectFromInstanceID(id));
    }
}

TEST_F(ObjectModelTest, EngineEqualityTreatsEveryNoneAlikeAndOtherwiseIdentity)
{
    Ref<SceneNode> a = SceneNode::Create("a");
    Ref<SceneNode> b = SceneNode::Create("b");
    // Holds no object at all, unlike a ref to a destroyed one. The two compare equal below, and
    // only HasReference() tells them apart.
    Ref<SceneNode> null;
    EXPECT_TRUE(a == a);
    EXPECT_FALSE(a == b);
    EXPECT_FALSE(a == null);
    EXPECT_TRUE(null == nullptr);
    EXPECT_TRUE(a == a.Get());

    Engine::DestroyImmediate(a);
    EXPECT_TRUE(a == null);        // destroyed equals null
    // b is still alive here, so this compares none with a live object.
    EXPECT_FALSE(a == b);          // and differs from anything alive
    EXPECT_TRUE(a == nullptr);
    EXPECT_FALSE(null.HasReference());
    EXPECT_TRUE(a.HasReference());
    Engine::DestroyImmediate(b);
    EXPECT_TRUE(a == b);  // two destroyed objects: both none
}

TEST_F(ObjectModelTest, InstanceIdsAreUniqueAndNeverReused)
{
    std::set<int32_t> ids;
    // Starting at 0 makes the first comparison demand a positive id, in keeping with the lookup
    // test, which finds nothing for 0 or negative ids.
    int32_t last = 0;
    for (int i = 0; i < 50; ++i) {
        Ref<TextAsset> asset = Engine::NewObject<TextAsset>();
        // Strictly rising ids are a stronger promise than unique ones: no later object can be
        // given a number that was already used.
        EXPECT_GT(asset->InstanceID(), last);
        last = asset->InstanceID();
        ids.insert(last);
        Engine::DestroyImmediate(asset);
    }  // each asset is freed here: its memory (and maybe its address) is reused, its id not
    EXPECT_EQ(ids.size(), 50u);
    // A reset must not restart the numbering, or an id remembered from before it could name a
    // newer, unrelated object.
    Engine::ResetEngineForTests();
    EXPECT_GT(Engine::NewObject<TextAsset>()->InstanceID(), last);
}

TEST_F(ObjectModelTest, WeakRefsNeitherKeepAliveNorSeeDestroyedObjects)
{
    Ref<TextAsset> asset = Engine::NewObject<TextAsset>();
    WeakRef<TextAsset> weak = asset;
    // A weak ref to the base class locks to a Ref<Engine::Object>, so the result is cast back to
    // TextAsset before the comparison.
    WeakRef<Engine::Object> weakObject = asset;
    EXPECT_TRUE(weak.Lock() == asset);
    EXPECT_TRUE(RefCast<TextAsset>(weakObject.Lock()) == asset);

    // Taken while the asset is alive, so it includes the asset and releasing the last strong ref
    // must lower it by exactly one.
    const int64_t before = Engine::Object::LiveCount(Engine::TypeOf<TextAsset>());
    asset.Reset();  // the last strong ref: freed, though never destroyed
    EXPECT_EQ(Engine::Object::LiveCount(Engine::TypeOf<TextAsset>()), before - 1);
    EXPECT_FALSE(weak.Lock());
    EXPECT_TRUE(weak.Expired());

    Ref<TextAsset> kept = Engine::NewObject<TextAsset>();
    WeakRef<TextAsset> weakKept = kept;
    Engine::DestroyImmediate(kept);
    EXPECT_TRUE(kept.HasReference());
    // The strong ref still keeps the memory, yet Lock() gives none: being destroyed is enough, the
    // object need not be freed.
    EXPECT_FALSE(weakKept.Lock());
}

TEST_F(ObjectModelTest, LiveCountsFollowCreationDestroyAndRelease)
{
    const Engine::Type& assetType = Engine::TypeOf<TextAsset>();
    // The counts are compared with these starting values instead of with fixed numbers, so objects
    // that already exist do not disturb the test.
    const int64_t assets = Engine::Object::LiveCount(assetType);
    const int64_t components = Engine::Object::LiveCount(Engine::TypeOf<Engine::Component>());
    const int64_t total = Engine::Object::LiveCount();

    Ref<TextAsset> asset = Engine::NewObject<TextAsset>();
    Ref<SceneNode> node = SceneNode::Create("node");  // a node and its Transform
    node->AddComponent<MarkedComponent>();
    EXPECT_EQ(Engine::Object::LiveCount(assetType), assets + 1);
    // Counting by a base type includes derived ones: the node's Transform and the MarkedComponent
    // make 2.
    EXPECT_EQ(Engine::Object::LiveCount(Engine::TypeOf<Engine::Component>()), components + 2);
    // The 4 are the asset, the node, its Transform and the MarkedComponent.
    EXPECT_EQ(Engine::Object::LiveCount(), total + 4);

    Engine::DestroyImmediate(asset);
    Engine::DestroyImmediate(node);
    EXPECT_EQ(Engine::Object::LiveCount(assetType), assets);
    // Only the asset and the node were destroyed by hand. The total returns to its start because
    // the node takes its components with it.
    EXPECT_EQ(Engine::Object::LiveCount(), total);
    EXPECT_TRUE(asset.HasReference());  // counted out at destroy, memory kept
}

TEST_F(ObjectModelTest, RefCastMatchesBaseClassesAndInterfaces)
{
    Ref<SceneNode> node = SceneNode::Create("node");
    Ref<Engine::Component> component = node->AddComponent<MarkedComponent>();

    // Engine::Component and KeepMarker are unrelated classes that meet only in MarkedComponent, so
    // this cast depends on the object's real class and not on the ref's static type.
    Ref<KeepMarker> marker = Engine::RefCast<KeepMarker>(component);
    ASSERT_TRUE(marker);
    EXPECT_TRUE(Engine::RefCast<MarkedComponent>(marker) == component);
    // A failed cast gives a truly empty ref. HasReference() is checked because a plain bool test
    // could not tell that from a destroyed object.
    EXPECT_FALSE(Engine::RefCast<Recorder>(component).HasReference());
    // Components can be looked up by an interface that has no ENGINE_TYPE of its own.
    EXPECT_TRUE(node->GetComponent<KeepMarker>() == component);

    Engine::DestroyImmediate(node);
    // An interface ref follows the engine's none rule too, and keeps its raw reference.
    EXPECT_FALSE(marker);
    EXPECT_TRUE(marker == nullptr);
    EXPECT_TRUE(marker.HasReference());
    // Casting still works on a destroyed component: the result counts as none but carries the
    // reference along.
    EXPECT_TRUE(Engine::RefCast<KeepMarker>(component).HasReference());
}

TEST_F(ObjectModelTest, IdentitySetsKeepDestroyedObjectsApart)
{
    Ref<TextAsset> a = Engine::NewObject<TextAsset>();
    Ref<TextAsset> b = Engine::NewObject<TextAsset>();
    // The second a is a duplicate, so three entries give a set of two.
    Engine::RefSet<TextAsset> set{a, b, a};
    EXPECT_EQ(set.size(), 2u);
    Engine::DestroyImmediate(a);
    Engine::DestroyImmediate(b);
    // By Ref's own == the two destroyed assets are now equal, both being none. The set has to go
    // by identity instead, or a and b could no longer be told apart as keys.
    EXPECT_EQ(set.count(a), 1u);
    EXPECT_EQ(set.size(), 2u);
}

TEST_F(ObjectModelTest, FindObjectFromInstanceIdFindsAnyLiveKind)
{
    Ref<TextAsset> asset = Engine::NewObject<TextAsset>();
    Ref<SceneNode> node = SceneNode::Create("node");
    Ref<Engine::Transform> transform = node->GetTransform();
    // Each ref is converted to Ref<Engine::Object> by hand so that the braced list has a single
    // element type.
    for (const Ref<Engine::Object>& object : {Ref<Engine::Object>(asset), Ref<Engine::Object>(node),
                                              Ref<Engine::Object>(transform)}) {
        EXPECT_TRUE(Engine::FindObjectFromInstanceID(object->InstanceID()) == object);
    }
    EXPECT_FALSE(Engine::FindObjectFromInstanceID(0).HasReference());
    EXPECT_FALSE(Engine::FindObjectFromInstanceID(-5).HasReference());
    // Ids only rise, so one this far above the asset's has not been handed out yet.
    EXPECT_FALSE(Engine::FindObjectFromInstanceID(asset->InstanceID() + 100000).HasReference());
}

TEST_F(ObjectModelTest, ObjectsExistOnlyThroughTheFactories)
{
    // TextAsset declares no constructor of its own, so the refusal comes with ENGINE_TYPE or the
    // base class, and a new asset class need not add a check.
    EXPECT_THROW(TextAsset onTheStack, Engine::InvalidOperationException);
    EXPECT_THROW(delete new TextAsset(), Engine::InvalidOperationException);
    EXPECT_EQ(Engine::NewObject<TextAsset>()->GetType().FullName(), "EngineTests.TextAsset");
}

TEST_F(ObjectModelTest, TypesAreRegisteredByFullNameWithTheirBases)
{
    const Engine::Type* marked = Engine::Type::Find("EngineTests.Outer+MarkedComponent");
    ASSERT_NE(marked, nullptr);
    // Lookup by name and TypeOf yield the same Type object, so a type can be compared by address.
    EXPECT_EQ(marked, &Engine::TypeOf<MarkedComponent>());
    // The short name starts after the last separator, be it a plus as in
    // "EngineTests.Outer+MarkedComponent" or a dot as in "EngineTests.TextAsset".
    EXPECT_EQ(marked->Name(), "MarkedComponent");
    EXPECT_EQ(Engine::TypeOf<TextAsset>().Name(), "TextAsset");
    EXPECT_EQ(marked->Base(), &Engine::TypeOf<Engine::Component>());
    // IsA looks beyond the direct base, which is Engine::Component, and the next check shows that
    // it does not work downwards.
    EXPECT_TRUE(marked->IsA(Engine::TypeOf<Engine::Object>()));
    EXPECT_FALSE(Engine::TypeOf<Engine::Component>().IsA(*marked));
    EXPECT_TRUE(marked->IsComponent());
    EXPECT_TRUE(marked->CanCreate());
    EXPECT_FALSE(Engine::TypeOf<AbstractComponent>().CanCreate());
    EXPECT_EQ(Engine::TypeOf<Engine::Object>().Base(), nullptr);
    // An unknown name gives a null pointer, not an exception, so callers have to test the result.
    EXPECT_EQ(Engine::Type::Find("EngineTests.Missing"), nullptr);
    EXPECT_EQ(marked->ModuleName(), "");
}

TEST_F(ObjectModelTest, TypesDescribedWhileAModuleLoadsAreCreditedToIt)
{
    // Types live for the whole process: static pointers keep these reachable.
    static const Engine::Type* described = nullptr;
    {
        // Types are credited to the module only while this object lives, so the Describe call must
        // stay inside the block.
        Engine::ModuleRegistrationScope scope("PatchScripts.dll");
        described = &Engine::Type::Describe<TextAsset, Engine::Object>("PatchScripts.GameData");
    }
    EXPECT_EQ(described->ModuleName(), "PatchScripts.dll");
    // Described after the scope has closed, so no module is credited.
    static const Engine::Type* outside = &Engine::Type::Describe<TextAsset, Engine::Object>("Other.Type");
    EXPECT_EQ(outside->ModuleName(), "");
    const std::vector<const Engine::Type*> all = Engine::Type::All();
    EXPECT_NE(std::find(all.begin(), all.end(), &Engine::TypeOf<TextAsset>()), all.end());
}

TEST_F(ObjectModelTest, CreateInstanceMakesAssetsAndRefusesSceneTypes)
{
    Ref<Engine::Object> asset = Engine::TypeOf<TextAsset>().CreateInstance();
    ASSERT_TRUE(asset);
    EXPECT_TRUE(Engine::RefCast<TextAsset>(asset));

    // Components, nodes and the bare Engine::Object are all refused in the same way: an empty ref
    // and a logged error, with no exception.
    EXPECT_FALSE(Engine::TypeOf<MarkedComponent>().CreateInstance().HasReference());
    EXPECT_FALSE(Engine::TypeOf<SceneNode>().CreateInstance().HasReference());
    EXPECT_FALSE(Engine::TypeOf<Engine::Object>().CreateInstance().HasReference());
    // One error for each of the three refusals, which also shows that creating the TextAsset
    // logged none.
    EXPECT_EQ(logs.Count(Engine::LogLevel::Error), 3);
}

TEST_F(ObjectModelTest, AssetsAreDestroyableAndRunOnDestroy)
{
    Ref<TextAsset> asset = Engine::NewObject<TextAsset>();
    asset->text = "kept";
    Engine::Destroy(asset);  // deferred while playing
    EXPECT_TRUE(asset);
    player.StepFrame();
    EXPECT_FALSE(asset);
    EXPECT_EQ(asset->text, "kept");
    EXPECT_EQ(asset->onDestroyCalls, 1);
    // Destroying an already destroyed asset does nothing, so the count stays at 1.
    Engine::DestroyImmediate(asset);
    EXPECT_EQ(asset->onDestroyCalls, 1);
}

}  // namespace
}  // namespace EngineTests
