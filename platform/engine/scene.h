#pragma once
// Scenes and finds.
//
// One scene is active at a time; new root nodes go there. A second scene,
// the persistent one, holds the roots marked with DontDestroyOnLoad (only
// while playing); LoadScene destroys every root of the active scene at once
// and opens a new, empty active scene, and the persistent scene's roots
// survive. Both count as open.
//
// Search order of every find: the active scene, then the persistent scene;
// in each, roots in order, each subtree in pre-order, each node's components
// in order. Finds see only nodes active in hierarchy.
//
// Threading: main thread only. Scene pointers stay valid until their scene
// is unloaded (LoadScene) or the engine is reset.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "platform/engine/component.h"
#include "platform/engine/object.h"
#include "platform/engine/scene_node.h"

namespace Engine {

// Scenes are opened by SceneManager only.
class Scene {
public:
    Scene(const Scene&) = delete;
    Scene& operator=(const Scene&) = delete;

    const std::string& Name() const { return name_; }
    // Unique per scene opened in this process.
    int32_t Handle() const { return handle_; }
    bool IsPersistent() const { return persistent_; }
    int32_t RootCount() const { return static_cast<int32_t>(roots_.size()); }
    // A copy: safe to walk while callbacks change the scene.
    std::vector<Ref<SceneNode>> RootNodes() const { return roots_; }

private:
    friend class SceneNode;
    friend class SceneManager;
    friend class Transform;
    friend class Lifecycle;

    Scene(std::string name, int32_t handle, bool persistent);

    std::string name_;
    int32_t handle_;
    bool persistent_;
    std::vector<Ref<SceneNode>> roots_;
};

class SceneManager {
public:
    // The scene new root nodes go to.
    static Scene& ActiveScene();
    // The active scene, then the persistent one.
    static std::vector<Scene*> OpenScenes();

    // Destroys every root of the active scene at once (disable and destroy
    // callbacks run inside this call) and opens a new, empty active scene of
    // that name. Roots created by those callbacks land in the new scene.
    // A load started from inside a load's callbacks is refused (logged).
    static void LoadScene(std::string name);

    // Moves a root node into the persistent scene so scene loads keep it.
    // Only while playing (otherwise an error is logged and nothing changes);
    // a node that is not a root is refused with a warning. A component
    // stands for its node.
    static void DontDestroyOnLoad(const Ref<Object>& target);

    // Test-only: drops every scene and opens a fresh active one, without
    // callbacks (see test_reset.h).
    static void ResetForTests();

    // Calls visit(node) for each node active in hierarchy, in search order,
    // until it returns true; returns whether one did.
    template <class Visit>
    static bool VisitActiveNodes(Visit&& visit);

private:
    static std::unique_ptr<Scene> MakeScene(std::string name, bool persistent);

    template <class Visit>
    static bool VisitActiveSubtree(const SceneNode& node, Visit& visit);
};

// The first component or node of class T in the open scenes whose node is
// active in hierarchy (enabled or not); for other object classes, the live
// object of that class created first. None when there is none.
template <class T>
Ref<T> FindFirstObjectOfType();
// The same for a runtime type.
Ref<Object> FindFirstObjectOfType(const Type& type);

template <class Visit>
bool SceneManager::VisitActiveSubtree(const SceneNode& node, Visit& visit)
{
    if (!node.ActiveInHierarchy()) return false;
    if (visit(node)) return true;
    for (const Ref<SceneNode>& child : node.children_) {
        if (VisitActiveSubtree(*child, visit)) return true;
    }
    return false;
}

template <class Visit>
bool SceneManager::VisitActiveNodes(Visit&& visit)
{
    for (Scene* scene : OpenScenes()) {
        for (const Ref<SceneNode>& root : scene->roots_) {
            if (VisitActiveSubtree(*root, visit)) return true;
        }
    }
    return false;
}

template <class T>
Ref<T> FindFirstObjectOfType()
{
    Ref<T> found;
    if constexpr (std::is_base_of_v<SceneNode, T>) {
        SceneManager::VisitActiveNodes([&](const SceneNode& node) {
            found = Ref<T>(const_cast<SceneNode*>(&node));
            return true;
        });
    } else if constexpr (std::is_base_of_v<Object, T> && !std::is_base_of_v<Component, T>) {
        found = RefCast<T>(Detail::FindFirstLiveObject(
            [](const Object& object) { return dynamic_cast<const T*>(&object) != nullptr; }));
    } else {
        // Components, and interfaces that components implement.
        SceneManager::VisitActiveNodes([&](const SceneNode& node) {
            found = node.GetComponent<T>();
            return found.HasReference();
        });
    }
    return found;
}

}  // namespace Engine
