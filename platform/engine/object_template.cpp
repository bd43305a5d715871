/*
 * Keeps a map of named builders and turns one into a node tree on request. Instantiate creates a
 * detached root, lets the builder fill it, attaches it to a parent or the active scene, and only
 * then refreshes activation. Handles share ownership of their entry with the map, so a handle
 * outlasts replacement or removal of its name.
 */
#include "platform/engine/object_template.h"

#include <map>

#include "platform/core/exceptions.h"
#include "platform/engine/lifecycle.h"
#include "platform/engine/scene.h"

namespace Engine {

struct ObjectTemplate::Entry {
    std::string name;
    TemplateBuilder builder;
    const Type* rootTransformType;
};

namespace {

using TemplateMap = std::map<std::string, std::shared_ptr<const ObjectTemplate::Entry>, std::less<>>;

// The transparent comparator std::less<> lets Find search by string_view without building a
// string.
TemplateMap& Templates()
{
    static TemplateMap* templates = new TemplateMap();  // never destroyed
    return *templates;
}

}  // namespace

const std::string& ObjectTemplate::Name() const
{
    static const std::string none;
    return entry_ ? entry_->name : none;
}

ObjectTemplate ObjectTemplates::Register(std::string name, TemplateBuilder builder)
{
    return Register(std::move(name), std::move(builder), TypeOf<Transform>());
}

ObjectTemplate ObjectTemplates::Register(std::string name, TemplateBuilder builder, const Type& rootTransformType)
{
    auto entry = std::make_shared<const ObjectTemplate::Entry>(
        ObjectTemplate::Entry{name, std::move(builder), &rootTransformType});
    Templates().insert_or_assign(std::move(name), entry);
    return ObjectTemplate(std::move(entry));
}

ObjectTemplate ObjectTemplates::Find(std::string_view name)
{
    auto it = Templates().find(name);
    return it == Templates().end() ? ObjectTemplate() : ObjectTemplate(it->second);
}

void ObjectTemplates::ResetForTests() { Templates().clear(); }

Ref<SceneNode> ObjectTemplates::Instantiate(const ObjectTemplate& objectTemplate, const Ref<Transform>& parent)
{
    if (!objectTemplate) throw ArgumentNullException("the object template is none", "objectTemplate");
    const ObjectTemplate::Entry& entry = *objectTemplate.entry_;
    Ref<SceneNode> root = SceneNode::CreateDetached(entry.name, *entry.rootTransformType);
    try {
        if (entry.builder) entry.builder(*root);
    } catch (...) {
        // Nothing in the copy was ever active, so no callback is owed.
        Lifecycle::DiscardWithoutCallbacks(*root);
        throw;
    }
    // A destroyed parent tests as none too, so the copy then goes to the top level of the active
    // scene.
    SceneNode* parentNode = parent ? parent->Node().Get() : nullptr;
    root->DetachFromHierarchy();  // in case the builder placed the root itself
    root->AttachTo(parentNode, parentNode ? nullptr : &SceneManager::ActiveScene());
    // Must come last: callbacks started here see the finished tree in its final place.
    Lifecycle::RefreshActivation(*root);
    return root;
}

}  // namespace Engine
