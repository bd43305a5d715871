#pragma once
// Component: behaviour and data attached to a scene node.
//
// The engine calls the protected virtuals below; a component class overrides
// the ones it needs (the order and exact rules are written down once, at the
// top of lifecycle.cpp, and in docs/engine.md):
//   OnCreate           once, inside AddComponent/Instantiate, or at the node's
//                      first activation when added to an inactive node;
//   OnEnable           when it becomes enabled on an active node (right after
//                      OnCreate when both hold);
//   OnStart            once, in the frame's start phase before its first
//                      OnUpdate, never inside the call that created it;
//   OnUpdate           each frame;
//   OnAfterAnimation   each frame, after the animation phase;
//   OnLateUpdate       each frame, after every OnUpdate of the frame;
//   OnDisable          when it stops being enabled on an active node;
//   OnDestroy          when destroyed (only if it was created), after OnDisable.
// Per-frame callbacks reach only started, enabled components on active nodes.
// IsActiveAndEnabled() is true inside OnEnable and false inside OnDisable.
// Every callback is an exception boundary: what escapes is logged at error
// level and the engine goes on.
//
// Other notifications are delivered by the engine areas that own them,
// through ComponentCallbacks below (rect dimensions, canvas hierarchy, 2D
// collisions, serializer hooks, edit-time validation).
//
// Lifetime: a component belongs to its node; destroy it with Destroy or
// DestroyImmediate (or destroy the node). A destroyed component stays
// readable while referenced, but is detached: Node() is none.
// Threading: main thread only.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/engine/component_messages.h"
#include "platform/engine/object.h"
#include "platform/engine/routine.h"
#include "platform/engine/type.h"
#include "platform/math/vector2.h"

namespace Engine {

class SceneNode;
class Transform;

// One 2D collision as a component sees it.
struct Collision2D {
    Ref<SceneNode> otherNode;       // the node hit
    Ref<Component> otherCollider;   // the collider component hit
    Vector2 relativeVelocity;
};

class Component : public Object {
    ENGINE_TYPE(Component, "Engine.Component", Object)

public:
    ~Component() override;

    // The node this component is attached to; none once destroyed.
    Ref<SceneNode> Node() const;
    Ref<Transform> GetTransform() const;

    // A component shares its node's name.
    const std::string& Name() const override;
    void Name(std::string name) override;

    bool Enabled() const { return enabled_; }
    // Runs OnEnable/OnDisable at once when the node is active in hierarchy.
    void Enabled(bool enabled);
    // Enabled, created and on a node active in hierarchy, as last delivered:
    // true from the start of OnEnable to the start of OnDisable.
    bool IsActiveAndEnabled() const { return enableDelivered_; }

    template <class T>
    Ref<T> GetComponent() const;
    template <class T>
    std::vector<Ref<T>> GetComponents() const;
    template <class T>
    Ref<T> GetComponentInParent(bool includeInactive = false) const;
    template <class T>
    std::vector<Ref<T>> GetComponentsInParent(bool includeInactive = false) const;
    template <class T>
    std::vector<Ref<T>> GetComponentsInChildren(bool includeInactive = false) const;
    // Into the caller's list (cleared first, capacity kept); see SceneNode.
    template <class T>
    void GetComponents(std::vector<Ref<T>>& out) const;
    template <class T>
    void GetComponentsInParent(bool includeInactive, std::vector<Ref<T>>& out) const;
    template <class T>
    void GetComponentsInChildren(bool includeInactive, std::vector<Ref<T>>& out) const;

    // Starts a routine owned by this component (see routine.h): it runs at
    // once to its first wait and is dropped when the component is destroyed.
    // On a destroyed component nothing starts (an error is logged) and the
    // returned handle is not running.
    RoutineHandle StartRoutine(Routine routine);
    bool StopRoutine(RoutineHandle routine);
    void StopAllRoutines();

protected:
    Component();

    virtual void OnCreate() {}
    virtual void OnEnable() {}
    virtual void OnStart() {}
    virtual void OnUpdate() {}
    virtual void OnAfterAnimation() {}
    virtual void OnLateUpdate() {}
    virtual void OnDisable() {}
    // OnDestroy() is inherited from Object.

    virtual void OnRectDimensionsChanged() {}
    // After a re-parent that kept the component active and enabled.
    virtual void OnCanvasHierarchyChanged() {}
    virtual void OnCollisionEnter2D(const Collision2D& /*collision*/) {}
    virtual void OnBeforeSerialize() {}
    virtual void OnAfterDeserialize() {}
    // Edit-time hook; nothing calls it at run time.
    virtual void OnValidate() {}

private:
    friend class Lifecycle;
    friend class SceneNode;
    friend class Transform;
    friend struct ComponentCallbacks;

    SceneNode* node_ = nullptr;  // cleared when destroyed
    bool enabled_ = true;
    bool created_ = false;          // OnCreate delivered
    bool enableDelivered_ = false;  // OnEnable delivered and not yet undone
    bool started_ = false;
    bool startQueued_ = false;
};

// Delivers the notifications that other engine areas raise (UI layout,
// physics, the serializer). Each call is an exception boundary; the caller
// decides which components qualify.
struct ComponentCallbacks {
    static void RectDimensionsChanged(Component& component);
    static void CanvasHierarchyChanged(Component& component);
    static void CollisionEnter2D(Component& component, const Collision2D& collision);
    static void BeforeSerialize(Component& component);
    static void AfterDeserialize(Component& component);
    static void Validate(Component& component);
};

// The engine object as a component, or null: by its type, without a cast
// search (for a found interface's GetObject()).
inline Component* AsComponent(Object* object)
{
    return object != nullptr && object->GetType().IsComponent() ? static_cast<Component*>(object) : nullptr;
}

}  // namespace Engine

// Component's lookup templates forward to SceneNode and are defined there.
#include "platform/engine/scene_node.h"
