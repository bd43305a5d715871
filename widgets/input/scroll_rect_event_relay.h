#pragma once
// Common::ScrollRectEventRelay hands scroll and drag events on to the
// nearest handlers above its node, so that a list scrolls even when the
// drag starts on an element that takes pointer events itself (a button in
// a scroll list): the relay makes the element the drag and scroll target,
// and passes each event on unchanged.
//
// Before its first frame it searches from its node's parent upward (active
// nodes only) for the nearest component answering each of scroll, begin
// drag, drag and end drag, and keeps each as a weak handle: a handler
// destroyed later reads as none, and its events are dropped, as they are
// when none was found. The search is not repeated.
//
// Threading: main thread only, inside the event system's dispatch.

#include "platform/engine/component.h"
#include "platform/engine/ref.h"
#include "platform/engine/type.h"
#include "platform/ui/event_data.h"
#include "platform/ui/event_interfaces.h"

namespace Common {

class ScrollRectEventRelay : public Engine::Component,
                             public Engine::UI::IScrollHandler,
                             public Engine::UI::IBeginDragHandler,
                             public Engine::UI::IDragHandler,
                             public Engine::UI::IEndDragHandler {
    ENGINE_TYPE(ScrollRectEventRelay, "Common.ScrollRectEventRelay", Engine::Component)

public:
    ScrollRectEventRelay() = default;

    void OnScroll(Engine::UI::PointerEventData& eventData) override;
    void OnBeginDrag(Engine::UI::PointerEventData& eventData) override;
    void OnDrag(Engine::UI::PointerEventData& eventData) override;
    void OnEndDrag(Engine::UI::PointerEventData& eventData) override;

protected:
    void OnStart() override;

private:
    Engine::WeakRef<Engine::UI::IScrollHandler> _parentScrollHandler;
    Engine::WeakRef<Engine::UI::IBeginDragHandler> _parentBeginDragHandler;
    Engine::WeakRef<Engine::UI::IDragHandler> _parentDragHandler;
    Engine::WeakRef<Engine::UI::IEndDragHandler> _parentEndDragHandler;
};

}  // namespace Common
