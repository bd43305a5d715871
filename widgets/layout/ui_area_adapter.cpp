/*
 * Shifts a rect's anchors so that a layout designed for the full screen lands in the safe area,
 * and lets a nested adapter undo that shift to reach the full screen again. AdaptSelf recovers the
 * designed anchors, picks an offset for the current mode and hands both to SetAnchors. Starting
 * from the designed anchors keeps repeated passes from adding up. Adapters depend on those above
 * them, through their mode, adapted flag and offset, so changes are worked through from the top
 * down.
 */
#include "widgets/layout/ui_area_adapter.h"

#include <cmath>

#include "platform/core/log.h"
#include "platform/engine/scene_node.h"
#include "platform/engine/screen.h"
#include "platform/math/rect.h"
#include "platform/ui/canvas.h"
#include "platform/ui/rect_transform_utility.h"

using namespace Engine;
using namespace Engine::UI;

namespace Common {

namespace {

// A size the shifts may divide by.
bool Usable(float size) { return std::isfinite(size) && size > 0.0f; }

bool Finite(const Rect& rect)
{
    return std::isfinite(rect.x) && std::isfinite(rect.y) && std::isfinite(rect.width) && std::isfinite(rect.height);
}

// The safe area clipped to the screen; the whole screen when it is
// inverted, not finite or leaves nothing of the screen.
Rect SafeAreaOnScreen()
{
    const float width = static_cast<float>(Screen::Width());
    const float height = static_cast<float>(Screen::Height());
    const Rect whole(0.0f, 0.0f, width, height);
    const Rect safe = Screen::SafeArea();
    // Finiteness is tested first because NaN would slip through both negative checks: comparisons
    // with it are false.
    if (!Finite(safe) || safe.width < 0.0f || safe.height < 0.0f) return whole;
    const float xMin = Mathf::Clamp(safe.xMin(), 0.0f, width);
    const float xMax = Mathf::Clamp(safe.xMax(), 0.0f, width);
    const float yMin = Mathf::Clamp(safe.yMin(), 0.0f, height);
    const float yMax = Mathf::Clamp(safe.yMax(), 0.0f, height);
    // An area wholly beyond one side clamps to an empty span: x from 1100 to 1200 on a screen 1080
    // wide becomes 1080 to 1080.
    if (xMax <= xMin || yMax <= yMin) return whole;
    return Rect::MinMaxRect(xMin, yMin, xMax, yMax);
}

// The size of the nearest rect at or above node's parent; zero at the top.
Vector2 ParentRectSize(const Ref<SceneNode>& node)
{
    if (!node) return Vector2::Zero;
    Ref<Transform> parent = node->GetTransform()->Parent();
    if (!parent) return Vector2::Zero;
    Ref<RectTransform> rect = RectTransformUtility::NearestRectTransform(parent->Node());
    return rect ? rect->rect().size() : Vector2::Zero;
}

}  // namespace

void UIAreaAdapter::fiilGap(bool value)
{
    if (_fillGap == value) return;
    _fillGap = value;
    Adapt(false);
}

void UIAreaAdapter::ignoreAdapter(bool value)
{
    if (_ignoreAdapter == value) return;
    _ignoreAdapter = value;
    Adapt(false);
}

void UIAreaAdapter::customOffsetFunc(OffsetFunc value)
{
    if (_customOffsetFunc == value) return;
    _customOffsetFunc = std::move(value);
    Adapt(false);
}

void UIAreaAdapter::Adapt(bool reportInvalid)
{
    AdaptSelf(reportInvalid);
    // Must follow AdaptSelf, since the adapters below read the offset and the flag it has just
    // stored.
    ReadaptAdaptersBelow();
}

void UIAreaAdapter::AdaptSelf(bool reportInvalid)
{
    if (!_rectTrans) _rectTrans = RefCast<RectTransform>(GetTransform());
    if (!_rectTrans) return;
    if (Ref<Canvas> canvas = GetComponent<Canvas>(); canvas && canvas->isRootCanvas()) {
        Restore();
        // OnEnable asks for the report; the setters and the passes started from above do not, so
        // they never repeat it.
        if (reportInvalid) Log::Error("Don't allow 'UIAreaAdapter' to be added to the Root Canvas SceneNode");
        return;
    }
    const Anchors designed = DesignedAnchors();
    Vector4 offset;
    // A false result leaves the offset at its initial value, and the rect then simply takes its
    // designed anchors.
    _adapted = _ignoreAdapter ? IgnoreAdapterAbove(designed, offset) : AdaptToSafeArea(designed, offset);
    SetAnchors(designed, offset);
}

void UIAreaAdapter::ReadaptAdaptersBelow()
{
    // One pass in pre-order gives every adapter the state that re-adapting
    // each one's own subtree again would give, without the repeated work.
    for (const Ref<UIAreaAdapter>& below : GetComponentsInChildren<UIAreaAdapter>()) {
        if (below.GetObject() != this && below) below->AdaptSelf(false);
    }
}

std::vector<Ref<UIAreaAdapter>> UIAreaAdapter::AdaptersAbove() const
{
    std::vector<Ref<UIAreaAdapter>> above = GetComponentsInParent<UIAreaAdapter>();
    // Disabled adapters are dropped because OnDisable has put their anchors back, leaving no shift
    // to account for.
    std::erase_if(above, [this](const Ref<UIAreaAdapter>& adapter) {
        return adapter.GetObject() == this || !adapter || !adapter->IsActiveAndEnabled();
    });
    return above;
}

bool UIAreaAdapter::NeedAdaptOnEnable() const
{
    for (const Ref<UIAreaAdapter>& above : AdaptersAbove()) {
        // An adapter above that has not adapted yet handles those below it when it does, so this
        // one waits instead of working from a shift that is not in place.
        if (!above->_adapted) return false;
    }
    return true;
}

UIAreaAdapter::Anchors UIAreaAdapter::DesignedAnchors() const
{
    const Vector2& min = _rectTrans->anchorMin();
    const Vector2& max = _rectTrans->anchorMax();
    // Untouched anchors return the stored design exactly, so adding and subtracting the offset
    // leaves no rounding drift. If other code has moved them, the shift is taken off the new
    // value: 0.25 under an offset of 0.05 gives a design of 0.2.
    if (min.Equals(_appliedMin) && max.Equals(_appliedMax)) return {_designedMin, _designedMax};
    return {min - Vector2(_fixedAnchorOffset.x, _fixedAnchorOffset.y),
            max - Vector2(_fixedAnchorOffset.z, _fixedAnchorOffset.w)};
}

void UIAreaAdapter::SetAnchors(const Anchors& designed, const Vector4& offset)
{
    _fixedAnchorOffset = offset;
    _designedMin = designed.min;
    _designedMax = designed.max;
    _rectTrans->SetAnchors(designed.min + Vector2(offset.x, offset.y), designed.max + Vector2(offset.z, offset.w));
    // Read back from the rect, so that DesignedAnchors compares against what the rect really
    // holds.
    _appliedMin = _rectTrans->anchorMin();
    _appliedMax = _rectTrans->anchorMax();
}

void UIAreaAdapter::Restore()
{
    if (_rectTrans) SetAnchors(DesignedAnchors(), Vector4());
}

bool UIAreaAdapter::AdaptToSafeArea(const Anchors& designed, Vector4& offset)
{
    const std::vector<Ref<UIAreaAdapter>> above = AdaptersAbove();
    if (!above.empty()) {
        // The nearest decides: an adapting one already holds the safe area.
        if (!above.front()->_ignoreAdapter) return true;
        // The ignoring adapter has moved its rect back out of the safe area; undoing its offset
        // brings this one in again.
        return Revert(*above.front(), designed, offset);
    }
    if (_customOffsetFunc) {
        // The function sees the designed anchors.
        Restore();
        // The result is used as it stands: x and y shift the min anchor, z and w the max anchor.
        offset = _customOffsetFunc(_rectTrans);
    } else {
        offset = SafeAreaOffsetFor(designed);
    }
    return true;
}

bool UIAreaAdapter::IgnoreAdapterAbove(const Anchors& designed, Vector4& offset) const
{
    const std::vector<Ref<UIAreaAdapter>> all = GetComponentsInParent<UIAreaAdapter>();
    if (all.size() == 1 && all.front().GetObject() == this) return true;
    // The outermost adapting adapter below the nearest ignoring one holds
    // the shift in effect.
    Ref<UIAreaAdapter> candidate;
    // Adapters nested inside the candidate carry no shift of their own, because AdaptToSafeArea
    // leaves them alone, so one offset is all there is to undo.
    for (const Ref<UIAreaAdapter>& above : AdaptersAbove()) {
        if (above->_ignoreAdapter) break;
        candidate = above;
    }
    return candidate ? Revert(*candidate, designed, offset) : true;
}

bool UIAreaAdapter::Revert(const UIAreaAdapter& parentAdapter, const Anchors& designed, Vector4& offset) const
{
    if (!parentAdapter._adapted) return false;
    const Vector2 outer = ParentRectSize(parentAdapter.Node());
    const Vector2 inner = ParentRectSize(Node());
    // Both sizes are checked because a zero or non-finite one would turn k into a useless anchor
    // factor.
    if (!Usable(outer.x) || !Usable(outer.y) || !Usable(inner.x) || !Usable(inner.y)) return false;
    const Vector4& shift = parentAdapter._fixedAnchorOffset;
    const bool fillGap = _fillGap && !parentAdapter._ignoreAdapter;
    Vector2 minChange;
    Vector2 maxChange;
    for (int32_t axis = 0; axis < 2; ++axis) {
        // Turns fractions of the outer parent into fractions of the inner one. A left shift of 0.1
        // on 1000 leaves 900, so k is about 1.11 and an anchor at 0 moves by -0.111, which is the
        // 100 units lost.
        const float k = outer[axis] / inner[axis];
        const float m = axis == 0 ? shift.x : shift.y;
        const float bigM = axis == 0 ? shift.z : shift.w;
        const float a = designed.min[axis];
        const float b = designed.max[axis];
        if (fillGap) {
            // Here each edge answers only to the shift of its own side. Anchored at 1 and 1 under
            // a right shift of -0.1, the left edge stays and the right edge moves out, widening
            // the rect; the other branch moves both edges alike and keeps the width.
            minChange[axis] = (1.0f - a) * (-k * m);
            maxChange[axis] = b * (-k * bigM);
        } else {
            minChange[axis] = -k * ((1.0f - a) * m + a * bigM);
            maxChange[axis] = -k * ((1.0f - b) * m + b * bigM);
        }
    }
    offset = {minChange.x, minChange.y, maxChange.x, maxChange.y};
    return true;
}

Vector4 UIAreaAdapter::CalcSafeAreaOffset() const
{
    const Ref<RectTransform> rect = _rectTrans ? _rectTrans : RefCast<RectTransform>(GetTransform());
    // Works from the anchors as they are now, including any shift already applied, and stores
    // nothing.
    return rect ? SafeAreaOffsetFor({rect->anchorMin(), rect->anchorMax()}) : Vector4();
}

Vector4 UIAreaAdapter::SafeAreaOffsetFor(const Anchors& anchors) const
{
    const Ref<RectTransform> rect = _rectTrans ? _rectTrans : RefCast<RectTransform>(GetTransform());
    if (!rect) return {};
    const Ref<Canvas> canvas = Canvas::NearestActiveCanvas(Node());
    if (!canvas) return {};
    const Ref<Canvas> root = canvas->rootCanvas();
    Ref<RectTransform> parent = RefCast<RectTransform>(rect->Parent());
    if (!parent) parent = RefCast<RectTransform>(root->GetTransform());
    const Vector2 parentSize = parent ? parent->rect().size() : Vector2::Zero;
    // The scale factor turns canvas units into pixels, the unit of the safe area.
    const float width = root->scaleFactor() * parentSize.x;
    const float height = root->scaleFactor() * parentSize.y;
    if (!Usable(width) || !Usable(height)) return {};
    // Edges as fractions of the parent's pixels; right and top measured
    // from the far edge, so a full-screen safe area gives exact zeros.
    const Rect safe = SafeAreaOnScreen();
    const float left = safe.xMin() / width;
    const float bottom = safe.yMin() / height;
    const float right = (safe.xMax() - width) / width;
    const float top = (safe.yMax() - height) / height;
    const Vector2& aMin = anchors.min;
    const Vector2& aMax = anchors.max;
    // Blends the two side shifts by anchor position. With left 0.05 and right -0.01, anchor 0 goes
    // to 0.05, anchor 1 to 0.99 and anchor 0.5 to 0.52, the middle of the safe span.
    return {right * aMin.x + left * (1.0f - aMin.x), top * aMin.y + bottom * (1.0f - aMin.y),
            right * aMax.x + left * (1.0f - aMax.x), top * aMax.y + bottom * (1.0f - aMax.y)};
}

void UIAreaAdapter::OnEnable()
{
    if (NeedAdaptOnEnable()) Adapt(true);
}

void UIAreaAdapter::OnDisable()
{
    Restore();
    // Adapters below may have been undoing this shift or relying on it, so they are worked out
    // again now that it is gone.
    ReadaptAdaptersBelow();
    _adapted = false;
}

}  // namespace Common
