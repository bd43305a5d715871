#include "widgets/follow/follow_scene_node.h"

#include "platform/engine/transform.h"

void FollowSceneNode::OnUpdate()
{
    if (!beFollowerCamera || !followerCamera || !beFollower || !follower) return;
    const Engine::Vector3 screen =
        beFollowerCamera->WorldToScreenPoint(beFollower->GetTransform()->Position() + beFollowerOffset);
    const Engine::Ref<Engine::Transform> followerTransform = follower->GetTransform();
    if (screen == _lastBeFollowerScreenPos && followerTransform->Position() == _lastFollowerPos) return;
    const Engine::Vector3 position = followerCamera->ScreenToWorldPoint(screen) + followOffset;
    _lastFollowerPos = position;
    followerTransform->Position(position);
    _lastBeFollowerScreenPos = screen;
}
