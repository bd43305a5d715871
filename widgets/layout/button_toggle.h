#pragma once
// ButtonToggle: what the on/off controls switched by a UIButton on their
// node share (SwipeToggle, TabToggle): the state, its change event, the
// button's click listener and the record of the rects the control drives.
//
// The button is looked up once, when the control is created. While the
// control is enabled its OnClick listens to the button's onClick (a member
// delegate of this control, so adding and removing match by identity); a
// disable (a destroy disables first) removes it and clears the driven
// record. Enabling marks the control dirty so it reapplies its layout in
// the next frame.
//
// isOn(value) changes the state and raises onValueChanged with it;
// SetIsOnWithoutNotify changes it silently. Setting the current state does
// nothing. Threading: main thread only.

#include "common/ui_button.h"
#include "platform/engine/component.h"
#include "platform/engine/type.h"
#include "platform/ui/driven_rect_transform_tracker.h"
#include "platform/ui/toggle_event.h"

class ButtonToggle : public Engine::Component {
    ENGINE_TYPE(ButtonToggle, "ButtonToggle", Engine::Component)

public:
    // Raised with the new state on a change with notification.
    Engine::UI::ToggleEvent onValueChanged;

    bool isOn() const { return _isOn; }
    void isOn(bool value) { Set(value, true); }
    void SetIsOnWithoutNotify(bool value) { Set(value, false); }

    // The button's click: what a click does is the control's own.
    virtual void OnClick() = 0;

protected:
    ButtonToggle() = default;

    void OnCreate() override;
    void OnEnable() override;
    void OnDisable() override;

    // Called after a change of _isOn, before onValueChanged is raised.
    virtual void OnStateChanged() = 0;

    bool _isOn = false;
    // The driven layout must be reapplied in the next frame.
    bool _isDirty = false;
    Engine::UI::DrivenRectTransformTracker _tracker;
    Engine::Ref<UIButton> _button;

private:
    void Set(bool value, bool notify);
};
