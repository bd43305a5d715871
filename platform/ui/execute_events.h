#pragma once
// ExecuteEvents: sends one event to the handlers of a node, or of the
// nearest node up the hierarchy that has one.
//
// A handler is a component of the node that implements the event's
// interface and is active and enabled; a node's handlers get the event in
// component order. Each handler call is an exception boundary: what it
// throws is logged at error level and the remaining handlers (and the
// event processing around them) go on.
//
// Event functions adapt the uniform call (handler, eventData) to the
// handler's method; pointer events need PointerEventData (other data
// throws ArgumentException inside the boundary).
//
// Pointer clicks pass through a process-wide dispatch function,
// pointerClickHandler(), which callers read at the moment they execute a
// click. DefaultPointerClickHandler delivers the click to the handler; the
// common services' global click hook installs its own in its place and
// calls the default from it. Setting none restores the default. A test
// reset restores the default.
//
// Threading: main thread only.

#include <vector>

#include "platform/core/delegate.h"
#include "platform/core/log.h"
#include "platform/engine/ref.h"
#include "platform/engine/scene_node.h"
#include "platform/engine/scratch_vector.h"
#include "platform/ui/event_data.h"
#include "platform/ui/event_interfaces.h"

namespace Engine::UI {

class ExecuteEvents {
public:
    using PointerClickFunction = Delegate<void(IPointerClickHandler& handler, BaseEventData& eventData)>;

    // Event functions.
    static void PointerEnter(IPointerEnterHandler& handler, BaseEventData& eventData);
    static void PointerExit(IPointerExitHandler& handler, BaseEventData& eventData);
    static void PointerDown(IPointerDownHandler& handler, BaseEventData& eventData);
    static void PointerUp(IPointerUpHandler& handler, BaseEventData& eventData);
    static void BeginDrag(IBeginDragHandler& handler, BaseEventData& eventData);
    static void Drag(IDragHandler& handler, BaseEventData& eventData);
    static void EndDrag(IEndDragHandler& handler, BaseEventData& eventData);
    static void Scroll(IScrollHandler& handler, BaseEventData& eventData);
    static void Select(ISelectHandler& handler, BaseEventData& eventData);
    static void Deselect(IDeselectHandler& handler, BaseEventData& eventData);
    // Calls handler.OnPointerClick.
    static void DefaultPointerClickHandler(IPointerClickHandler& handler, BaseEventData& eventData);

    // The dispatch function every executed click goes through.
    static const PointerClickFunction& pointerClickHandler();
    static void pointerClickHandler(PointerClickFunction function);

    // Sends the event to every handler on target; returns whether it had one.
    template <class Handler>
    static bool Execute(const Ref<SceneNode>& target, BaseEventData& eventData,
                        void (*function)(Handler&, BaseEventData&))
    {
        return ExecuteOn<Handler>(target, eventData, function);
    }
    template <class Handler>
    static bool Execute(const Ref<SceneNode>& target, BaseEventData& eventData,
                        Delegate<void(Handler&, BaseEventData&)> function)
    {
        return ExecuteOn<Handler>(target, eventData, function);
    }
    // A click on target through pointerClickHandler().
    static bool ExecutePointerClick(const Ref<SceneNode>& target, BaseEventData& eventData)
    {
        return Execute<IPointerClickHandler>(target, eventData, pointerClickHandler());
    }

    // Sends the event to the first node from root upward that has a handler;
    // returns that node, none when no node has one.
    template <class Handler>
    static Ref<SceneNode> ExecuteHierarchy(const Ref<SceneNode>& root, BaseEventData& eventData,
                                           void (*function)(Handler&, BaseEventData&))
    {
        Ref<SceneNode> handlerNode = GetEventHandler<Handler>(root);
        if (handlerNode) Execute<Handler>(handlerNode, eventData, function);
        return handlerNode;
    }

    // Whether node has an active and enabled component implementing Handler.
    template <class Handler>
    static bool CanHandleEvent(const Ref<SceneNode>& node)
    {
        if (!node) return false;
        ScratchVector<Ref<Component>> components;
        node->GetComponents(*components);
        for (const Ref<Component>& component : *components) {
            if (IsHandler<Handler>(component)) return true;
        }
        return false;
    }

    // The nearest node at or above root that can handle the event; none
    // when there is none.
    template <class Handler>
    static Ref<SceneNode> GetEventHandler(const Ref<SceneNode>& root)
    {
        for (Ref<Transform> transform = root ? root->GetTransform() : Ref<Transform>(); transform;
             transform = transform->Parent()) {
            Ref<SceneNode> node = transform->Node();
            if (CanHandleEvent<Handler>(node)) return node;
        }
        return {};
    }

private:
    template <class Handler>
    static bool IsHandler(const Ref<Component>& component)
    {
        return component && component->IsActiveAndEnabled() && dynamic_cast<Handler*>(component.Get()) != nullptr;
    }

    template <class Handler, class Function>
    static bool ExecuteOn(const Ref<SceneNode>& target, BaseEventData& eventData, const Function& function)
    {
        if (!target) return false;
        // A snapshot, re-checked before each call: handlers may add, disable
        // or destroy components of the node.
        ScratchVector<Ref<Component>> components;
        target->GetComponents(*components);
        bool handled = false;
        for (const Ref<Component>& component : *components) {
            if (!IsHandler<Handler>(component)) continue;
            handled = true;
            try {
                function(*dynamic_cast<Handler*>(component.Get()), eventData);
            } catch (...) {
                Log::CurrentException();
            }
        }
        return handled;
    }
};

}  // namespace Engine::UI
