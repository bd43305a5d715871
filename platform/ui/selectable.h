#pragma once
// Selectable: the base of interactive UI controls. It follows the pointer
// (enter, exit, down, up with the left button) and the event system's
// selection, and shows its state through DoStateTransition.
//
// State, evaluated in this order:
//   Disabled     not interactable (its own flag, or an active and enabled
//                CanvasGroup at or above it with interactable off; groups
//                above one with ignoreParentGroups are not consulted);
//   Pressed      the left button went down on it and is still held, and the
//                pointer is over it;
//   Selected     it is the event system's selected node (a left press on an
//                interactable control selects it);
//   Highlighted  the pointer is over it;
//   Normal       otherwise.
// DoStateTransition(state, instant) is called whenever the evaluated state
// differs from the last one shown, and always, instantly, when the control
// is enabled (its current state) and disabled (Normal; pointer and
// selection flags are dropped). A changed `interactable` or `transition`
// is evaluated at once, even before the control was created. The group
// rule is read at each evaluation (no notification when a group changes).
//
// Transitions: headless, no transition draws anything; the base records
// the state and subclasses show it (the pressed-scale button scales). The
// transition kind is kept for its readers. Subclasses overriding the
// lifecycle steps call the Selectable step they replace.
//
// Threading: main thread only.

#include <cstdint>

#include "platform/engine/component.h"
#include "platform/engine/type.h"
#include "platform/ui/event_data.h"
#include "platform/ui/event_interfaces.h"

namespace Engine::UI {

class Selectable : public Component,
                   public IPointerDownHandler,
                   public IPointerUpHandler,
                   public IPointerEnterHandler,
                   public IPointerExitHandler,
                   public ISelectHandler,
                   public IDeselectHandler {
    ENGINE_TYPE(Selectable, "Engine.UI.Selectable", Component)

public:
    enum class Transition : int32_t { None = 0, ColorTint = 1, SpriteSwap = 2, Animation = 3 };
    enum class SelectionState : int32_t { Normal = 0, Highlighted = 1, Pressed = 2, Selected = 3, Disabled = 4 };

    Selectable() = default;

    // ColorTint by default.
    Transition transition() const { return transition_; }
    void transition(Transition transition);
    // True by default. Turning it off also gives up the selection.
    bool interactable() const { return interactable_; }
    void interactable(bool interactable);

    // Active and enabled.
    bool IsActive() const { return IsActiveAndEnabled(); }
    // Its own flag and the canvas groups above (see the header comment).
    virtual bool IsInteractable() const;
    // Makes it the current event system's selected node.
    void Select();

    void OnPointerDown(PointerEventData& eventData) override;
    void OnPointerUp(PointerEventData& eventData) override;
    void OnPointerEnter(PointerEventData& eventData) override;
    void OnPointerExit(PointerEventData& eventData) override;
    void OnSelect(BaseEventData& eventData) override;
    void OnDeselect(BaseEventData& eventData) override;

protected:
    SelectionState currentSelectionState() const;

    // Shows a state; the base shows nothing.
    virtual void DoStateTransition(SelectionState state, bool instant);

    void OnEnable() override;
    void OnDisable() override;

private:
    void EvaluateAndTransitionToSelectionState();
    void Show(SelectionState state, bool instant);

    Transition transition_ = Transition::ColorTint;
    bool interactable_ = true;
    bool isPointerInside_ = false;
    bool isPointerDown_ = false;
    bool hasSelection_ = false;
    SelectionState shownState_ = SelectionState::Normal;
};

}  // namespace Engine::UI
