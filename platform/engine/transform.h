#pragma once
// Transform: a node's placement (local position, rotation and scale relative
// to its parent) and its place in the hierarchy (parent, ordered children).
// Every node has exactly one, as its first component; a node may be created
// with a subclass in its place (SceneNode::Create(name, type)).
//
// World values are computed from the parent chain on each call (nothing is
// cached, so results never go stale). Directions use w = 0: the matrices'
// MultiplyVector, or rotation only for TransformDirection.
//
// HasChanged() is set by every change of the local position, rotation or
// scale of this transform or of an ancestor, and by a re-parent; assigning
// the value already stored is no change. Only code clears it. A new
// transform starts with it set.
//
// Re-parenting raises OnCanvasHierarchyChanged on the moved subtree's
// components that stay active and enabled; components whose state changes
// with the move get OnEnable/OnDisable instead.
//
// Threading: main thread only.

#include <cstdint>
#include <string_view>

#include "platform/core/exceptions.h"
#include "platform/engine/component.h"
#include "platform/math/matrix4x4.h"
#include "platform/math/quaternion.h"
#include "platform/math/vector3.h"

namespace Engine {

class Transform : public Component {
    ENGINE_TYPE(Transform, "Engine.Transform", Component)

public:
    Transform() = default;

    // --- hierarchy ---
    Ref<Transform> Parent() const;
    // Same as SetParent(parent, true).
    void Parent(const Ref<Transform>& parent) { SetParent(parent, true); }
    // Moves this node under `parent` (none: to the top level of its scene),
    // appended as the last child. worldPositionStays keeps the world
    // position, rotation and scale; false keeps the local ones. Refused with
    // an error log when `parent` is this node or below it, or when either
    // node is being destroyed.
    void SetParent(const Ref<Transform>& parent, bool worldPositionStays = true);

    int32_t ChildCount() const;
    // Throws ArgumentOutOfRangeException for an index outside 0..ChildCount()-1.
    Ref<Transform> GetChild(int32_t index) const;
    // The descendant at a path of child names ("a/b/c"), each step a direct
    // child (inactive ones included) whose name equals the segment; none when
    // a step has no match or a segment is empty.
    Ref<Transform> Find(std::string_view path) const;

    // Position among the siblings (the scene's roots for a root node).
    int32_t GetSiblingIndex() const;
    // Indices beyond the ends are clamped to them.
    void SetSiblingIndex(int32_t index);
    void SetAsFirstSibling() { SetSiblingIndex(0); }
    void SetAsLastSibling();

    // The topmost transform above this one (itself for a root).
    Ref<Transform> Root() const;
    // True when `parent` is this transform or one of its ancestors.
    bool IsChildOf(const Ref<Transform>& parent) const;

    // --- placement ---
    const Vector3& LocalPosition() const { return localPosition_; }
    void LocalPosition(const Vector3& position);
    const Quaternion& LocalRotation() const { return localRotation_; }
    void LocalRotation(const Quaternion& rotation);
    const Vector3& LocalScale() const { return localScale_; }
    void LocalScale(const Vector3& scale);
    // Degrees, each in [0, 360).
    Vector3 LocalEulerAngles() const { return localRotation_.eulerAngles(); }
    void LocalEulerAngles(const Vector3& degrees) { LocalRotation(Quaternion::Euler(degrees)); }

    Vector3 Position() const;
    void Position(const Vector3& position);
    Quaternion Rotation() const;
    void Rotation(const Quaternion& rotation);
    Vector3 EulerAngles() const { return Rotation().eulerAngles(); }
    void EulerAngles(const Vector3& degrees) { Rotation(Quaternion::Euler(degrees)); }
    // The product of the local scales up the chain (exact unless a rotated
    // parent scales non-uniformly, where no single scale vector is exact).
    Vector3 LossyScale() const;

    Vector3 Forward() const { return Rotation() * Vector3::Forward; }
    Vector3 Right() const { return Rotation() * Vector3::Right; }
    Vector3 Up() const { return Rotation() * Vector3::Up; }

    Matrix4x4 LocalToWorldMatrix() const;
    Matrix4x4 WorldToLocalMatrix() const;

    Vector3 TransformPoint(const Vector3& point) const { return LocalToWorldMatrix().MultiplyPoint3x4(point); }
    Vector3 InverseTransformPoint(const Vector3& point) const { return WorldToLocalMatrix().MultiplyPoint3x4(point); }
    // Rotation only: length is kept.
    Vector3 TransformDirection(const Vector3& direction) const { return Rotation() * direction; }
    Vector3 InverseTransformDirection(const Vector3& direction) const
    {
        return Quaternion::Inverse(Rotation()) * direction;
    }
    // Rotation and scale (w = 0).
    Vector3 TransformVector(const Vector3& vector) const { return LocalToWorldMatrix().MultiplyVector(vector); }
    Vector3 InverseTransformVector(const Vector3& vector) const { return WorldToLocalMatrix().MultiplyVector(vector); }

    bool HasChanged() const { return hasChanged_; }
    void HasChanged(bool changed) { hasChanged_ = changed; }
    // Counts every change HasChanged reports (this transform's placement,
    // an ancestor's, a re-parent); never reset, so a cache of world values
    // can tell whether they still hold.
    uint32_t PlacementVersion() const { return placementVersion_; }

private:
    friend class Lifecycle;

    // Sets hasChanged (and counts the version up) on this transform and
    // every descendant.
    void MarkChanged();

    Vector3 localPosition_ = Vector3::Zero;
    Quaternion localRotation_ = Quaternion::Identity;
    Vector3 localScale_ = Vector3::One;
    bool hasChanged_ = true;
    uint32_t placementVersion_ = 0;
};

}  // namespace Engine
