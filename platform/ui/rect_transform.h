#pragma once
// RectTransform: the transform of UI nodes. Besides its placement it holds
// a rectangle laid out against the parent's rectangle:
//
//   anchorMin, anchorMax  fractions of the parent's rect where the rect's
//                         corners are anchored (equal: a fixed size);
//   sizeDelta             the size beyond the anchors' span;
//   pivot                 the fraction of the rect the local origin sits at;
//   anchoredPosition      the pivot's offset from the anchor reference point.
//
//   size     = parentSize * (anchorMax - anchorMin) + sizeDelta
//   rect     = (-pivot * size, size)            in the node's local space
//   anchorRef = parentRect.min + parentRect.size * lerp(anchorMin, anchorMax, pivot)
//   localPosition.xy = anchorRef + anchoredPosition
//
// The parent's rect is the rect of the parent's RectTransform, or a zero
// rect when the parent has a plain Transform or there is none. The stored
// truth is the local position: anchoredPosition is read from it, and a
// change of the parent's rect moves the local position so that the
// anchored position stays (as do changes of the anchors and the pivot).
// Changing sizeDelta, anchors or pivot updates the descendants at once.
//
// OnRectDimensionsChanged reaches the node's active and enabled components
// (the transform itself excepted) when the rect changes; the first rect a
// transform computes is no change. After a re-parent (or a parent's own
// re-parent) the new parent's rect is taken up the next time the rect, the
// anchored position or the corners are asked for, on this transform or on
// a descendant; callbacks then fire.
//
// Values are stored exactly as given (a NaN is stored, and a NaN rect then
// propagates to the descendants); see the UI docs for what graphics draw then.
//
// Threading: main thread only.

#include <array>
#include <cstdint>

#include "platform/engine/transform.h"
#include "platform/engine/type.h"
#include "platform/math/rect.h"
#include "platform/math/vector2.h"
#include "platform/math/vector3.h"

namespace Engine::UI {

// Which properties of a RectTransform a component drives (bit flags).
enum class DrivenTransformProperties : int32_t {
    None = 0,
    All = -1,
    AnchoredPositionX = 2,
    AnchoredPositionY = 4,
    AnchoredPositionZ = 8,
    Rotation = 16,
    ScaleX = 32,
    ScaleY = 64,
    ScaleZ = 128,
    AnchorMinX = 256,
    AnchorMinY = 512,
    AnchorMaxX = 1024,
    AnchorMaxY = 2048,
    SizeDeltaX = 4096,
    SizeDeltaY = 8192,
    PivotX = 16384,
    PivotY = 32768,
    AnchoredPosition = AnchoredPositionX | AnchoredPositionY,
    AnchoredPosition3D = AnchoredPosition | AnchoredPositionZ,
    Scale = ScaleX | ScaleY | ScaleZ,
    AnchorMin = AnchorMinX | AnchorMinY,
    AnchorMax = AnchorMaxX | AnchorMaxY,
    Anchors = AnchorMin | AnchorMax,
    SizeDelta = SizeDeltaX | SizeDeltaY,
    Pivot = PivotX | PivotY,
};

constexpr DrivenTransformProperties operator|(DrivenTransformProperties a, DrivenTransformProperties b)
{
    return static_cast<DrivenTransformProperties>(static_cast<int32_t>(a) | static_cast<int32_t>(b));
}
constexpr DrivenTransformProperties operator&(DrivenTransformProperties a, DrivenTransformProperties b)
{
    return static_cast<DrivenTransformProperties>(static_cast<int32_t>(a) & static_cast<int32_t>(b));
}

class RectTransform : public Transform {
    ENGINE_TYPE(RectTransform, "Engine.UI.RectTransform", Transform)

public:
    enum class Axis : int32_t { Horizontal = 0, Vertical = 1 };

    RectTransform() = default;

    // Defaults: anchors and pivot (0.5, 0.5), sizeDelta (100, 100).
    const Vector2& anchorMin() const { return anchorMin_; }
    void anchorMin(const Vector2& value);
    const Vector2& anchorMax() const { return anchorMax_; }
    void anchorMax(const Vector2& value);
    // Both anchors with one update of the descendants and at most one
    // dimensions callback: the same as anchorMin(min) then anchorMax(max).
    void SetAnchors(const Vector2& min, const Vector2& max);
    const Vector2& pivot() const { return pivot_; }
    void pivot(const Vector2& value);
    const Vector2& sizeDelta() const { return sizeDelta_; }
    void sizeDelta(const Vector2& value);
    Vector2 anchoredPosition() const;
    void anchoredPosition(const Vector2& value);
    // The rect's lower-left / upper-right corner relative to the anchorMin /
    // anchorMax corner; setting one keeps the opposite corner in place.
    Vector2 offsetMin() const;
    void offsetMin(const Vector2& value);
    Vector2 offsetMax() const;
    void offsetMax(const Vector2& value);

    // The rectangle in local space (see the header comment).
    Rect rect() const;
    // Bottom-left, top-left, top-right, bottom-right, at z = 0.
    std::array<Vector3, 4> GetLocalCorners() const;
    std::array<Vector3, 4> GetWorldCorners() const;

    // Makes the rect `size` long on that axis, keeping the anchors.
    void SetSizeWithCurrentAnchors(Axis axis, float size);

    // What a DrivenRectTransformTracker recorded; informational only (the
    // headless engine enforces nothing).
    Ref<Object> drivenByObject() const { return drivenByObject_.Lock(); }
    DrivenTransformProperties drivenProperties() const { return drivenProperties_; }

private:
    friend class DrivenRectTransformTracker;

    Ref<RectTransform> ParentRectTransform() const;
    Vector2 AnchorReference(const Rect& parentRect) const;
    Vector2 LocalXY() const;
    void LocalXY(const Vector2& xy);
    // Brings this transform up to date with its parent chain and, when its
    // rect changed, its descendants.
    void Sync() const;
    // Catches up with the parent (a new parent, a changed parent rect),
    // recomputes the rect and reports a change; true when the rect changed.
    bool Refresh();
    void RefreshDescendants();
    void NotifyDimensionsChanged();
    // Applies `change` (to anchors or pivot) keeping the anchored position.
    template <class Change>
    void ChangeKeepingAnchoredPosition(Change change);

    Vector2 anchorMin_{0.5f, 0.5f};
    Vector2 anchorMax_{0.5f, 0.5f};
    Vector2 pivot_{0.5f, 0.5f};
    Vector2 sizeDelta_{100.0f, 100.0f};

    // What the last Refresh saw: the parent (instance id, 0 for none), its
    // rect, and the rect that resulted.
    int32_t parentSeenId_ = 0;
    Rect parentRectSeen_;
    Rect rect_;
    bool rectKnown_ = false;

    WeakRef<Object> drivenByObject_;
    DrivenTransformProperties drivenProperties_ = DrivenTransformProperties::None;
};

}  // namespace Engine::UI
