/*
 * Builds nodes, links them into the hierarchy, and looks up and messages their components. Both
 * ways of creating a node run in one order: CreateDetached gives it a Transform, AttachTo links it
 * under a parent or among a scene's roots, and only then does Lifecycle::RefreshActivation settle
 * whether it is active. Ownership runs downward through the Ref lists, while parent_ and scene_
 * are plain pointers back up, so a list and its back pointer have to change together.
 */
#include "platform/engine/scene_node.h"

#include <fmt/format.h>

#include <algorithm>

#include "platform/core/exceptions.h"
#include "platform/core/log.h"
#include "platform/engine/dispatch_guard.h"
#include "platform/engine/lifecycle.h"
#include "platform/engine/scene.h"
#include "platform/engine/scratch_vector.h"
#include "platform/engine/transform.h"

namespace Engine {

SceneNode::SceneNode() = default;

SceneNode::~SceneNode() = default;

Ref<SceneNode> SceneNode::CreateDetached(std::string name, const Type& transformType)
{
    if (!transformType.IsA(TypeOf<Transform>()) || !transformType.CanCreate()) {
        throw ArgumentException(fmt::format("{} is not a creatable Transform type", transformType.FullName()),
                                "transformType");
    }
    Ref<SceneNode> node = ObjectAccess::Construct<SceneNode>();
    node->Name(std::move(name));
    Ref<Component> transform = RefCast<Component>(TypeAccess::Construct(transformType));
    transform->node_ = node.Get();
    // The cast relies on the IsA check above. The pointer is taken before the Ref is moved into
    // components_, which then keeps the Transform alive.
    node->transform_ = static_cast<Transform*>(transform.Get());
    node->components_.push_back(std::move(transform));
    return node;
}

Ref<SceneNode> SceneNode::Create(std::string name) { return Create(std::move(name), TypeOf<Transform>()); }

Ref<SceneNode> SceneNode::Create(std::string name, const Type& transformType)
{
    Ref<SceneNode> node = CreateDetached(std::move(name), transformType);
    // Attaching comes first because activation depends on belonging to an open scene; refreshed
    // while detached, the node would stay inactive.
    node->AttachTo(nullptr, &SceneManager::ActiveScene());
    Lifecycle::RefreshActivation(*node);
    return node;
}

Ref<SceneNode> SceneNode::CreateChild(const Ref<SceneNode>& parent, std::string name)
{
    return CreateChild(parent, std::move(name), TypeOf<Transform>());
}

Ref<SceneNode> SceneNode::CreateChild(const Ref<SceneNode>& parent, std::string name, const Type& transformType)
{
    if (!parent) throw ArgumentNullException("the parent node is none", "parent");
    Ref<SceneNode> node = CreateDetached(std::move(name), transformType);
    node->AttachTo(parent.Get(), nullptr);
    Lifecycle::RefreshActivation(*node);
    return node;
}

Ref<SceneNode> SceneNode::Find(std::string_view name)
{
    Ref<SceneNode> found;
    SceneManager::VisitActiveNodes([&](const SceneNode& node) {
        if (node.Name() != name) return false;
        found = Ref<SceneNode>(const_cast<SceneNode*>(&node));
        return true;
    });
    return found;
}

Ref<Transform> SceneNode::GetTransform() const { return Ref<Transform>(transform_); }

Scene* SceneNode::GetScene() const
{
    // Only a root carries scene_, so a child's answer is found by climbing to the top.
    const SceneNode* root = this;
    while (root->parent_) root = root->parent_;
    return root->scene_;
}

void SceneNode::SetActive(bool active)
{
    // Compares the node's own flag, not its state in the hierarchy: SetActive(false) under an
    // inactive parent is still recorded, and the node stays off when the parent is activated.
    if (activeSelf_ == active) return;
    activeSelf_ = active;
    Lifecycle::RefreshActivation(*this);
}

Ref<Component> SceneNode::AddComponent(const Type& type)
{
    if (!IsAlive()) {
        Log::Error(fmt::format("AddComponent({}) on a destroyed node", type.FullName()));
        return {};
    }
    if (!type.IsComponent() || !type.CanCreate()) {
        Log::Error(fmt::format("AddComponent: {} is not a creatable component type", type.FullName()));
        return {};
    }
    if (type.IsA(TypeOf<Transform>())) {
        Log::Error(fmt::format("AddComponent({}): \"{}\" already has its Transform", type.FullName(), Name()));
        return {};
    }
    Ref<Component> component = RefCast<Component>(TypeAccess::Construct(type));
    // Set before ComponentAdded, so that lookups made from OnCreate already reach this node.
    component->node_ = this;
    components_.push_back(component);
    Lifecycle::ComponentAdded(*component);
    return component;
}

Ref<Component> SceneNode::GetComponent(const Type& type) const
{
    for (const Ref<Component>& component : components_) {
        if (type.IsInstance(*component)) return component;
    }
    return {};
}

int32_t SceneNode::SendMessage(std::string_view name, const MessageArgument& argument)
{
    // A handler may destroy this node, and the loop still reads it afterwards.
    Ref<SceneNode> keep(this);
    int32_t handled = 0;
    // A snapshot: handlers may add or destroy components, or send messages.
    // Every entry is a Component already, so it is a plain copy.
    ScratchVector<Ref<Component>> components;
    components->assign(components_.begin(), components_.end());
    for (const Ref<Component>& component : *components) {
        // Skips snapshot entries that an earlier handler detached from this node.
        if (component->node_ != this) continue;
        const MessageHandler* handler = FindMessageHandler(component->GetType(), name);
        if (!handler) continue;
        if (!handler->Accepts(argument)) {
            Log::Error(fmt::format("message {} of {} on \"{}\" was not delivered: the argument does not fit its "
                                   "parameter",
                                   name, component->GetType().FullName(), Name()));
            continue;
        }
        // Counted before the call, so the result is the number of handlers called, however they
        // end. With three components, one lacking the handler and one refusing the argument, it is
        // 1.
        ++handled;
        Detail::InvokeGuarded([&] { handler->invoke(*component, argument); });
    }
    return handled;
}

std::vector<Ref<SceneNode>>* SceneNode::Siblings()
{
    if (parent_) return &parent_->children_;
    if (scene_) return &scene_->roots_;
    return nullptr;
}

void SceneNode::DetachFromHierarchy()
{
    // Erasing may drop the last reference: keep the node until we return.
    Ref<SceneNode> keep(this);
    // Siblings reads parent_ and scene_, so the list must be found before they are cleared.
    if (std::vector<Ref<SceneNode>>* siblings = Siblings()) {
        auto it = std::find_if(siblings->begin(), siblings->end(),
                               [this](const Ref<SceneNode>& node) { return node.Get() == this; });
        if (it != siblings->end()) siblings->erase(it);
    }
    parent_ = nullptr;
    scene_ = nullptr;
}

// Nothing is removed from a previous list, so an attached node must go through DetachFromHierarchy
// first or it would sit in two. The scene is ignored when a parent is given and must not be null
// otherwise.
void SceneNode::AttachTo(SceneNode* parent, Scene* scene)
{
    if (parent) {
        parent_ = parent;
        parent->children_.emplace_back(this);
    } else {
        scene_ = scene;
        scene->roots_.emplace_back(this);
    }
}

}  // namespace Engine
