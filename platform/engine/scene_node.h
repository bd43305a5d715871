#pragma once
// SceneNode: an object in a scene: a name, an active flag, an ordered list
// of components (the first is always its Transform) and, through the
// Transform, a place in the hierarchy (parent, ordered children).
//
// A node is "active in hierarchy" when it and all its ancestors are active
// and it belongs to an open scene. Activation runs OnCreate/OnEnable parents
// first; deactivation runs OnDisable children first (see lifecycle.cpp).
//
// Component lookups match the stored object's class, so base classes and
// interfaces match: an engine component class (one with its own
// ENGINE_TYPE line) by the registered class chain of the component's type,
// which is exact because components are made only by their class's
// factory; an interface with dynamic_cast, skipped for the classes whose
// type already answered that they do not implement it (a class's answer
// is the same for all its instances). Lookups never run callbacks.
//
// Lifetime: a scene holds its root nodes and a node its children and
// components; Destroy/DestroyImmediate remove them. Refs may outlive that
// (destroyed nodes test as none).
// Threading: main thread only.

#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "platform/core/exceptions.h"
#include "platform/engine/component.h"
#include "platform/engine/component_messages.h"
#include "platform/engine/object.h"
#include "platform/engine/type.h"

namespace Engine {

class Scene;
class Transform;

class SceneNode final : public Object {
    ENGINE_TYPE(SceneNode, "Engine.SceneNode", Object)

public:
    // Public for the engine's factory only; use Create.
    SceneNode();
    ~SceneNode() override;

    // A new root node in the active scene, with a plain Transform, or with
    // `transformType` (Transform or a subclass of it) in its place.
    static Ref<SceneNode> Create(std::string name);
    static Ref<SceneNode> Create(std::string name, const Type& transformType);
    // A new node appended to `parent`'s children, at the identity local
    // placement. Throws std::invalid_argument when the parent is none.
    static Ref<SceneNode> CreateChild(const Ref<SceneNode>& parent, std::string name);
    static Ref<SceneNode> CreateChild(const Ref<SceneNode>& parent, std::string name, const Type& transformType);

    // The first node active in hierarchy with exactly this name, at any
    // depth, in the open scenes (see scene.h for the search order); none when
    // no active node has it.
    static Ref<SceneNode> Find(std::string_view name);

    Ref<Transform> GetTransform() const;
    // The scene of the node's root; null once destroyed (or while detached).
    Scene* GetScene() const;

    void SetActive(bool active);
    bool ActiveSelf() const { return activeSelf_; }
    bool ActiveInHierarchy() const { return activeInHierarchy_; }

    // Adds a component: OnCreate (and OnEnable) run before this returns when
    // the node is active. On a destroyed node, for a type that is not a
    // creatable component, or for a second Transform, logs an error and
    // returns none.
    template <class T>
    Ref<T> AddComponent();
    Ref<Component> AddComponent(const Type& type);

    // The first component that is a T / of `type` (derived classes match).
    template <class T>
    Ref<T> GetComponent() const;
    Ref<Component> GetComponent(const Type& type) const;
    // All components that are a T, in order.
    template <class T>
    std::vector<Ref<T>> GetComponents() const;
    // This node first, then its ancestors; inactive nodes are skipped unless
    // includeInactive.
    template <class T>
    Ref<T> GetComponentInParent(bool includeInactive = false) const;
    template <class T>
    std::vector<Ref<T>> GetComponentsInParent(bool includeInactive = false) const;
    // This node and its descendants in pre-order, each node's components in
    // order; inactive nodes (and their subtrees) are skipped unless
    // includeInactive.
    template <class T>
    std::vector<Ref<T>> GetComponentsInChildren(bool includeInactive = false) const;

    // The same lookups into the caller's list: `out` is cleared (keeping its
    // capacity) and filled in the order above, so a list reused across calls
    // stops allocating once it has grown. Per-frame code uses these, with a
    // member list or a ScratchVector (scratch_vector.h).
    template <class T>
    void GetComponents(std::vector<Ref<T>>& out) const;
    template <class T>
    void GetComponentsInParent(bool includeInactive, std::vector<Ref<T>>& out) const;
    template <class T>
    void GetComponentsInChildren(bool includeInactive, std::vector<Ref<T>>& out) const;

    // Calls the named message handler of every component that has one (see
    // component_messages.h), in component order; returns how many handled it.
    // A handler whose parameter does not fit `argument` is not called and an
    // error is logged.
    int32_t SendMessage(std::string_view name, const MessageArgument& argument = {});

private:
    friend class Lifecycle;
    friend class Transform;
    friend class Scene;
    friend class SceneManager;
    friend class ObjectTemplates;

    // A node in no scene and under no parent: inactive in hierarchy until
    // attached (object templates build their copies this way).
    static Ref<SceneNode> CreateDetached(std::string name, const Type& transformType);

    // Removes the node from its parent's children or its scene's roots.
    void DetachFromHierarchy();
    // Appends the (detached) node to `parent`'s children, or, when parent is
    // null, to `scene`'s roots. Does not run callbacks.
    void AttachTo(SceneNode* parent, Scene* scene);
    // The parent's children or the scene's roots; null while detached.
    std::vector<Ref<SceneNode>>* Siblings();

    // Appends this node's components that are a T.
    template <class T, class Out>
    void CollectOwn(Out& out) const;
    template <class T, class Out>
    void CollectInChildren(Out& out, bool includeInactive) const;

    std::vector<Ref<Component>> components_;
    Transform* transform_ = nullptr;  // components_[0]
    SceneNode* parent_ = nullptr;
    std::vector<Ref<SceneNode>> children_;
    Scene* scene_ = nullptr;  // roots only
    bool activeSelf_ = true;
    bool activeInHierarchy_ = false;
};

template <class T>
Ref<T> SceneNode::AddComponent()
{
    return RefCast<T>(AddComponent(TypeOf<T>()));
}

namespace Detail {

// A component class that names itself with ENGINE_TYPE.
template <class T>
concept RegisteredComponentClass = std::is_base_of_v<Component, T> && requires { typename T::EngineTypeClass; } &&
                                   std::is_same_v<typename T::EngineTypeClass, std::remove_cv_t<T>>;

template <class T>
uint32_t InterfaceSlot()
{
    static const uint32_t slot = Type::NewInterfaceSlot();
    return slot;
}

// The component as a T, or null (see the header comment).
template <class T>
T* ComponentAs(Component* component)
{
    if constexpr (std::is_same_v<std::remove_cv_t<T>, Component>) {
        return component;  // every component is one; no type to read
    }
    const Type& type = component->GetType();
    if constexpr (RegisteredComponentClass<T>) {
        return type.IsA(TypeOf<std::remove_cv_t<T>>()) ? static_cast<T*>(component) : nullptr;
    } else {
        using Match = Type::InterfaceMatch;
        const uint32_t slot = InterfaceSlot<std::remove_cv_t<T>>();
        const Match known = type.InterfaceAnswer(slot);
        if (known == Match::No) return nullptr;
        T* match = dynamic_cast<T*>(component);
        if (known == Match::Unknown) type.InterfaceAnswer(slot, match ? Match::Yes : Match::No);
        return match;
    }
}

}  // namespace Detail

template <class T>
Ref<T> SceneNode::GetComponent() const
{
    for (const Ref<Component>& component : components_) {
        if (T* match = Detail::ComponentAs<T>(component.Get())) return Ref<T>::Of(match, component.Get());
    }
    return {};
}

template <class T, class Out>
void SceneNode::CollectOwn(Out& out) const
{
    for (const Ref<Component>& component : components_) {
        if (T* match = Detail::ComponentAs<T>(component.Get())) out.push_back(Ref<T>::Of(match, component.Get()));
    }
}

template <class T>
void SceneNode::GetComponents(std::vector<Ref<T>>& out) const
{
    out.clear();
    CollectOwn<T>(out);
}

template <class T>
std::vector<Ref<T>> SceneNode::GetComponents() const
{
    std::vector<Ref<T>> found;
    GetComponents<T>(found);
    return found;
}

template <class T>
Ref<T> SceneNode::GetComponentInParent(bool includeInactive) const
{
    for (const SceneNode* node = this; node; node = node->parent_) {
        if (!includeInactive && !node->activeInHierarchy_) continue;
        if (Ref<T> found = node->GetComponent<T>(); found.HasReference()) return found;
    }
    return {};
}

template <class T>
void SceneNode::GetComponentsInParent(bool includeInactive, std::vector<Ref<T>>& out) const
{
    out.clear();
    for (const SceneNode* node = this; node; node = node->parent_) {
        if (includeInactive || node->activeInHierarchy_) node->CollectOwn<T>(out);
    }
}

template <class T>
std::vector<Ref<T>> SceneNode::GetComponentsInParent(bool includeInactive) const
{
    std::vector<Ref<T>> found;
    GetComponentsInParent<T>(includeInactive, found);
    return found;
}

template <class T, class Out>
void SceneNode::CollectInChildren(Out& out, bool includeInactive) const
{
    if (!includeInactive && !activeInHierarchy_) return;
    CollectOwn<T>(out);
    for (const Ref<SceneNode>& child : children_) child->CollectInChildren<T>(out, includeInactive);
}

template <class T>
void SceneNode::GetComponentsInChildren(bool includeInactive, std::vector<Ref<T>>& out) const
{
    out.clear();
    CollectInChildren<T>(out, includeInactive);
}

template <class T>
std::vector<Ref<T>> SceneNode::GetComponentsInChildren(bool includeInactive) const
{
    std::vector<Ref<T>> found;
    GetComponentsInChildren<T>(includeInactive, found);
    return found;
}

// Component's lookups forward to its node; a detached component finds nothing.

template <class T>
Ref<T> Component::GetComponent() const
{
    return node_ ? node_->GetComponent<T>() : Ref<T>();
}

template <class T>
std::vector<Ref<T>> Component::GetComponents() const
{
    return node_ ? node_->GetComponents<T>() : std::vector<Ref<T>>();
}

template <class T>
Ref<T> Component::GetComponentInParent(bool includeInactive) const
{
    return node_ ? node_->GetComponentInParent<T>(includeInactive) : Ref<T>();
}

template <class T>
std::vector<Ref<T>> Component::GetComponentsInParent(bool includeInactive) const
{
    return node_ ? node_->GetComponentsInParent<T>(includeInactive) : std::vector<Ref<T>>();
}

template <class T>
std::vector<Ref<T>> Component::GetComponentsInChildren(bool includeInactive) const
{
    return node_ ? node_->GetComponentsInChildren<T>(includeInactive) : std::vector<Ref<T>>();
}

template <class T>
void Component::GetComponents(std::vector<Ref<T>>& out) const
{
    node_ ? node_->GetComponents<T>(out) : out.clear();
}

template <class T>
void Component::GetComponentsInParent(bool includeInactive, std::vector<Ref<T>>& out) const
{
    node_ ? node_->GetComponentsInParent<T>(includeInactive, out) : out.clear();
}

template <class T>
void Component::GetComponentsInChildren(bool includeInactive, std::vector<Ref<T>>& out) const
{
    node_ ? node_->GetComponentsInChildren<T>(includeInactive, out) : out.clear();
}

}  // namespace Engine

// Every node has a Transform; users of nodes need it complete.
#include "platform/engine/transform.h"
