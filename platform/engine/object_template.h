#pragma once
// Object templates: named C++ builder functions that stand in for stored
// prefabricated node trees. A builder receives the copy's root node and
// creates children, adds components and wires their fields; Instantiate then
// places the copy and activates it, so OnCreate (and OnEnable) of every built
// component runs inside Instantiate, parents first, after all fields are
// wired. While the builder runs, the copy belongs to no scene and counts as
// inactive: no callback runs and finds do not see it.
//
//   ObjectTemplate login = ObjectTemplates::Register("login_scene", [](SceneNode& root) {
//       Ref<SceneNode> view = SceneNode::CreateChild(Ref<SceneNode>(&root), "login_view");
//       view->AddComponent<LoginView>()->title = "...";
//   });
//   Ref<SceneNode> copy = Instantiate(login);
//
// Components hold ObjectTemplate values as their template fields. Register
// templates at start-up (the app's set-up, a test's SetUp), not from static
// initialisers: the test reset empties the registry.
//
// Threading: main thread only.

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "platform/engine/scene_node.h"
#include "platform/engine/transform.h"

namespace Engine {

using TemplateBuilder = std::function<void(SceneNode& root)>;

// A handle to a registered template; the default value is none.
class ObjectTemplate {
public:
    ObjectTemplate() = default;

    explicit operator bool() const { return entry_ != nullptr; }
    // The template's name, or "" for none.
    const std::string& Name() const;

    struct Entry;  // opaque: the registered name, builder and root type

private:
    friend class ObjectTemplates;
    explicit ObjectTemplate(std::shared_ptr<const Entry> entry) : entry_(std::move(entry)) {}
    std::shared_ptr<const Entry> entry_;
};

class ObjectTemplates {
public:
    // Registers (or replaces) a template. The copy's root is named `name`
    // (the builder may rename it) and gets a Transform of `rootTransformType`.
    static ObjectTemplate Register(std::string name, TemplateBuilder builder);
    static ObjectTemplate Register(std::string name, TemplateBuilder builder, const Type& rootTransformType);
    // The registered template of that name, or none.
    static ObjectTemplate Find(std::string_view name);
    // Test-only: forgets every template (handles already taken keep working).
    static void ResetForTests();

    // Builds a copy and attaches it under `parent`, or at the top level of
    // the active scene when parent is none, keeping the placement the builder
    // gave the root. Throws std::invalid_argument for a none template; an
    // exception from the builder discards the partial copy and propagates.
    static Ref<SceneNode> Instantiate(const ObjectTemplate& objectTemplate, const Ref<Transform>& parent);
};

// A copy at the top level of the active scene.
inline Ref<SceneNode> Instantiate(const ObjectTemplate& objectTemplate)
{
    return ObjectTemplates::Instantiate(objectTemplate, {});
}

// A copy as the last child of `parent`, placed by its local position,
// rotation and scale (the world placement is not kept).
inline Ref<SceneNode> Instantiate(const ObjectTemplate& objectTemplate, const Ref<Transform>& parent)
{
    return ObjectTemplates::Instantiate(objectTemplate, parent);
}

}  // namespace Engine
