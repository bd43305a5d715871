#pragma once
// UIButton: the clickable control of the launcher's views and the game's
// screens. A Selectable that shows its pressed state by shrinking its node
// to 0.96 of the scale it had when created (no tint, sprite swap or
// animation: its transition is forced to None), and raises onClick on a
// left-button click. There is no submit action.
//
// Scale: on every state change, pressed gives the created scale times
// (0.96, 0.96, 0.96), every other state the created scale itself, at once
// (the instant flag is not consulted). A scale set on the node by other
// code later is overwritten by the next state change. Before the control's
// creation step (no scale captured yet) and in template mode, state changes
// leave the scale alone.
//
// onClick: listeners from the control's data first, then those added by
// code, each in the order added (see platform/ui/control_event.h).
//
// Threading: main thread only.

#include <optional>

#include "platform/engine/type.h"
#include "platform/math/vector3.h"
#include "platform/ui/control_event.h"
#include "platform/ui/event_interfaces.h"
#include "platform/ui/selectable.h"

class UIButton : public Engine::UI::Selectable, public Engine::UI::IPointerClickHandler {
    ENGINE_TYPE(UIButton, "UIButton", Engine::UI::Selectable)

public:
    // The click event, without arguments.
    class ButtonClickedEvent : public Engine::UI::ControlEvent<> {};

    UIButton() = default;

    ButtonClickedEvent& onClick() { return m_OnClick; }

    // Raises onClick when the control is active and interactable.
    void Press();

    // Left button: Press(); right and middle clicks are ignored.
    void OnPointerClick(Engine::UI::PointerEventData& eventData) override;

protected:
    void OnCreate() override;
    void DoStateTransition(SelectionState state, bool instant) override;

private:
    static const Engine::Vector3 _btnScaleOfPress;

    ButtonClickedEvent m_OnClick;
    std::optional<Engine::Vector3> _orgLocalScale;
    // Nothing in the system sets it; while set, state changes keep the scale.
    bool _isTemplateMode = false;
};
