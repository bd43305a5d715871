/*
 * Turns the transform's changed flag into an event. The size notice only raises the flag; the
 * update reads it, calls the listeners and clears it, so a move and a resize between two updates
 * give one call.
 */
#include "widgets/input/rect_transform_change.h"

#include "platform/engine/scene_node.h"

using namespace Engine;
using namespace Engine::UI;

namespace Common {

Ref<RectTransform> RectTransformChange::rectTransform()
{
    // An empty result is not kept as final: the cast is tried again on the next call.
    if (!_rectTransform) _rectTransform = RefCast<RectTransform>(GetTransform());
    return _rectTransform;
}

void RectTransformChange::OnUpdate()
{
    Ref<Transform> transform = GetTransform();
    if (!transform || !transform->HasChanged()) return;
    if (onChange.ListenerCount() > 0) onChange.Invoke(rectTransform());
    // Cleared after the listeners, so one that moves this rect does not cause a second report. It
    // is also cleared with no listeners, so one added later is not told of earlier moves.
    transform->HasChanged(false);
}

void RectTransformChange::OnRectDimensionsChanged()
{
    if (Ref<Transform> transform = GetTransform()) transform->HasChanged(true);
}

Ref<RectTransformChange> RectTransformChangeUtils::TakeOrAdd(const Ref<Transform>& transform)
{
    if (!transform) return {};
    Ref<SceneNode> node = transform->Node();
    if (!node) return {};
    Ref<RectTransformChange> change = node->GetComponent<RectTransformChange>();
    // An existing component is reused, so listeners for one node share one event.
    return change ? change : node->AddComponent<RectTransformChange>();
}

void RectTransformChangeUtils::OnChange(const Ref<Transform>& transform, RectTransformChange::Action action)
{
    if (Ref<RectTransformChange> change = TakeOrAdd(transform)) change->onChange.AddListener(std::move(action));
}

void RectTransformChangeUtils::OffChange(const Ref<Transform>& transform, const RectTransformChange::Action& action)
{
    if (Ref<RectTransformChange> change = TakeOrAdd(transform)) change->onChange.RemoveListener(action);
}

}  // namespace Common
