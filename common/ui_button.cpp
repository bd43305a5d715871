/*
 * Turns left clicks into the click event, and selection states into a node scale derived from the
 * one captured at creation.
 */
#include "common/ui_button.h"

#include "platform/engine/transform.h"

const Engine::Vector3 UIButton::_btnScaleOfPress{0.96f, 0.96f, 0.96f};

void UIButton::Press()
{
    if (!IsActive() || !IsInteractable()) return;
    m_OnClick.Invoke();
}

void UIButton::OnPointerClick(Engine::UI::PointerEventData& eventData)
{
    if (eventData.button != Engine::UI::PointerEventData::InputButton::Left) return;
    Press();
}

void UIButton::OnCreate()
{
    Selectable::OnCreate();
    _orgLocalScale = GetTransform()->LocalScale();
    transition(Transition::None);
}

void UIButton::DoStateTransition(SelectionState state, bool instant)
{
    Selectable::DoStateTransition(state, instant);
    if (_isTemplateMode || !_orgLocalScale) return;
    Engine::Ref<Engine::Transform> transform = GetTransform();
    if (!transform) return;
    // Computed from the created scale, not the current one, so repeated presses never compound: a
    // created scale of (2, 1, 1) gives (1.92, 0.96, 0.96) on each press.
    transform->LocalScale(state == SelectionState::Pressed ? Engine::Vector3::Scale(*_orgLocalScale, _btnScaleOfPress)
                                                           : *_orgLocalScale);
}
