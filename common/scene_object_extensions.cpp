/*
 * Helpers that walk the transform tree, either to find a node by name or to merge rectangle
 * corners into one box, plus an object lookup through a cached function pointer. Both walks are
 * recursive and start from a node the caller must supply, as it is dereferenced unchecked.
 */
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
    // Each child's subtree is searched completely before the next child's, so this is not
    // breadth-first: a match at A/C/X is returned before a shallower one at B/X when A precedes B.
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

Engine::Bounds SceneObjectExtensions::CalcBounds(const Engine::Ref<Engine::UI::RectTransform>& root,
                                                 std::array<Engine::Vector3, 4>* corners)
{
    std::array<Engine::Vector3, 4> scratch;
    // One array serves the whole recursion. Each level folds its corners into min and max before
    // descending, so children may overwrite it; afterwards a caller's array holds the corners of
    // the last rectangle visited.
    if (corners == nullptr) corners = &scratch;
    *corners = root->GetWorldCorners();
    // Seeded from a real corner, because starting at zero would stretch the box to the world
    // origin.
    Engine::Vector3 min = (*corners)[0];
    Engine::Vector3 max = (*corners)[0];
    for (const Engine::Vector3& corner : *corners) {
        min = Engine::Vector3::Min(min, corner);
        max = Engine::Vector3::Max(max, corner);
    }
    const int32_t count = root->ChildCount();
    for (int32_t i = 0; i < count; ++i) {
        Engine::Ref<Engine::UI::RectTransform> child = Engine::RefCast<Engine::UI::RectTransform>(root->GetChild(i));
        // A child that is not a rectangle is skipped together with everything below it.
        if (!child || !child->Node()->ActiveSelf()) continue;
        const Engine::Bounds childBounds = CalcBounds(child, corners);
        min = Engine::Vector3::Min(min, childBounds.min());
        max = Engine::Vector3::Max(max, childBounds.max());
    }
    Engine::Bounds bounds;
    bounds.SetMinMax(min, max);
    return bounds;
}

Engine::Vector3 SceneObjectExtensions::CalcSize(const Engine::Ref<Engine::UI::RectTransform>& root)
{
    return CalcBounds(root).size();
}

void SceneObjectExtensions::ResetForTests() { _FindSceneNodeFromInstanceID = nullptr; }

}  // namespace Common
