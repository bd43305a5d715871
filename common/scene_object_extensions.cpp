#include "common/scene_object_extensions.h"

#include "platform/engine/test_reset.h"

namespace Common {

SceneObjectExtensions::FindSceneNodeFromInstanceIDDelegate SceneObjectExtensions::_FindSceneNodeFromInstanceID =
    nullptr;

namespace {
[[maybe_unused]] const bool resetRegistered =
    (Engine::RegisterTestReset("Common.SceneObjectExtensions", &SceneObjectExtensions::ResetForTests), true);
}

Engine::Ref<Engine::SceneNode> SceneObjectExtensions::FindChildByName(const Engine::Ref<Engine::SceneNode>& node,
                                                                      std::string_view name)
{
    Engine::Ref<Engine::Transform> transform = node->GetTransform();
    const int32_t count = transform->ChildCount();
    for (int32_t i = 0; i < count; ++i) {
        Engine::Ref<Engine::SceneNode> child = transform->GetChild(i)->Node();
        if (child->Name() == name) return child;
    }
    for (int32_t i = 0; i < count; ++i) {
        if (Engine::Ref<Engine::SceneNode> found = FindChildByName(transform->GetChild(i)->Node(), name)) {
            return found;
        }
    }
    return {};
}

Engine::Ref<Engine::Object> SceneObjectExtensions::FindSceneNodeFromInstanceID(int32_t instanceID)
{
    // The engine's own lookup, bound once and reused.
    if (_FindSceneNodeFromInstanceID == nullptr) _FindSceneNodeFromInstanceID = &Engine::FindObjectFromInstanceID;
    return _FindSceneNodeFromInstanceID(instanceID);
}

void SceneObjectExtensions::ResetForTests() { _FindSceneNodeFromInstanceID = nullptr; }

}  // namespace Common
