/*
 * Shared on/off state behind a button: a real change runs the subclass hook first and then, if
 * asked, the event, so listeners find the subclass already updated.
 */
#include "widgets/layout/button_toggle.h"

using namespace Engine;

void ButtonToggle::OnCreate() { _button = GetComponent<UIButton>(); }

void ButtonToggle::OnEnable()
{
    if (_button) _button->onClick().AddListener(Delegate<void()>(this, &ButtonToggle::OnClick));
    _isDirty = true;
}

void ButtonToggle::OnDisable()
{
    if (_button) _button->onClick().RemoveListener(Delegate<void()>(this, &ButtonToggle::OnClick));
    _tracker.Clear();
}

void ButtonToggle::Set(bool value, bool notify)
{
    if (_isOn == value) return;
    _isOn = value;
    OnStateChanged();
    if (notify) onValueChanged.Invoke(value);
}
