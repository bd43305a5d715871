// The lifecycle of nodes and components, written once.
//
// Order of callbacks
//   Add a component: OnCreate at once if the node is active in hierarchy
//     (else at the node's first activation), then OnEnable at once if the
//     component is enabled. Each enable queues OnStart (once per component)
//     for the next start phase of the frame loop.
//   Activate a subtree (SetActive(true), re-parent under an active node,
//     a template attached to a scene): active-in-hierarchy flags are set for
//     the whole subtree first, then nodes are visited parents first
//     (pre-order), each node's components in order: OnCreate if not yet
//     created, then OnEnable.
//   Deactivate a subtree: flags are cleared first, then nodes are visited
//     children first (post-order), each node's components in order: OnDisable.
//   Enabled(bool): OnEnable / OnDisable at once, only on an active node.
//   Destroy a component: OnDisable (if enabled), OnDestroy (if created), then
//     it is marked destroyed, its routines dropped and it is detached.
//   Destroy a node: the subtree is marked as being destroyed and deactivated
//     (OnDisable children first), then destroyed children first: each node's
//     components get OnDestroy in order with the Transform last, then the
//     node itself is marked destroyed and detached.
//   Frame passes (the frame loop calls them in its documented order):
//     pending starts, OnUpdate, OnAfterAnimation, OnLateUpdate, deferred
//     destroys. A pass reaches started, enabled components on active nodes
//     whose class overrides the pass's callback (Component's own bodies are
//     empty, so skipping the others changes nothing); starts and passes go
//     in creation order (instance id), deferred destroys in the order they
//     were requested.
//
// Every decision re-reads the current state (Sync), so callbacks may enable,
// disable, activate, add, re-parent or destroy anything: the engine then
// delivers exactly the callbacks that the final state calls for. Passes and
// propagations walk snapshots, never the live lists.
//
// Invariant, once a top-level call returns: a component has had OnEnable
// without a matching OnDisable exactly when it is created, enabled, not being
// destroyed and on a node active in hierarchy; exactly those components are
// in the enabled lists of the passes their class overrides.

#include "platform/engine/lifecycle.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <vector>

#include "platform/core/log.h"
#include "platform/engine/application.h"
#include "platform/engine/dispatch_guard.h"
#include "platform/engine/routine.h"
#include "platform/engine/scene.h"
#include "platform/engine/transform.h"

namespace Engine {

namespace {

// The frame passes, each with the Type::FrameCallback bit of its callback.
enum Pass : size_t { kUpdatePass, kAfterAnimationPass, kLateUpdatePass, kPassCount };
constexpr uint8_t kPassCallback[kPassCount] = {Type::kOnUpdate, Type::kOnAfterAnimation, Type::kOnLateUpdate};

struct LifecycleState {
    // Per pass, the enabled components whose class overrides the pass's
    // callback, ordered by instance id (creation order). Raw pointers: a
    // component leaves the lists before it can be freed.
    std::array<std::vector<Component*>, kPassCount> enabled;
    // Member buffers, reused so that steady frames allocate nothing.
    std::vector<Component*> passSnapshot;
    // While a pass runs: the components that left an enabled list during
    // it, kept alive until it ends, so the pass's raw snapshot never
    // dangles (a component in a list is held by its node).
    bool passRunning = false;
    std::vector<Ref<Component>> passKeepAlive;
    std::vector<Ref<Component>> pendingStarts;
    std::vector<Ref<Component>> startBatch;
    std::vector<Ref<Object>> pendingDestroys;
    std::vector<Ref<Object>> destroyBatch;
};

LifecycleState& State()
{
    // Never destroyed, so nothing depends on the order of exit-time destructors.
    static LifecycleState* state = new LifecycleState();
    return *state;
}

bool ByInstanceId(const Component* a, const Component* b) { return a->InstanceID() < b->InstanceID(); }

void InsertEnabled(Component& component)
{
    LifecycleState& state = State();
    const uint8_t callbacks = component.GetType().FrameCallbacks();
    for (size_t pass = 0; pass < kPassCount; ++pass) {
        if ((callbacks & kPassCallback[pass]) == 0) continue;
        auto& enabled = state.enabled[pass];
        enabled.insert(std::lower_bound(enabled.begin(), enabled.end(), &component, ByInstanceId), &component);
    }
}

void RemoveEnabled(Component& component)
{
    LifecycleState& state = State();
    const uint8_t callbacks = component.GetType().FrameCallbacks();
    bool removed = false;
    for (size_t pass = 0; pass < kPassCount; ++pass) {
        if ((callbacks & kPassCallback[pass]) == 0) continue;
        auto& enabled = state.enabled[pass];
        auto it = std::lower_bound(enabled.begin(), enabled.end(), &component, ByInstanceId);
        if (it != enabled.end() && *it == &component) {
            enabled.erase(it);
            removed = true;
        }
    }
    if (removed && state.passRunning) state.passKeepAlive.emplace_back(&component);
}

template <class Call>
void Deliver(Component& component, Call call)
{
    Detail::InvokeGuarded([&] { call(component); });
}

}  // namespace

void Destroy(const Ref<Object>& object)
{
    if (object.HasReference()) Lifecycle::Destroy(*object);
}

void DestroyImmediate(const Ref<Object>& object)
{
    if (object.HasReference()) Lifecycle::DestroyNow(*object);
}

void Lifecycle::ComponentAdded(Component& component) { Sync(component); }

void Lifecycle::EnabledChanged(Component& component) { Sync(component); }

// Brings one component's delivered state in line with its current state,
// one callback at a time, re-reading the state after each callback.
void Lifecycle::Sync(Component& component)
{
    Ref<Component> keep(&component);
    for (;;) {
        if (!component.IsAlive() || component.node_ == nullptr) return;
        const bool nodeActive = component.node_->activeInHierarchy_;
        if (!component.created_) {
            if (!nodeActive || component.destroying_) return;
            component.created_ = true;
            Deliver(component, [](Component& c) { c.OnCreate(); });
            continue;
        }
        const bool wanted = nodeActive && component.enabled_ && !component.destroying_;
        if (wanted == component.enableDelivered_) return;
        component.enableDelivered_ = wanted;
        if (wanted) {
            InsertEnabled(component);
            if (!component.started_ && !component.startQueued_) {
                component.startQueued_ = true;
                State().pendingStarts.push_back(keep);
            }
            Deliver(component, [](Component& c) { c.OnEnable(); });
        } else {
            RemoveEnabled(component);
            Deliver(component, [](Component& c) { c.OnDisable(); });
        }
    }
}

bool Lifecycle::ComputeActiveInHierarchy(const SceneNode& node)
{
    if (!node.activeSelf_ || node.destroying_) return false;
    if (node.parent_) return node.parent_->activeInHierarchy_;
    return node.scene_ != nullptr;
}

void Lifecycle::UpdateActiveFlags(SceneNode& node)
{
    node.activeInHierarchy_ = ComputeActiveInHierarchy(node);
    for (const Ref<SceneNode>& child : node.children_) {
        if (ComputeActiveInHierarchy(*child) != child->activeInHierarchy_) UpdateActiveFlags(*child);
    }
}

bool Lifecycle::RefreshActivation(SceneNode& node)
{
    const bool active = ComputeActiveInHierarchy(node);
    if (active == node.activeInHierarchy_) return false;
    Ref<SceneNode> keep(&node);
    UpdateActiveFlags(node);
    if (active) {
        ActivatePreOrder(node);
    } else {
        DeactivatePostOrder(node);
    }
    return true;
}

void Lifecycle::ActivatePreOrder(SceneNode& node)
{
    if (!node.activeInHierarchy_) return;  // deactivated again by a callback
    Ref<SceneNode> keep(&node);
    const std::vector<Ref<Component>> components = node.components_;
    for (const Ref<Component>& component : components) {
        if (component->node_ == &node) Sync(*component);
    }
    const std::vector<Ref<SceneNode>> children = node.children_;
    for (const Ref<SceneNode>& child : children) {
        if (child->parent_ == &node) ActivatePreOrder(*child);
    }
}

void Lifecycle::DeactivatePostOrder(SceneNode& node)
{
    if (node.activeInHierarchy_) return;  // reactivated by a callback
    Ref<SceneNode> keep(&node);
    const std::vector<Ref<SceneNode>> children = node.children_;
    for (const Ref<SceneNode>& child : children) {
        if (child->parent_ == &node) DeactivatePostOrder(*child);
    }
    const std::vector<Ref<Component>> components = node.components_;
    for (const Ref<Component>& component : components) {
        if (component->node_ == &node) Sync(*component);
    }
}

void Lifecycle::RaiseCanvasHierarchyChanged(SceneNode& root)
{
    if (!root.activeInHierarchy_) return;
    Ref<SceneNode> keep(&root);
    const std::vector<Ref<Component>> components = root.components_;
    for (const Ref<Component>& component : components) {
        if (component->enableDelivered_) ComponentCallbacks::CanvasHierarchyChanged(*component);
    }
    const std::vector<Ref<SceneNode>> children = root.children_;
    for (const Ref<SceneNode>& child : children) {
        if (child->parent_ == &root) RaiseCanvasHierarchyChanged(*child);
    }
}

void Lifecycle::Destroy(Object& object)
{
    if (!object.IsAlive() || object.destroying_) return;
    if (!Application::IsPlaying()) {
        DestroyNow(object);
        return;
    }
    if (object.destroyPending_) return;
    object.destroyPending_ = true;
    State().pendingDestroys.emplace_back(&object);
}

void Lifecycle::DestroyNow(Object& object)
{
    if (!object.IsAlive() || object.destroying_) return;
    if (auto* node = dynamic_cast<SceneNode*>(&object)) {
        DestroyNode(*node);
    } else if (auto* component = dynamic_cast<Component*>(&object)) {
        DestroyComponent(*component);
    } else {
        Ref<Object> keep(&object);
        object.destroying_ = true;
        Detail::InvokeGuarded([&] { object.OnDestroy(); });
        object.MarkDestroyed();
    }
}

void Lifecycle::DestroyComponent(Component& component)
{
    SceneNode* node = component.node_;
    if (node && &component == node->transform_) {
        Log::Error(fmt::format("the Transform of \"{}\" cannot be destroyed on its own; destroy the node instead",
                               node->Name()));
        return;
    }
    Ref<Component> keep(&component);
    component.destroying_ = true;
    Sync(component);  // OnDisable
    FinishComponent(component);
}

void Lifecycle::FinishComponent(Component& component)
{
    Ref<Component> keep(&component);
    // Detached from the node's list first, so a destroy that re-enters
    // through a callback never reaches this component twice.
    if (SceneNode* node = component.node_) {
        auto& components = node->components_;
        auto it = std::find_if(components.begin(), components.end(),
                               [&](const Ref<Component>& c) { return c.Get() == &component; });
        if (it != components.end()) components.erase(it);
        if (node->transform_ == &component) node->transform_ = nullptr;
    }
    if (!component.IsAlive()) {
        DetachFromNode(component);
        return;
    }
    component.destroying_ = true;
    if (component.created_) Deliver(component, [](Component& c) { c.OnDestroy(); });
    component.MarkDestroyed();
    RemoveEnabled(component);
    component.enableDelivered_ = false;
    DetachFromNode(component);
    RoutineScheduler::Main().StopAll(&component);
}

void Lifecycle::DetachFromNode(Component& component)
{
    // A detached component keeps its node's name, so it stays readable.
    if (component.node_) component.Object::Name(component.node_->Name());
    component.node_ = nullptr;
}

void Lifecycle::MarkSubtreeDestroying(SceneNode& node)
{
    node.destroying_ = true;
    for (const Ref<Component>& component : node.components_) component->destroying_ = true;
    for (const Ref<SceneNode>& child : node.children_) MarkSubtreeDestroying(*child);
}

void Lifecycle::DestroyNode(SceneNode& node)
{
    Ref<SceneNode> keep(&node);
    MarkSubtreeDestroying(node);
    // Being destroyed counts as inactive: this runs the subtree's OnDisable.
    RefreshActivation(node);
    FinishNode(node);
}

void Lifecycle::FinishNode(SceneNode& node)
{
    Ref<SceneNode> keep(&node);
    if (node.IsAlive()) {
        node.destroying_ = true;
        // Loop on the live lists: callbacks may add children or components
        // to a node being destroyed, and those go with it.
        while (!node.children_.empty()) FinishNode(*Ref<SceneNode>(node.children_.front()));
        for (;;) {
            auto other = std::find_if(node.components_.begin(), node.components_.end(),
                                      [&](const Ref<Component>& c) { return c.Get() != node.transform_; });
            if (other == node.components_.end()) break;
            FinishComponent(*Ref<Component>(*other));
        }
        if (node.transform_) FinishComponent(*Ref<Component>(node.transform_));
        node.MarkDestroyed();
    }
    node.DetachFromHierarchy();
}

void Lifecycle::RunPass(void (Component::*callback)(), size_t pass)
{
    LifecycleState& state = State();
    std::vector<Component*>& snapshot = state.passSnapshot;
    snapshot.assign(state.enabled[pass].begin(), state.enabled[pass].end());
    state.passRunning = true;
    for (Component* component : snapshot) {
        // Re-checked per call: an earlier callback may have disabled it.
        if (component->enableDelivered_ && component->started_) {
            Deliver(*component, [callback](Component& c) { (c.*callback)(); });
        }
    }
    state.passRunning = false;
    snapshot.clear();
    state.passKeepAlive.clear();
}

void Lifecycle::RunPendingStarts()
{
    LifecycleState& state = State();
    // Components enabled by an OnStart start in this same phase.
    while (!state.pendingStarts.empty()) {
        state.startBatch.swap(state.pendingStarts);
        std::sort(state.startBatch.begin(), state.startBatch.end(),
                  [](const Ref<Component>& a, const Ref<Component>& b) { return ByInstanceId(a.Get(), b.Get()); });
        for (const Ref<Component>& component : state.startBatch) {
            component->startQueued_ = false;
            // A component disabled meanwhile is queued again by its next OnEnable.
            if (component->started_ || !component->enableDelivered_) continue;
            component->started_ = true;
            Deliver(*component, [](Component& c) { c.OnStart(); });
        }
        state.startBatch.clear();
    }
}

void Lifecycle::RunUpdate() { RunPass(&Component::OnUpdate, kUpdatePass); }

void Lifecycle::RunAfterAnimation() { RunPass(&Component::OnAfterAnimation, kAfterAnimationPass); }

void Lifecycle::RunLateUpdate() { RunPass(&Component::OnLateUpdate, kLateUpdatePass); }

void Lifecycle::FlushDeferredDestroys()
{
    LifecycleState& state = State();
    // Destroys requested by the destroy callbacks are flushed in this same phase.
    while (!state.pendingDestroys.empty()) {
        state.destroyBatch.swap(state.pendingDestroys);
        for (const Ref<Object>& object : state.destroyBatch) {
            object->destroyPending_ = false;
            DestroyNow(*object);
        }
        state.destroyBatch.clear();
    }
}

void Lifecycle::DiscardWithoutCallbacks(SceneNode& root)
{
    Ref<SceneNode> keep(&root);
    root.destroying_ = true;
    for (const Ref<SceneNode>& child : root.children_) DiscardWithoutCallbacks(*child);
    for (const Ref<Component>& component : root.components_) {
        component->destroying_ = true;
        component->enableDelivered_ = false;
        component->MarkDestroyed();
        RemoveEnabled(*component);
        DetachFromNode(*component);
    }
    root.components_.clear();
    root.transform_ = nullptr;
    root.children_.clear();
    root.parent_ = nullptr;
    root.scene_ = nullptr;
    root.activeInHierarchy_ = false;
    root.MarkDestroyed();
}

void Lifecycle::ResetForTests()
{
    LifecycleState& state = State();
    for (const Ref<Object>& object : state.pendingDestroys) {
        object->destroyPending_ = false;
        object->destroying_ = true;
        object->MarkDestroyed();
    }
    state.pendingDestroys.clear();
    for (const Ref<Component>& component : state.pendingStarts) component->startQueued_ = false;
    state.pendingStarts.clear();
    for (std::vector<Component*>& enabled : state.enabled) enabled.clear();
}

}  // namespace Engine
