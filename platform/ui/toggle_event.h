#pragma once
// ToggleEvent: the event an on/off control raises when its state changes,
// carrying the new state. A ControlEvent<bool> (data-defined listeners
// first, then code-added ones; see control_event.h).
// Threading: main thread only.

#include "platform/ui/control_event.h"

namespace Engine::UI {

class ToggleEvent : public ControlEvent<bool> {};

}  // namespace Engine::UI
