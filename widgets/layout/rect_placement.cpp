/*
 * Resets scale, rotation and pivot, then spreads the anchors over the parent; with a zero size
 * delta the rect keeps following the parent's size.
 */
#include "widgets/layout/rect_placement.h"

#include "platform/math/quaternion.h"
#include "platform/math/vector3.h"

namespace RectPlacement {

void StretchOverParent(Engine::UI::RectTransform& rect)
{
    rect.LocalScale(Engine::Vector3::One);
    rect.LocalRotation(Engine::Quaternion::Identity);
    rect.pivot({0.5f, 0.5f});
    rect.anchorMin(Engine::Vector2::Zero);
    rect.anchorMax(Engine::Vector2::One);
    rect.sizeDelta(Engine::Vector2::Zero);
    rect.anchoredPosition(Engine::Vector2::Zero);
}

}  // namespace RectPlacement
