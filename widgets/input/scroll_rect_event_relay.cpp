/*
 * Looks up four handlers once at start, then forwards each kind of pointer event to its own
 * handler with the same event object. The searches are independent, so scroll and drag events may
 * go to different ancestors.
 */
#include "widgets/input/scroll_rect_event_relay.h"

#include "platform/engine/scene_node.h"
#include "platform/engine/transform.h"

using namespace Engine;
using namespace Engine::UI;

namespace Common {

namespace {

// The nearest T at or above the node's parent, on active nodes.
template <class T>
WeakRef<T> NearestAboveParent(const Ref<Transform>& transform)
{
    // The search starts at the parent because the relay implements these interfaces itself: from
    // its own node it would find itself, and forwarding would recurse without end.
    Ref<Transform> parent = transform ? transform->Parent() : Ref<Transform>();
    if (!parent) return {};
    return WeakRef<T>(parent->GetComponentInParent<T>());
}

}  // namespace

void ScrollRectEventRelay::OnStart()
{
    const Ref<Transform> transform = GetTransform();
    _parentScrollHandler = NearestAboveParent<IScrollHandler>(transform);
    _parentBeginDragHandler = NearestAboveParent<IBeginDragHandler>(transform);
    _parentDragHandler = NearestAboveParent<IDragHandler>(transform);
    _parentEndDragHandler = NearestAboveParent<IEndDragHandler>(transform);
}

void ScrollRectEventRelay::OnScroll(PointerEventData& eventData)
{
    // The handle is locked for each event, since the handler may have been destroyed after the
    // search.
    if (Ref<IScrollHandler> handler = _parentScrollHandler.Lock()) handler->OnScroll(eventData);
}

void ScrollRectEventRelay::OnBeginDrag(PointerEventData& eventData)
{
    if (Ref<IBeginDragHandler> handler = _parentBeginDragHandler.Lock()) handler->OnBeginDrag(eventData);
}

void ScrollRectEventRelay::OnDrag(PointerEventData& eventData)
{
    if (Ref<IDragHandler> handler = _parentDragHandler.Lock()) handler->OnDrag(eventData);
}

void ScrollRectEventRelay::OnEndDrag(PointerEventData& eventData)
{
    if (Ref<IEndDragHandler> handler = _parentEndDragHandler.Lock()) handler->OnEndDrag(eventData);
}

}  // namespace Common
