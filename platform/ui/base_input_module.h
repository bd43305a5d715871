#pragma once
// BaseInputModule: the part of an event system that reads input and sends
// events. The event system on the same node runs its first active and
// enabled module once per frame (Process); switching modules deactivates
// the old one and activates the new one, and so do disabling the module or
// its event system.
//
// Threading: main thread only.

#include "platform/engine/component.h"
#include "platform/engine/type.h"
#include "platform/ui/input_service.h"

namespace Engine::UI {

class EventSystem;

class BaseInputModule : public Component {
    ENGINE_TYPE(BaseInputModule, "Engine.UI.BaseInputModule", Component)

public:
    // One frame's input: called by the event system while this module is
    // its current one.
    virtual void Process() = 0;
    virtual void ActivateModule() {}
    // Releases whatever the module holds (pressed, dragged, hovered
    // objects, the selection).
    virtual void DeactivateModule() {}

    // The input query service in use.
    InputService& input() const { return InputService::Current(); }
    // The event system on the module's node.
    Ref<EventSystem> eventSystem() const;

protected:
    BaseInputModule() = default;

    // Subclasses that override it call it.
    void OnDisable() override;
};

}  // namespace Engine::UI
