#pragma once
// The handler interfaces of the UI event system. A component answers an
// event by implementing its interface; the event system finds handlers with
// ExecuteEvents (execute_events.h), only on components that are active and
// enabled.
//
// Who gets what (see pointer_input_module.h for the order within a frame):
//   enter / exit      every node the pointer comes over or leaves, from the
//                     node under it up to (not including) the deepest node
//                     that stays hovered;
//   down              the nearest handler at or above the node under the
//                     pointer (bubbling);
//   up                the node that took the down;
//   click             the nearest click handler at or above the pressed node,
//                     when the pointer is released over that same handler;
//   begin-drag, drag, end-drag  the nearest drag handler above the pressed
//                     node, once the pointer moved past the drag threshold;
//   scroll            the nearest scroll handler at or above the node under
//                     the pointer;
//   select / deselect the node that becomes / stops being the event
//                     system's selected node.
//
// Threading: main thread only; handlers run inside the event system's
// per-frame step, each call an exception boundary.

namespace Engine::UI {

class BaseEventData;
class PointerEventData;

class IPointerEnterHandler {
public:
    virtual ~IPointerEnterHandler() = default;
    virtual void OnPointerEnter(PointerEventData& eventData) = 0;
};

class IPointerExitHandler {
public:
    virtual ~IPointerExitHandler() = default;
    virtual void OnPointerExit(PointerEventData& eventData) = 0;
};

class IPointerDownHandler {
public:
    virtual ~IPointerDownHandler() = default;
    virtual void OnPointerDown(PointerEventData& eventData) = 0;
};

class IPointerUpHandler {
public:
    virtual ~IPointerUpHandler() = default;
    virtual void OnPointerUp(PointerEventData& eventData) = 0;
};

class IPointerClickHandler {
public:
    virtual ~IPointerClickHandler() = default;
    virtual void OnPointerClick(PointerEventData& eventData) = 0;
};

class IBeginDragHandler {
public:
    virtual ~IBeginDragHandler() = default;
    virtual void OnBeginDrag(PointerEventData& eventData) = 0;
};

class IDragHandler {
public:
    virtual ~IDragHandler() = default;
    virtual void OnDrag(PointerEventData& eventData) = 0;
};

class IEndDragHandler {
public:
    virtual ~IEndDragHandler() = default;
    virtual void OnEndDrag(PointerEventData& eventData) = 0;
};

class IScrollHandler {
public:
    virtual ~IScrollHandler() = default;
    virtual void OnScroll(PointerEventData& eventData) = 0;
};

class ISelectHandler {
public:
    virtual ~ISelectHandler() = default;
    virtual void OnSelect(BaseEventData& eventData) = 0;
};

class IDeselectHandler {
public:
    virtual ~IDeselectHandler() = default;
    virtual void OnDeselect(BaseEventData& eventData) = 0;
};

}  // namespace Engine::UI
