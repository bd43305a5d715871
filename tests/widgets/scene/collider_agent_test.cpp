// ColliderAgent: the collision begin reaches the callback with its data;
// destroying the agent clears it.

#include <gtest/gtest.h>

#include <vector>

#include "platform/engine/physics_2d.h"
#include "platform/engine/scene_node.h"
#include "platform/engine/testing/test_player.h"
#include "widgets/scene/collider_agent.h"

namespace {

using Engine::Ref;
using Engine::SceneNode;

TEST(ColliderAgentTest, CollisionBeginsReachTheCallbackUntilTheAgentGoes)
{
    Engine::TestPlayer player;
    Ref<SceneNode> ball = SceneNode::Create("Ball");
    Ref<ColliderAgent> agent = ball->AddComponent<ColliderAgent>();
    Ref<SceneNode> wall = SceneNode::Create("Wall");
    Ref<ColliderAgent> wallCollider = wall->AddComponent<ColliderAgent>();

    Engine::Physics2D::SendCollisionEnter(ball, {wall, wallCollider, {3.0f, -1.0f}});  // no callback yet
    std::vector<Engine::Collision2D> seen;
    agent->OnCollisionEnter = [&](const Engine::Collision2D& collision) { seen.push_back(collision); };
    Engine::Physics2D::SendCollisionEnter(ball, {wall, wallCollider, {3.0f, -1.0f}});
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].otherNode, wall);
    EXPECT_EQ(seen[0].otherCollider, wallCollider);
    EXPECT_EQ(seen[0].relativeVelocity, Engine::Vector2(3.0f, -1.0f));

    // A callback that clears itself and destroys its own node.
    agent->OnCollisionEnter = [&](const Engine::Collision2D& collision) {
        seen.push_back(collision);
        agent->OnCollisionEnter = nullptr;
        Engine::DestroyImmediate(ball);
    };
    Engine::Physics2D::SendCollisionEnter(ball, {wall, wallCollider, {}});
    EXPECT_EQ(seen.size(), 2u);
    EXPECT_FALSE(agent);

    // Destroying an agent clears its callback.
    wallCollider->OnCollisionEnter = [&](const Engine::Collision2D&) {};
    Engine::DestroyImmediate(wallCollider);
    EXPECT_FALSE(wallCollider->OnCollisionEnter);
}

}  // namespace
