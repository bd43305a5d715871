#include "platform/ui/rect_transform.h"

#include <cstring>
#include <vector>

#include "platform/engine/component.h"
#include "platform/engine/scene_node.h"
#include "platform/engine/scratch_vector.h"

namespace Engine::UI {

namespace {

// Bitwise equality: a NaN rect seen again is no change.
bool SameBits(const Rect& a, const Rect& b) { return std::memcmp(&a, &b, sizeof(Rect)) == 0; }

Rect ComputeRect(const Vector2& parentSize, const Vector2& anchorMin, const Vector2& anchorMax,
                 const Vector2& sizeDelta, const Vector2& pivot)
{
    // Per axis: in an 800 x 600 parent, anchors (0, 0) to (1, 0) with sizeDelta (-20, 50) give 780
    // x 50, and a centred pivot puts the corner at (-390, -25).
    const Vector2 size = parentSize * (anchorMax - anchorMin) + sizeDelta;
    return {-pivot.x * size.x, -pivot.y * size.y, size.x, size.y};
}

}  // namespace

Ref<RectTransform> RectTransform::ParentRectTransform() const { return RefCast<RectTransform>(Parent()); }

Vector2 RectTransform::AnchorReference(const Rect& parentRect) const
{
    const Vector2 fraction = anchorMin_ + (anchorMax_ - anchorMin_) * pivot_;
    return parentRect.position() + parentRect.size() * fraction;
}

Vector2 RectTransform::LocalXY() const { return LocalPosition(); }

void RectTransform::LocalXY(const Vector2& xy) { LocalPosition({xy.x, xy.y, LocalPosition().z}); }

void RectTransform::Sync() const
{
    // Objects are only ever made on the heap by the engine's factories, so
    // the const getters may bring the cached layout up to date.
    auto* self = const_cast<RectTransform*>(this);
    if (self->Refresh()) self->RefreshDescendants();
}

bool RectTransform::Refresh()
{
    Rect parentRect;
    int32_t parentId = 0;
    if (Ref<RectTransform> parent = ParentRectTransform()) {
        // This may already refresh this transform through the parent's RefreshDescendants; the
        // steps below then find nothing new.
        parent->Sync();
        parentRect = parent->rect_;
        parentId = parent->InstanceID();
    }
    if (parentId != parentSeenId_) {
        // A new parent: the local position stands and the anchored
        // position follows from it.
        parentSeenId_ = parentId;
        parentRectSeen_ = parentRect;
    } else if (!SameBits(parentRect, parentRectSeen_)) {
        // Needs the old parent rect, so it comes before the overwrite. If a centred parent widens
        // from 800 to 1000, a right-edge anchor moves from x 400 to 500, and a local x of 350
        // (anchored -50) becomes 450.
        const Vector2 anchored = LocalXY() - AnchorReference(parentRectSeen_);
        parentRectSeen_ = parentRect;
        LocalXY(AnchorReference(parentRect) + anchored);
    }
    const Rect rect = ComputeRect(parentRect.size(), anchorMin_, anchorMax_, sizeDelta_, pivot_);
    // With == a NaN rect would differ each time, and a parent and child refreshing each other
    // would never stop.
    if (rectKnown_ && SameBits(rect, rect_)) return false;
    const bool changed = rectKnown_;
    // Stored before the callbacks, so one that reads rect() finds the new value and does not set
    // off another round.
    rect_ = rect;
    rectKnown_ = true;
    if (changed) NotifyDimensionsChanged();
    return changed;
}

void RectTransform::RefreshDescendants()
{
    // By index, re-reading the count: callbacks may re-parent children.
    for (int32_t i = 0; i < ChildCount(); ++i) {
        Ref<RectTransform> child = RefCast<RectTransform>(GetChild(i));
        // A child with a plain Transform ends the walk: what lies under it is laid out against a
        // zero rect, whatever ours is.
        if (child && child->Refresh()) child->RefreshDescendants();
    }
}

void RectTransform::NotifyDimensionsChanged()
{
    Ref<SceneNode> node = Node();
    if (!node || !node->ActiveInHierarchy()) return;
    // Callbacks run game code, which may add or destroy components.
    ScratchVector<Ref<Component>> components;
    node->GetComponents(*components);
    for (const Ref<Component>& component : *components) {
        if (component.Get() != this && component->IsActiveAndEnabled()) {
            ComponentCallbacks::RectDimensionsChanged(*component);
        }
    }
}

template <class Change>
void RectTransform::ChangeKeepingAnchoredPosition(Change change)
{
    Sync();
    // The change moves the reference point, so the offset is taken before and added back after.
    // With an 800 wide parent and a centred pivot, moving anchorMin.x from 0.5 to 0 (anchorMax.x
    // 0.5) shifts the reference and the local x by -200.
    const Vector2 anchored = LocalXY() - AnchorReference(parentRectSeen_);
    change();
    LocalXY(AnchorReference(parentRectSeen_) + anchored);
    Sync();
}

void RectTransform::anchorMin(const Vector2& value)
{
    if (anchorMin_.Equals(value)) return;
    ChangeKeepingAnchoredPosition([&] { anchorMin_ = value; });
}

void RectTransform::anchorMax(const Vector2& value)
{
    if (anchorMax_.Equals(value)) return;
    ChangeKeepingAnchoredPosition([&] { anchorMax_ = value; });
}

void RectTransform::SetAnchors(const Vector2& min, const Vector2& max)
{
    if (anchorMin_.Equals(min) && anchorMax_.Equals(max)) return;
    ChangeKeepingAnchoredPosition([&] {
        anchorMin_ = min;
        anchorMax_ = max;
    });
}

void RectTransform::pivot(const Vector2& value)
{
    if (pivot_.Equals(value)) return;
    ChangeKeepingAnchoredPosition([&] { pivot_ = value; });
}

void RectTransform::sizeDelta(const Vector2& value)
{
    if (sizeDelta_.Equals(value)) return;
    // Otherwise a transform not yet laid out would compute its first rect with the new size and
    // report no change.
    Sync();
    sizeDelta_ = value;
    Sync();
}

Vector2 RectTransform::anchoredPosition() const
{
    Sync();
    return LocalXY() - AnchorReference(parentRectSeen_);
}

void RectTransform::anchoredPosition(const Vector2& value)
{
    Sync();
    LocalXY(AnchorReference(parentRectSeen_) + value);
}

Vector2 RectTransform::offsetMin() const { return anchoredPosition() - Vector2::Scale(sizeDelta_, pivot_); }

void RectTransform::offsetMin(const Vector2& value)
{
    const Vector2 offset = value - offsetMin();
    // The pivot takes its share of the move. With size 100, pivot 0.5 and anchored 0, moving
    // offsetMin from -50 to -30 gives size 80 and anchored 10, so offsetMax stays 50.
    const Vector2 anchored = anchoredPosition() + Vector2::Scale(offset, Vector2::One - pivot_);
    sizeDelta(sizeDelta_ - offset);
    anchoredPosition(anchored);
}

Vector2 RectTransform::offsetMax() const
{
    return anchoredPosition() + Vector2::Scale(sizeDelta_, Vector2::One - pivot_);
}

void RectTransform::offsetMax(const Vector2& value)
{
    const Vector2 offset = value - offsetMax();
    const Vector2 anchored = anchoredPosition() + Vector2::Scale(offset, pivot_);
    sizeDelta(sizeDelta_ + offset);
    anchoredPosition(anchored);
}

Rect RectTransform::rect() const
{
    Sync();
    return rect_;
}

std::array<Vector3, 4> RectTransform::GetLocalCorners() const
{
    const Rect r = rect();
    return {Vector3(r.xMin(), r.yMin(), 0.0f), Vector3(r.xMin(), r.yMax(), 0.0f), Vector3(r.xMax(), r.yMax(), 0.0f),
            Vector3(r.xMax(), r.yMin(), 0.0f)};
}

std::array<Vector3, 4> RectTransform::GetWorldCorners() const
{
    // Comes before the matrix is read: the sync inside may move the local position.
    std::array<Vector3, 4> corners = GetLocalCorners();
    const Matrix4x4 toWorld = LocalToWorldMatrix();
    for (Vector3& corner : corners) corner = toWorld.MultiplyPoint3x4(corner);
    return corners;
}

void RectTransform::SetSizeWithCurrentAnchors(Axis axis, float size)
{
    Sync();
    const auto index = static_cast<int32_t>(axis);
    Vector2 delta = sizeDelta_;
    // With a parent 800 wide and anchors 0.25 to 0.75 the span is 400, so a size of 500 needs a
    // delta of 100.
    delta[index] = size - parentRectSeen_.size()[index] * (anchorMax_[index] - anchorMin_[index]);
    sizeDelta(delta);
}

}  // namespace Engine::UI
