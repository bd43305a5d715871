#include "widgets/anim/ui_rect_transform_change.h"

namespace {

// Calls apply with the entry at index, when the array has one.
template <class Value, class Apply>
void ApplyEntry(const std::vector<Value>& entries, int32_t index, Apply&& apply)
{
    if (static_cast<size_t>(index) < entries.size()) apply(entries[static_cast<size_t>(index)]);
}

}  // namespace

void UIRectTransformChange::SetState(UISpriteState uiSpriteState)
{
    const int32_t index = UISpriteStateIndex(uiSpriteState);
    if (index < 0) return;
    const Engine::Ref<Engine::UI::RectTransform> rect = GetTargetRectTransform();
    if (!rect) return;
    using Engine::Vector2;
    using Engine::Vector3;
    ApplyEntry(anchoredPositions, index, [&](const Vector2& v) { rect->anchoredPosition(v); });
    ApplyEntry(sizeDeltas, index, [&](const Vector2& v) { rect->sizeDelta(v); });
    ApplyEntry(anchorMins, index, [&](const Vector2& v) { rect->anchorMin(v); });
    ApplyEntry(anchorMaxs, index, [&](const Vector2& v) { rect->anchorMax(v); });
    ApplyEntry(pivots, index, [&](const Vector2& v) { rect->pivot(v); });
    ApplyEntry(localEulerAngleses, index, [&](const Vector3& v) { rect->LocalEulerAngles(v); });
    ApplyEntry(localScales, index, [&](const Vector3& v) { rect->LocalScale(v); });
}

Engine::Ref<Engine::UI::RectTransform> UIRectTransformChange::GetTargetRectTransform()
{
    if (!_targetRectTransform) _targetRectTransform = Engine::RefCast<Engine::UI::RectTransform>(GetTransform());
    return _targetRectTransform;
}
