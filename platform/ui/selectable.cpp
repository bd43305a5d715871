/*
 * Turns pointer events, selection events and setting changes into one visible state. The event
 * handlers update a flag and then re-evaluate, and Show runs only if the computed state differs
 * from shownState_; enabling and disabling call Show directly. Selecting goes through the
 * EventSystem, and hasSelection_ follows from OnSelect and OnDeselect, so Select itself changes no
 * flag here.
 */
#include "platform/ui/selectable.h"

#include "platform/engine/scratch_vector.h"
#include "platform/engine/transform.h"
#include "platform/ui/canvas_group.h"
#include "platform/ui/event_system.h"

namespace Engine::UI {

namespace {

bool GroupsAllowInteraction(const Component& component)
{
    ScratchVector<Ref<CanvasGroup>> groups;
    for (Ref<Transform> at = component.GetTransform(); at; at = at->Parent()) {
        bool ignoreParents = false;
        at->GetComponents(*groups);
        for (const Ref<CanvasGroup>& group : *groups) {
            // An inactive or disabled group neither blocks interaction nor ends the walk.
            if (!group || !group->IsActiveAndEnabled()) continue;
            if (!group->interactable()) return false;
            // Only noted for now: another group on the same node can still refuse, and the walk
            // stops once the whole node is read.
            if (group->ignoreParentGroups()) ignoreParents = true;
        }
        if (ignoreParents) break;
    }
    return true;
}

}  // namespace

void Selectable::transition(Transition transition)
{
    if (transition_ == transition) return;
    transition_ = transition;
    EvaluateAndTransitionToSelectionState();
}

void Selectable::interactable(bool interactable)
{
    if (interactable_ == interactable) return;
    interactable_ = interactable;
    if (!interactable_) {
        Ref<EventSystem> system = EventSystem::current();
        // interactable_ is already off at this point, so an evaluation triggered by the
        // deselection gives Disabled, not Normal or Highlighted.
        if (system && Node() && system->currentSelectedNode() == Node() && !system->alreadySelecting()) {
            system->SetSelectedNode({});
        }
    }
    EvaluateAndTransitionToSelectionState();
}

bool Selectable::IsInteractable() const { return interactable_ && GroupsAllowInteraction(*this); }

void Selectable::Select()
{
    Ref<EventSystem> system = EventSystem::current();
    if (!system || system->alreadySelecting()) return;
    system->SetSelectedNode(Node());
}

Selectable::SelectionState Selectable::currentSelectionState() const
{
    if (!IsInteractable()) return SelectionState::Disabled;
    // Holding the button and sliding off falls through to Selected or Normal; sliding back gives
    // Pressed again.
    if (isPointerDown_ && isPointerInside_) return SelectionState::Pressed;
    if (hasSelection_) return SelectionState::Selected;
    if (isPointerInside_) return SelectionState::Highlighted;
    return SelectionState::Normal;
}

void Selectable::OnPointerDown(PointerEventData& eventData)
{
    if (eventData.button != PointerEventData::InputButton::Left) return;
    // Set before selecting, so an evaluation made from OnSelect already finds the press.
    isPointerDown_ = true;
    if (IsInteractable() && eventData.eventSystem() && !eventData.eventSystem()->alreadySelecting()) {
        eventData.eventSystem()->SetSelectedNode(Node(), eventData);
    }
    EvaluateAndTransitionToSelectionState();
}

void Selectable::OnPointerUp(PointerEventData& eventData)
{
    if (eventData.button != PointerEventData::InputButton::Left) return;
    isPointerDown_ = false;
    EvaluateAndTransitionToSelectionState();
}

void Selectable::OnPointerEnter(PointerEventData& /*eventData*/)
{
    isPointerInside_ = true;
    EvaluateAndTransitionToSelectionState();
}

void Selectable::OnPointerExit(PointerEventData& /*eventData*/)
{
    isPointerInside_ = false;
    EvaluateAndTransitionToSelectionState();
}

void Selectable::OnSelect(BaseEventData& /*eventData*/)
{
    hasSelection_ = true;
    EvaluateAndTransitionToSelectionState();
}

void Selectable::OnDeselect(BaseEventData& /*eventData*/)
{
    hasSelection_ = false;
    EvaluateAndTransitionToSelectionState();
}

void Selectable::DoStateTransition(SelectionState /*state*/, bool /*instant*/) {}

void Selectable::OnEnable()
{
    Ref<EventSystem> system = EventSystem::current();
    // OnDisable drops this flag but leaves the event system's selection alone, so it is read back
    // here.
    hasSelection_ = system && Node() && system->currentSelectedNode() == Node();
    Show(currentSelectionState(), true);
}

void Selectable::OnDisable()
{
    isPointerInside_ = false;
    isPointerDown_ = false;
    hasSelection_ = false;
    Show(SelectionState::Normal, true);
}

void Selectable::EvaluateAndTransitionToSelectionState()
{
    const SelectionState state = currentSelectionState();
    if (state != shownState_) Show(state, false);
}

void Selectable::Show(SelectionState state, bool instant)
{
    // Stored before the call, so an evaluation made from inside an override compares with the new
    // state and doesn't show it again.
    shownState_ = state;
    DoStateTransition(state, instant);
}

}  // namespace Engine::UI
