// Object templates: builders create and wire a copy; Instantiate places it
// and runs OnCreate/OnEnable inside the call, after the wiring.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/engine/object_template.h"
#include "platform/engine/scene.h"
#include "recorder.h"

namespace EngineTests {

// Reads its wired field in OnCreate.
class TitledView : public Engine::Component {
    ENGINE_TYPE(TitledView, "EngineTests.TitledView", Engine::Component)

public:
    std::string title;
    // A copy taken during OnCreate, because title alone could not show whether it was set before
    // or after that call.
    std::string titleSeenInOnCreate;
    bool nodeActiveInOnCreate = false;

protected:
    void OnCreate() override
    {
        titleSeenInOnCreate = title;
        // Recorded here because the node must already be active in its hierarchy when OnCreate
        // runs, not just by the time Instantiate returns.
        nodeActiveInOnCreate = Node()->ActiveInHierarchy();
    }
};

namespace {

using Engine::ObjectTemplate;
using Engine::ObjectTemplates;
using Engine::Ref;
using Engine::SceneNode;
using testing::ElementsAre;

class ObjectTemplateTest : public EngineTest {
protected:
    ObjectTemplateTest()
    {
        // Registering only stores the builder. It runs once for each Instantiate call, so every
        // copy gets nodes and components of its own.
        login = ObjectTemplates::Register("login", [](SceneNode& root) {
            Recorder::AddTo(Ref<SceneNode>(&root), "root");
            Ref<SceneNode> view = SceneNode::CreateChild(Ref<SceneNode>(&root), "login_view");
            view->GetTransform()->LocalPosition({0.0f, 5.0f, 0.0f});
            Recorder::AddTo(view, "view");
            // The title is set after AddComponent has returned. OnCreate can see it only because
            // creation waits until the builder is done.
            view->AddComponent<TitledView>()->title = "wired";
            root.GetTransform()->LocalPosition({1.0f, 2.0f, 3.0f});
            // Pushed last, so any callback that ran during the build would stand before "built" in
            // the log.
            CallLog().push_back("built");
        });
    }

    ObjectTemplate login;
};

TEST_F(ObjectTemplateTest, InstantiateAtTopLevelRunsCreationAfterTheBuilderParentsFirst)
{
    Ref<SceneNode> copy = Engine::Instantiate(login);
    // Each node gets OnCreate and then OnEnable before its child's turn comes, so a parent is
    // fully enabled when the child is created.
    EXPECT_THAT(CallLog(), ElementsAre("built", "root:OnCreate", "root:OnEnable", "view:OnCreate", "view:OnEnable"));
    EXPECT_EQ(copy->Name(), "login");
    EXPECT_TRUE(copy->ActiveInHierarchy());
    EXPECT_EQ(copy->GetScene(), &Engine::SceneManager::ActiveScene());
    Ref<TitledView> view = copy->GetTransform()->Find("login_view")->GetComponent<TitledView>();
    ASSERT_TRUE(view);
    EXPECT_EQ(view->titleSeenInOnCreate, "wired");
    EXPECT_TRUE(view->nodeActiveInOnCreate);
    EXPECT_EQ(copy->GetTransform()->Position(), Engine::Vector3(1.0f, 2.0f, 3.0f));

    // Looking the template up by name works like using the stored handle, and the second copy
    // brings the scene to two root nodes.
    Ref<SceneNode> second = Engine::Instantiate(ObjectTemplates::Find("login"));
    EXPECT_FALSE(second == copy);
    EXPECT_EQ(Engine::SceneManager::ActiveScene().RootCount(), 2);
}

TEST_F(ObjectTemplateTest, InstantiateAsAChildKeepsTheLocalPlacement)
{
    Ref<SceneNode> parent = SceneNode::Create("parent");
    parent->GetTransform()->LocalPosition({100.0f, 0.0f, 0.0f});
    // Must come before Instantiate: an inactive parent is what holds the callbacks back.
    parent->SetActive(false);

    Ref<SceneNode> copy = Engine::Instantiate(login, parent->GetTransform());
    EXPECT_THAT(CallLog(), ElementsAre("built"));  // under an inactive parent: creation waits
    EXPECT_TRUE(copy->GetTransform()->Parent() == parent->GetTransform());
    EXPECT_EQ(copy->GetTransform()->LocalPosition(), Engine::Vector3(1.0f, 2.0f, 3.0f));
    // The builder's local position is kept and the parent's is added to it: 100 + 1 gives 101 on
    // x.
    EXPECT_EQ(copy->GetTransform()->Position(), Engine::Vector3(101.0f, 2.0f, 3.0f));
    // Find passes over nodes below an inactive parent, and the same lookup succeeds once the
    // parent is active.
    EXPECT_FALSE(SceneNode::Find("login_view").HasReference());

    parent->SetActive(true);
    // Activation runs the waiting callbacks in the usual order. "built" still appears only once,
    // so the builder did not run again.
    EXPECT_THAT(CallLog(), ElementsAre("built", "root:OnCreate", "root:OnEnable", "view:OnCreate", "view:OnEnable"));
    EXPECT_TRUE(SceneNode::Find("login_view"));
}

TEST_F(ObjectTemplateTest, ABuilderFailureDiscardsThePartialCopy)
{
    ObjectTemplate broken = ObjectTemplates::Register("broken", [](SceneNode& root) {
        Recorder::AddTo(Ref<SceneNode>(&root), "partial");
        throw std::runtime_error("missing asset");
    });
    const int64_t live = Engine::Object::LiveCount();
    EXPECT_THROW(Engine::Instantiate(broken), std::runtime_error);
    // The root, its Transform and the Recorder existed when the builder threw. The count matches
    // the one taken before, so none of them is left alive.
    EXPECT_EQ(Engine::Object::LiveCount(), live);
    EXPECT_THAT(CallLog(), testing::IsEmpty());
    EXPECT_EQ(Engine::SceneManager::ActiveScene().RootCount(), 0);
    // A default-constructed template is empty, and instantiating it throws instead of returning
    // none.
    EXPECT_THROW(Engine::Instantiate(ObjectTemplate()), Engine::ArgumentNullException);
    EXPECT_FALSE(ObjectTemplates::Find("unknown"));
}

}  // namespace
}  // namespace EngineTests
