#pragma once
// Internal to the engine core: the lifecycle propagation behind SceneNode,
// Component, Transform, Destroy and the frame loop. The order it implements
// is written down at the top of lifecycle.cpp. Other code uses the public
// types instead.
//
// Threading: main thread only.

#include <cstddef>

#include "platform/engine/component.h"
#include "platform/engine/object.h"
#include "platform/engine/scene_node.h"

namespace Engine {

class Lifecycle {
public:
    // After a component was attached to its node.
    static void ComponentAdded(Component& component);
    // After a component's enabled flag was set.
    static void EnabledChanged(Component& component);
    // After the node's own active flag, parent or scene changed: updates the
    // subtree's active-in-hierarchy and runs the callbacks that follow.
    // Returns whether the node's active-in-hierarchy changed.
    static bool RefreshActivation(SceneNode& node);
    // After a re-parent that left the subtree's activation as it was.
    static void RaiseCanvasHierarchyChanged(SceneNode& root);

    // Deferred while playing, immediate otherwise.
    static void Destroy(Object& object);
    static void DestroyNow(Object& object);

    // Frame phases (called by the frame loop only).
    static void RunPendingStarts();
    static void RunUpdate();
    static void RunAfterAnimation();
    static void RunLateUpdate();
    static void FlushDeferredDestroys();

    // Test-only: marks the subtree destroyed without any callback.
    static void DiscardWithoutCallbacks(SceneNode& root);
    // Test-only: forgets every pending start and destroy (pending objects are
    // marked destroyed without callbacks) and the enabled lists.
    static void ResetForTests();

private:
    static void Sync(Component& component);
    static void ActivatePreOrder(SceneNode& node);
    static void DeactivatePostOrder(SceneNode& node);
    static void UpdateActiveFlags(SceneNode& node);
    static bool ComputeActiveInHierarchy(const SceneNode& node);
    static void DestroyNode(SceneNode& node);
    static void DestroyComponent(Component& component);
    static void MarkSubtreeDestroying(SceneNode& node);
    static void FinishNode(SceneNode& node);
    static void FinishComponent(Component& component);
    static void DetachFromNode(Component& component);
    static void RunPass(void (Component::*callback)(), size_t pass);
};

}  // namespace Engine
