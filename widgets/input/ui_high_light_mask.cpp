/*
 * Draws four bands around a rectangular hole that follows a target rect, and raises pointer
 * callbacks for events inside that hole. Setting a target computes the hole in the mask's local
 * space; the late update compares the target's world position and size with the stored ones and
 * recomputes on a change. `_isValid` decides whether the mesh is filled, while `_isVisible` feeds
 * it and also widens the raycast area from the hole to the whole mask.
 */
#include "widgets/input/ui_high_light_mask.h"

#include <cmath>

#include "platform/engine/scene_node.h"
#include "platform/math/color32.h"
#include "platform/ui/rect_transform_utility.h"
#include "platform/ui/ui_vertex.h"

using namespace Engine;
using namespace Engine::UI;

namespace {

// Compared with squared lengths, so it stands for a distance of 1e-5: a move of 0.00002 gives
// 4e-10 and counts.
constexpr float kMoveThreshold = 1e-10f;

}  // namespace

bool UIHighLightMask::IsTrackable() const
{
    if (!targetRectTransform) return false;
    Ref<SceneNode> node = targetRectTransform->Node();
    // An inactive target is followed only while `_isActiveHide` is set.
    return node && (_isActiveHide || node->ActiveInHierarchy());
}

bool UIHighLightMask::HasCamera() const { return uiCamera && uiCamera->Node(); }

void UIHighLightMask::SetTargetRectTransform(const Ref<RectTransform>& target, Delegate<void()> listener)
{
    targetRectTransform = target;
    _isVisible = true;
    // The target and the visible flag stay stored on this exit, so the late update can take the
    // target up once it is active; the listener is not registered.
    if (!IsTrackable()) return;
    if (listener) {
        if (!_onTargetRectChange) _onTargetRectChange = std::make_unique<Event<>>();
        // Clearing first keeps at most the latest listener. A call without a listener leaves the
        // earlier one in place.
        _onTargetRectChange->RemoveAllListeners();
        _onTargetRectChange->AddListener(std::move(listener));
    }
    ComputeHole();
    // A hole that moved to a new target is drawn there even when the mask
    // was already drawing.
    SetVerticesDirty();
}

void UIHighLightMask::ClearTargetRectTransform()
{
    // The flags change only after this pass, so drawing stops at the next late update, when
    // `_isVisible` reaches `_isValid`. The target reference itself is kept.
    UpdateTracking();
    _isActiveHide = false;
    _isVisible = false;
}

void UIHighLightMask::ResetDirty()
{
    if (!_isValid) return;
    // Only a temporary drop: the next late update raises the flag again if the target is still
    // tracked and visible, which dirties the graphic once more.
    _isValid = false;
    SetAllDirty();
}

void UIHighLightMask::CheckResetCallback() { InvokeIfSet(onReset, *this); }

void UIHighLightMask::ComputeHole()
{
    _targetPosition = targetRectTransform->Position();
    const Vector2 screen = RectTransformUtility::WorldToScreenPoint(uiCamera, _targetPosition);
    _targetSize = targetRectTransform->rect().size();
    Vector2 pivotPoint;
    if (RectTransformUtility::ScreenPointToLocalPointInRectangle(rectTransform(), screen, uiCamera, pivotPoint)) {
        // The projected point is the target's pivot, so it is shifted to the centre. With pivot
        // (0, 1) and size 200 x 100 the shift is (100, -50). If the conversion fails, the previous
        // centre stays.
        _targetCenter = pivotPoint + (Vector2(0.5f, 0.5f) - targetRectTransform->pivot()) * _targetSize;
    }
    ResetTargetRect();
}

void UIHighLightMask::ResetTargetRect()
{
    // Stored before the callbacks run, so they see the new hole. Centre (100, 50) and size 40 x 20
    // give a corner at (80, 40).
    _targetRect = Rect(_targetCenter.x - _targetSize.x * 0.5f, _targetCenter.y - _targetSize.y * 0.5f, _targetSize.x,
                       _targetSize.y);
    if (_onTargetRectChange) _onTargetRectChange->Invoke();
    CheckResetCallback();
}

void UIHighLightMask::SetValid(bool valid)
{
    // Runs every frame through the late update; without this exit the graphic would be rebuilt
    // each time.
    if (_isValid == valid) return;
    _isValid = valid;
    SetAllDirty();
}

void UIHighLightMask::UpdateTracking()
{
    if (!HasCamera() || !IsTrackable()) {
        SetValid(false);
        return;
    }
    // The stored position changes only when the hole is recomputed, so a slow drift adds up until
    // it passes the threshold.
    const bool moved = (targetRectTransform->Position() - _targetPosition).sqrMagnitude() >= kMoveThreshold;
    const bool resized = (targetRectTransform->rect().size() - _targetSize).sqrMagnitude() >= kMoveThreshold;
    if (moved || resized) {
        ComputeHole();
        SetAllDirty();
    }
    SetValid(_isVisible);
}

void UIHighLightMask::OnLateUpdate() { UpdateTracking(); }

void UIHighLightMask::OnPopulateMesh(VertexHelper& toFill)
{
    toFill.Clear();
    if (!_isValid) return;
    const Rect own = rectTransform()->rect();
    const float holeLeft = _targetCenter.x - _targetSize.x * 0.5f;
    const float holeRight = _targetCenter.x + _targetSize.x * 0.5f;
    const float holeBottom = _targetCenter.y - _targetSize.y * 0.5f;
    const float holeTop = _targetCenter.y + _targetSize.y * 0.5f;
    // Infinite or NaN edges would put broken vertices in the mesh, so it stays empty.
    if (!std::isfinite(holeLeft) || !std::isfinite(holeRight) || !std::isfinite(holeBottom) || !std::isfinite(holeTop)) {
        return;
    }
    const float xMin = own.xMin();
    const float xMax = own.xMax();
    const float yMin = own.yMin();
    const float yMax = own.yMax();
    // The side bands take the full height and the other two only the hole's width, so they do not
    // overlap and a translucent colour is not blended twice. For a mask of x -100..100, y -50..50
    // and a centred 40 x 20 hole, the left band spans x -100..-20 and the top band x -20..20, y
    // 10..50.
    const Vector2 corners[16] = {
        {xMin, yMin},         {xMin, yMax},         {holeLeft, yMax},      {holeLeft, yMin},      // left band
        {holeLeft, holeTop},  {holeLeft, yMax},     {holeRight, yMax},     {holeRight, holeTop},  // top band
        {holeRight, yMin},    {holeRight, yMax},    {xMax, yMax},          {xMax, yMin},          // right band
        {holeLeft, yMin},     {holeLeft, holeBottom}, {holeRight, holeBottom}, {holeRight, yMin},  // bottom band
    };
    UIVertex vertex = UIVertex::simpleVert;
    vertex.color = Color32(color());
    for (const Vector2& corner : corners) {
        vertex.position = {corner.x, corner.y, 0.0f};
        toFill.AddVert(vertex);
    }
    for (int32_t quad = 0; quad < 4; ++quad) {
        const int32_t first = quad * 4;
        // Both triangles share the diagonal from the first to the third corner; the second quad
        // gives 4, 5, 6 and 6, 7, 4.
        toFill.AddTriangle(first, first + 1, first + 2);
        toFill.AddTriangle(first + 2, first + 3, first);
    }
}

bool UIHighLightMask::IsTargetRectContainsScreenPoint(const Vector2& screenPoint)
{
    if (!HasCamera()) return false;
    const Ref<RectTransform> own = rectTransform();
    // The mapping is kept between calls and rebuilt when it no longer matches this rect and
    // camera.
    if (!_screenMapping.Matches(own, uiCamera)) _screenMapping = RectTransformUtility::ScreenToLocalMapping(own, uiCamera);
    Vector2 local;
    if (!_screenMapping.ToLocal(screenPoint, local)) return false;
    _localRaycastPos = local;
    // Left and bottom edges count as inside, right and top do not: for a hole of x 80..120, 80
    // hits and 120 misses.
    return local.x >= _targetRect.x && local.x < _targetRect.x + _targetRect.width && local.y >= _targetRect.y &&
           local.y < _targetRect.y + _targetRect.height;
}

bool UIHighLightMask::IsRaycastLocationValid(const Vector2& screenPoint, const Ref<Camera>& /*eventCamera*/)
{
    if (!IsTrackable()) return false;
    // A visible mask accepts hits everywhere, also outside the hole; the pointer callbacks still
    // test the hole themselves.
    if (_isVisible) return true;
    return IsTargetRectContainsScreenPoint(screenPoint);
}

void UIHighLightMask::InvokeInHole(const PointerCallback& callback, PointerEventData& eventData)
{
    // Each event is tested at its own position, so a press inside and a release outside raise only
    // the press callback.
    if (IsTargetRectContainsScreenPoint(eventData.position)) InvokeIfSet(callback, *this, eventData);
}

void UIHighLightMask::OnPointerClick(PointerEventData& eventData) { InvokeInHole(onClick, eventData); }

void UIHighLightMask::OnPointerDown(PointerEventData& eventData) { InvokeInHole(onPointerDown, eventData); }

void UIHighLightMask::OnPointerUp(PointerEventData& eventData) { InvokeInHole(onPointerUp, eventData); }
