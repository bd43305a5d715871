// 2D collision notices: who hears a collision begin, and a receiver that
// changes the node's components or throws.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <stdexcept>

#include "platform/engine/physics_2d.h"
#include "recorder.h"

namespace EngineTests {
namespace {

using Engine::Ref;
using Engine::SceneNode;
using testing::ElementsAre;
using testing::IsEmpty;

using Physics2DTest = EngineTest;

TEST_F(Physics2DTest, EnabledComponentsOfAnActiveNodeHearTheCollisionBegin)
{
    Ref<SceneNode> node = SceneNode::Create("node");
    Ref<Recorder> first = Recorder::AddTo(node, "first");
    Ref<Recorder> off = Recorder::AddTo(node, "off");
    Ref<Recorder> last = Recorder::AddTo(node, "last");
    off->Enabled(false);
    Ref<SceneNode> other = SceneNode::Create("other");
    const Engine::Collision2D collision{other, Recorder::AddTo(other, "other"), {1.0f, -2.0f}};
    CallLog().clear();

    Engine::Physics2D::SendCollisionEnter(node, collision);
    EXPECT_THAT(CallLog(), ElementsAre("first:OnCollisionEnter2D", "last:OnCollisionEnter2D"));

    CallLog().clear();
    node->SetActive(false);
    CallLog().clear();
    Engine::Physics2D::SendCollisionEnter(node, collision);
    Engine::DestroyImmediate(node);
    CallLog().clear();
    Engine::Physics2D::SendCollisionEnter(node, collision);
    Engine::Physics2D::SendCollisionEnter({}, collision);
    EXPECT_THAT(CallLog(), IsEmpty());
}

TEST_F(Physics2DTest, AReceiverMayChangeTheNodeOrThrowWithoutStoppingTheOthers)
{
    Ref<SceneNode> node = SceneNode::Create("node");
    Ref<Recorder> first = Recorder::AddTo(node, "first");
    Ref<Recorder> second = Recorder::AddTo(node, "second");
    Ref<Recorder> third = Recorder::AddTo(node, "third");
    Ref<Recorder> added;
    first->actions["OnCollisionEnter2D"] = [&](Recorder&) {
        Engine::DestroyImmediate(second);
        added = Recorder::AddTo(node, "added");
        throw std::runtime_error("collision failed");
    };
    CallLog().clear();

    Engine::Physics2D::SendCollisionEnter(node, {});
    EXPECT_THAT(CallLog(), ElementsAre("first:OnCollisionEnter2D", "second:OnDisable", "second:OnDestroy",
                                       "added:OnCreate", "added:OnEnable", "third:OnCollisionEnter2D"));
    EXPECT_EQ(logs.Count(Engine::LogLevel::Error, "collision failed"), 1);

    // A receiver that destroys the node ends the notice.
    first->actions["OnCollisionEnter2D"] = [&](Recorder&) { Engine::DestroyImmediate(node); };
    CallLog().clear();
    Engine::Physics2D::SendCollisionEnter(node, {});
    EXPECT_THAT(CallLog(), testing::Not(testing::Contains("third:OnCollisionEnter2D")));
    EXPECT_FALSE(third);
}

}  // namespace
}  // namespace EngineTests
