/*
 * Adapts the uniform event call to each handler interface and holds the replaceable click
 * dispatch. Pointer events pass through AsPointerEvent, which narrows the data before the
 * handler's method is called. The dispatch slot always holds a callable function, starting with
 * the default and returning to it when none is set.
 */
#include "platform/ui/execute_events.h"

#include "platform/core/exceptions.h"
#include "platform/engine/test_reset.h"

namespace Engine::UI {

namespace {

// Built on first use, so it is ready even for a caller that runs during static initialization.
ExecuteEvents::PointerClickFunction& ClickDispatch()
{
    static auto* dispatch = new ExecuteEvents::PointerClickFunction(&ExecuteEvents::DefaultPointerClickHandler);
    return *dispatch;  // never destroyed
}

[[maybe_unused]] const bool kResetRegistered =
    (RegisterTestReset("ui.pointer_click_dispatch", [] { ExecuteEvents::pointerClickHandler(nullptr); }), true);

PointerEventData& AsPointerEvent(BaseEventData& eventData)
{
    // The pointer form of the cast gives null on a mismatch, which lets the ArgumentException
    // below take the place of std::bad_cast.
    auto* pointer = dynamic_cast<PointerEventData*>(&eventData);
    if (!pointer) throw ArgumentException("Invalid type: event data is not PointerEventData", "eventData");
    return *pointer;
}

}  // namespace

void ExecuteEvents::PointerEnter(IPointerEnterHandler& handler, BaseEventData& eventData)
{
    handler.OnPointerEnter(AsPointerEvent(eventData));
}

void ExecuteEvents::PointerExit(IPointerExitHandler& handler, BaseEventData& eventData)
{
    handler.OnPointerExit(AsPointerEvent(eventData));
}

void ExecuteEvents::PointerDown(IPointerDownHandler& handler, BaseEventData& eventData)
{
    handler.OnPointerDown(AsPointerEvent(eventData));
}

void ExecuteEvents::PointerUp(IPointerUpHandler& handler, BaseEventData& eventData)
{
    handler.OnPointerUp(AsPointerEvent(eventData));
}

void ExecuteEvents::BeginDrag(IBeginDragHandler& handler, BaseEventData& eventData)
{
    handler.OnBeginDrag(AsPointerEvent(eventData));
}

void ExecuteEvents::Drag(IDragHandler& handler, BaseEventData& eventData)
{
    handler.OnDrag(AsPointerEvent(eventData));
}

void ExecuteEvents::EndDrag(IEndDragHandler& handler, BaseEventData& eventData)
{
    handler.OnEndDrag(AsPointerEvent(eventData));
}

void ExecuteEvents::Scroll(IScrollHandler& handler, BaseEventData& eventData)
{
    handler.OnScroll(AsPointerEvent(eventData));
}

// Selection passes the data on unnarrowed: SetSelectedNode without event data sends a plain
// BaseEventData, which AsPointerEvent would reject.
void ExecuteEvents::Select(ISelectHandler& handler, BaseEventData& eventData) { handler.OnSelect(eventData); }

void ExecuteEvents::Deselect(IDeselectHandler& handler, BaseEventData& eventData) { handler.OnDeselect(eventData); }

// Calls the handler directly, not through the dispatch slot, so an installed function can call it
// without recursing into itself.
void ExecuteEvents::DefaultPointerClickHandler(IPointerClickHandler& handler, BaseEventData& eventData)
{
    handler.OnPointerClick(AsPointerEvent(eventData));
}

// Refers to the live slot. ExecutePointerClick passes it on by value, so replacing the function
// during a click affects the next click only.
const ExecuteEvents::PointerClickFunction& ExecuteEvents::pointerClickHandler() { return ClickDispatch(); }

void ExecuteEvents::pointerClickHandler(PointerClickFunction function)
{
    ClickDispatch() = function ? std::move(function) : PointerClickFunction(&DefaultPointerClickHandler);
}

}  // namespace Engine::UI
