/*
 * Both the per-frame check and an offset change end in one placement step, which restarts from the
 * stored world position, so repeated calls do not add up the offset.
 */
#include "widgets/follow/ui_follow_ui.h"

void UIFollowUI::SetOffset(const Engine::Vector2& offset)
{
    _offset = offset;
    Place();
}

void UIFollowUI::OnUpdate()
{
    if (!_rect) return;
    const Engine::Vector3 position = _rect->Position();
    if (position == _curFollowPos) return;
    _curFollowPos = position;
    Place();
}

void UIFollowUI::Place()
{
    const Engine::Ref<Engine::Transform> transform = GetTransform();
    if (!transform) return;
    transform->Position(_curFollowPos);
    // Read back after the world write, so the offset is applied in the parent's axes and scale.
    const Engine::Vector3 local = transform->LocalPosition();
    transform->LocalPosition({local.x + _offset.x, local.y + _offset.y, local.z});
}
