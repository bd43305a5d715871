/*
 * Keeps the open scenes in one process-wide state: an active scene and a persistent one, each
 * created only when first needed. Loading swaps in a new active scene before the old roots are
 * destroyed, so their callbacks already work against the new one. Marking a node persistent moves
 * it into the other scene's root list, and finds for nodes and components walk both lists.
 */
#include "platform/engine/scene.h"

#include <fmt/format.h>

#include <algorithm>
#include <memory>

#include "platform/core/log.h"
#include "platform/engine/application.h"
#include "platform/engine/lifecycle.h"

namespace Engine {

namespace {

constexpr const char* kFirstSceneName = "Main Scene";
constexpr const char* kPersistentSceneName = "DontDestroyOnLoad";

struct SceneState {
    // Incremented before use, so the first scene gets handle 1. ResetForTests leaves it alone,
    // which keeps handles unique across resets.
    int32_t lastHandle = 0;
    std::unique_ptr<Scene> active;
    std::unique_ptr<Scene> persistent;  // created on first use
    bool loading = false;
};

SceneState& State()
{
    // Never destroyed, so nothing depends on the order of exit-time destructors.
    static SceneState* state = new SceneState();
    return *state;
}

}  // namespace

Scene::Scene(std::string name, int32_t handle, bool persistent)
    : name_(std::move(name)), handle_(handle), persistent_(persistent)
{
}

std::unique_ptr<Scene> SceneManager::MakeScene(std::string name, bool persistent)
{
    return std::unique_ptr<Scene>(new Scene(std::move(name), ++State().lastHandle, persistent));
}

Scene& SceneManager::ActiveScene()
{
    SceneState& state = State();
    if (!state.active) state.active = MakeScene(kFirstSceneName, false);
    return *state.active;
}

std::vector<Scene*> SceneManager::OpenScenes()
{
    std::vector<Scene*> scenes{&ActiveScene()};
    if (State().persistent) scenes.push_back(State().persistent.get());
    return scenes;
}

void SceneManager::LoadScene(std::string name)
{
    SceneState& state = State();
    if (state.loading) {
        Log::Error(fmt::format("LoadScene(\"{}\") refused: a scene load is already in progress", name));
        return;
    }
    state.loading = true;
    // The local owner keeps the old scene allocated until the function returns, since its nodes
    // still point to it through scene_ while they are destroyed.
    std::unique_ptr<Scene> old = std::move(state.active);
    state.active = MakeScene(std::move(name), false);
    if (old) {
        // Re-scan after every destroy: callbacks may move nodes to the top level.
        for (;;) {
            // Roots already being destroyed are skipped; the loop ends when only such roots, or
            // none, are left.
            auto root = std::find_if(old->roots_.begin(), old->roots_.end(),
                                     [](const Ref<SceneNode>& node) { return !node->IsDestroying(); });
            if (root == old->roots_.end()) break;
            // The temporary Ref holds the node through the call, because the destroy may erase the
            // list entry that root points at.
            Lifecycle::DestroyNow(*Ref<SceneNode>(*root));
        }
        // Roots an outer destroy is still working on finish in the new scene.
        for (const Ref<SceneNode>& root : old->roots_) {
            // Otherwise the node would keep a pointer to the old scene, which is freed at return,
            // and a later DetachFromHierarchy would search a dead list.
            root->scene_ = state.active.get();
            state.active->roots_.push_back(root);
        }
        old->roots_.clear();
    }
    state.loading = false;
}

void SceneManager::DontDestroyOnLoad(const Ref<Object>& target)
{
    Ref<SceneNode> node = RefCast<SceneNode>(target);
    if (!node) {
        if (Ref<Component> component = RefCast<Component>(target)) node = component->Node();
    }
    if (!node || node->IsDestroying()) return;
    if (!Application::IsPlaying()) {
        Log::Error(fmt::format("DontDestroyOnLoad(\"{}\") works only while playing", node->Name()));
        return;
    }
    if (node->parent_) {
        Log::Warning(fmt::format("DontDestroyOnLoad(\"{}\") only works for root nodes", node->Name()));
        return;
    }
    SceneState& state = State();
    if (!state.persistent) state.persistent = MakeScene(kPersistentSceneName, true);
    // A node already there keeps its place; going on would move it to the end of the roots.
    if (node->scene_ == state.persistent.get()) return;
    // AttachTo removes no old link, so the detach has to come first.
    node->DetachFromHierarchy();
    node->AttachTo(nullptr, state.persistent.get());
    Lifecycle::RefreshActivation(*node);  // a node that was in no scene becomes active
}

void SceneManager::ResetForTests()
{
    // The active scene stays empty after the reset; the next ActiveScene call opens a new default
    // one.
    SceneState& state = State();
    for (std::unique_ptr<Scene>* scene : {&state.active, &state.persistent}) {
        if (!*scene) continue;
        for (const Ref<SceneNode>& root : (*scene)->roots_) Lifecycle::DiscardWithoutCallbacks(*root);
        scene->reset();
    }
    state.loading = false;
}

Ref<Object> FindFirstObjectOfType(const Type& type)
{
    Ref<Object> found;
    switch (type.GetKind()) {
    case Type::Kind::SceneNode:
        SceneManager::VisitActiveNodes([&](const SceneNode& node) {
            found = Ref<Object>(const_cast<SceneNode*>(&node));
            return true;
        });
        break;
    case Type::Kind::Component:
        SceneManager::VisitActiveNodes([&](const SceneNode& node) {
            found = node.GetComponent(type);
            // True ends the walk at the first match; false moves on to the next active node.
            return found.HasReference();
        });
        break;
    case Type::Kind::Object:
        found = Detail::FindFirstLiveObject([&](const Object& object) { return type.IsInstance(object); });
        break;
    case Type::Kind::Plain:
        break;  // plain classes are not engine objects: nothing to find
    }
    return found;
}

}  // namespace Engine
