#pragma once
// FollowSceneNode: places one scene node (`follower`) at the screen position
// of another (`beFollower`) as a second camera sees it. Each frame:
// s = beFollowerCamera's screen point of beFollower's world position +
// beFollowerOffset; when s or the follower's world position differs from
// the last ones (the engine's vector equality), the follower moves to
// followerCamera's world point of s plus followOffset. Nothing happens while
// one of the two cameras or the two nodes is missing or destroyed.
//
// Lifetime: a scene component; all fields are set by the game or the
// editor. Threading: main thread only.

#include "platform/engine/component.h"
#include "platform/engine/scene_node.h"
#include "platform/engine/type.h"
#include "platform/math/vector3.h"
#include "platform/render/camera.h"

class FollowSceneNode : public Engine::Component {
    ENGINE_TYPE(FollowSceneNode, "FollowSceneNode", Engine::Component)

public:
    FollowSceneNode() = default;

    // Editor fields.
    Engine::Ref<Engine::Camera> beFollowerCamera;
    Engine::Ref<Engine::Camera> followerCamera;
    Engine::Ref<Engine::SceneNode> beFollower;
    Engine::Ref<Engine::SceneNode> follower;
    Engine::Vector3 beFollowerOffset;
    Engine::Vector3 followOffset;

protected:
    void OnUpdate() override;

private:
    Engine::Vector3 _lastBeFollowerScreenPos;
    Engine::Vector3 _lastFollowerPos;
};
