/*
 * Stores placement as local position, rotation and scale, and works out world values on demand by
 * recursing through Parent() to the top of the hierarchy. The links themselves live in SceneNode;
 * a destroyed Transform has a null node_, which the hierarchy methods test before using it. World
 * setters convert to the parent's space and hand over to the local setters, which call MarkChanged
 * so that the whole subtree is flagged. SetParent relinks the node, optionally recomputes the
 * local values to keep the world placement, then refreshes activation.
 */
#include "platform/engine/transform.h"

#include <fmt/format.h>

#include <algorithm>

#include "platform/core/exceptions.h"
#include "platform/core/log.h"
#include "platform/engine/lifecycle.h"
#include "platform/engine/scene.h"

namespace Engine {

namespace {

// Component-wise world / parent, 0 where the parent's scale is 0.
float ScaleRelativeTo(float world, float parent) { return parent == 0.0f ? 0.0f : world / parent; }

}  // namespace

Ref<Transform> Transform::Parent() const
{
    // A destroyed Transform and a top-level one both give an empty Ref, so the world getters then
    // return the local values unchanged.
    return node_ && node_->parent_ ? node_->parent_->GetTransform() : Ref<Transform>();
}

void Transform::SetParent(const Ref<Transform>& parent, bool worldPositionStays)
{
    SceneNode* node = node_;
    if (!node) {
        Log::Error("SetParent on a destroyed Transform");
        return;
    }
    // A destroyed parent counts as none: the node moves to the top level.
    SceneNode* newParent = parent ? parent->node_ : nullptr;
    // A top-level node that has no scene yet passes this test, so that SetParent with no parent
    // can still attach it to the active scene.
    if (newParent == node->parent_ && (newParent || node->scene_)) return;
    // The walk starts at the new parent itself, so it catches self-parenting too. A cycle would
    // leave every walk up parent_, such as Root or Position, without an end.
    for (const SceneNode* above = newParent; above; above = above->parent_) {
        if (above == node) {
            Log::Error(fmt::format("SetParent: \"{}\" cannot become a child of itself or of its own descendant",
                                   node->Name()));
            return;
        }
    }
    if (node->IsDestroying() || (newParent && newParent->IsDestroying())) {
        Log::Error(fmt::format("SetParent: \"{}\" or its new parent is being destroyed", node->Name()));
        return;
    }

    // Read before detaching, because these getters go through the old parent.
    const Vector3 worldPosition = Position();
    const Quaternion worldRotation = Rotation();
    const Vector3 worldScale = LossyScale();
    Scene* scene = node->GetScene();
    if (!scene) scene = &SceneManager::ActiveScene();

    // The sibling list holds Refs, so detaching may drop the last one; this keeps the node alive
    // until it is attached again.
    Ref<SceneNode> keep(node);
    node->DetachFromHierarchy();
    node->AttachTo(newParent, scene);

    if (worldPositionStays) {
        Ref<Transform> newParentTransform = Parent();
        if (newParentTransform) {
            const Vector3 parentScale = newParentTransform->LossyScale();
            localPosition_ = newParentTransform->InverseTransformPoint(worldPosition);
            localRotation_ = Quaternion::Inverse(newParentTransform->Rotation()) * worldRotation;
            // Inverts the product in LossyScale: world 6 under a parent of 2 gives local 3. An
            // axis where the parent's scale is 0 gets 0 instead of a division by zero.
            localScale_ = {ScaleRelativeTo(worldScale.x, parentScale.x), ScaleRelativeTo(worldScale.y, parentScale.y),
                           ScaleRelativeTo(worldScale.z, parentScale.z)};
        } else {
            localPosition_ = worldPosition;
            localRotation_ = worldRotation;
            localScale_ = worldScale;
        }
    }
    // Needed even when the local values are kept, since a new parent changes the world placement.
    MarkChanged();
    if (!Lifecycle::RefreshActivation(*node)) Lifecycle::RaiseCanvasHierarchyChanged(*node);
}

int32_t Transform::ChildCount() const { return node_ ? static_cast<int32_t>(node_->children_.size()) : 0; }

Ref<Transform> Transform::GetChild(int32_t index) const
{
    // ChildCount is 0 without a node, so every index throws before node_ is dereferenced.
    if (index < 0 || index >= ChildCount()) {
        throw ArgumentOutOfRangeException("Transform child out of bounds", "index");
    }
    return node_->children_[static_cast<size_t>(index)]->GetTransform();
}

Ref<Transform> Transform::Find(std::string_view path) const
{
    if (!node_ || path.empty()) return {};
    const SceneNode* current = node_;
    while (current) {
        const size_t slash = path.find('/');
        const std::string_view segment = path.substr(0, slash);
        if (segment.empty()) return {};
        // Takes the first child with that name and never backtracks: with two children "a" of
        // which only the second holds "b", "a/b" finds nothing. A leading, trailing or doubled
        // slash yields an empty segment and so no result.
        auto child = std::find_if(current->children_.begin(), current->children_.end(),
                                  [&](const Ref<SceneNode>& c) { return c->Name() == segment; });
        current = child == current->children_.end() ? nullptr : child->Get();
        if (slash == std::string_view::npos) break;
        path.remove_prefix(slash + 1);
    }
    return current ? current->GetTransform() : Ref<Transform>();
}

int32_t Transform::GetSiblingIndex() const
{
    if (!node_) return 0;
    std::vector<Ref<SceneNode>>* siblings = node_->Siblings();
    if (!siblings) return 0;
    auto it = std::find_if(siblings->begin(), siblings->end(),
                           [this](const Ref<SceneNode>& n) { return n.Get() == node_; });
    return static_cast<int32_t>(it - siblings->begin());
}

void Transform::SetSiblingIndex(int32_t index)
{
    if (!node_) return;
    std::vector<Ref<SceneNode>>* siblings = node_->Siblings();
    if (!siblings || siblings->empty()) return;
    const auto from = static_cast<size_t>(GetSiblingIndex());
    // The empty list was ruled out above because clamp needs an upper bound of at least 0.
    const auto to = static_cast<size_t>(std::clamp(index, 0, static_cast<int32_t>(siblings->size()) - 1));
    if (from < to) {
        // Shifts the nodes in between by one and keeps their order: in A B C D, moving 0 to 2
        // gives B C A D, and moving 3 to 1 gives A D B C.
        std::rotate(siblings->begin() + from, siblings->begin() + from + 1, siblings->begin() + to + 1);
    } else if (to < from) {
        std::rotate(siblings->begin() + to, siblings->begin() + from, siblings->begin() + from + 1);
    }
}

void Transform::SetAsLastSibling()
{
    if (!node_) return;
    if (std::vector<Ref<SceneNode>>* siblings = node_->Siblings()) {
        SetSiblingIndex(static_cast<int32_t>(siblings->size()) - 1);
    }
}

Ref<Transform> Transform::Root() const
{
    if (!node_) return Ref<Transform>(const_cast<Transform*>(this));
    const SceneNode* root = node_;
    while (root->parent_) root = root->parent_;
    return root->GetTransform();
}

bool Transform::IsChildOf(const Ref<Transform>& parent) const
{
    if (!parent || !node_) return false;
    // Starts at this node, so a Transform counts as a child of itself.
    for (const SceneNode* node = node_; node; node = node->parent_) {
        if (node == parent->node_) return true;
    }
    return false;
}

void Transform::LocalPosition(const Vector3& position)
{
    // Setting an equal value leaves the change flag and version untouched for the whole subtree.
    if (localPosition_.Equals(position)) return;
    localPosition_ = position;
    MarkChanged();
}

void Transform::LocalRotation(const Quaternion& rotation)
{
    if (localRotation_.Equals(rotation)) return;
    localRotation_ = rotation;
    MarkChanged();
}

void Transform::LocalScale(const Vector3& scale)
{
    if (localScale_.Equals(scale)) return;
    localScale_ = scale;
    MarkChanged();
}

Vector3 Transform::Position() const
{
    Ref<Transform> parent = Parent();
    return parent ? parent->TransformPoint(localPosition_) : localPosition_;
}

void Transform::Position(const Vector3& position)
{
    Ref<Transform> parent = Parent();
    LocalPosition(parent ? parent->InverseTransformPoint(position) : position);
}

Quaternion Transform::Rotation() const
{
    Ref<Transform> parent = Parent();
    return parent ? parent->Rotation() * localRotation_ : localRotation_;
}

void Transform::Rotation(const Quaternion& rotation)
{
    Ref<Transform> parent = Parent();
    LocalRotation(parent ? Quaternion::Inverse(parent->Rotation()) * rotation : rotation);
}

Vector3 Transform::LossyScale() const
{
    Ref<Transform> parent = Parent();
    return parent ? Vector3::Scale(parent->LossyScale(), localScale_) : localScale_;
}

Matrix4x4 Transform::LocalToWorldMatrix() const
{
    const Matrix4x4 local = Matrix4x4::TRS(localPosition_, localRotation_, localScale_);
    Ref<Transform> parent = Parent();
    // The parent's matrix stands on the left, so a point goes through the local transform first
    // and then through each ancestor's.
    return parent ? parent->LocalToWorldMatrix() * local : local;
}

Matrix4x4 Transform::WorldToLocalMatrix() const { return LocalToWorldMatrix().inverse(); }

void Transform::MarkChanged()
{
    hasChanged_ = true;
    ++placementVersion_;
    if (!node_) return;
    // Descendants derive their world placement from this one, so the recursion marks them all
    // although their local values stay the same.
    for (const Ref<SceneNode>& child : node_->children_) {
        if (child->transform_) child->transform_->MarkChanged();
    }
}

}  // namespace Engine
