#pragma once
// SceneObjectExtensions: small operations on scene objects used by the
// launcher's views and the game code: get-or-add of a component, child
// search by name, object lookup by instance id, and the bounds and size of
// a rectangle tree.
// Threading: main thread only.

#include <array>
#include <cstdint>
#include <string_view>

#include "platform/engine/object.h"
#include "platform/engine/scene_node.h"
#include "platform/engine/transform.h"
#include "platform/math/bounds.h"
#include "platform/ui/rect_transform.h"

namespace Common {

class SceneObjectExtensions {
public:
    SceneObjectExtensions() = delete;

    using FindSceneNodeFromInstanceIDDelegate = Engine::Ref<Engine::Object> (*)(int32_t instanceId);

    // The T on the component's node; when there is none (or it is
    // destroyed), a T newly added to that node.
    template <class T>
    static Engine::Ref<T> GetOrAddComponent(const Engine::Ref<Engine::Component>& component)
    {
        return GetOrAddComponent<T>(component->Node());
    }

    template <class T>
    static Engine::Ref<T> GetOrAddComponent(const Engine::Ref<Engine::SceneNode>& node)
    {
        Engine::Ref<T> existing = node->GetComponent<T>();
        return existing ? existing : node->AddComponent<T>();
    }

    // The first descendant named exactly `name`: direct children first, in
    // child order; only then the same search below each child in turn. The
    // node's own name is never compared.
    static Engine::Ref<Engine::SceneNode> FindChildByName(const Engine::Ref<Engine::SceneNode>& node,
                                                          std::string_view name);

    // The engine object of any kind with that id, or none.
    static Engine::Ref<Engine::Object> FindSceneNodeFromInstanceID(int32_t instanceID);

    // The world-space box around `root`'s four corners and those of every
    // descendant rectangle reached through children whose own active flag is
    // on (an inactive child hides its whole subtree; `root`'s own flag is not
    // consulted). `corners` is scratch for the recursion; null makes one.
    static Engine::Bounds CalcBounds(const Engine::Ref<Engine::UI::RectTransform>& root,
                                     std::array<Engine::Vector3, 4>* corners = nullptr);
    // Twice the extents of CalcBounds(root).
    static Engine::Vector3 CalcSize(const Engine::Ref<Engine::UI::RectTransform>& root);

    // Test-only: forgets the cached lookup.
    static void ResetForTests();

private:
    static FindSceneNodeFromInstanceIDDelegate _FindSceneNodeFromInstanceID;
};

}  // namespace Common
