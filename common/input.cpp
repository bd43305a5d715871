/*
 * Forwards input queries to the engine's current input service, with one process-wide flag
 * deciding what the caller gets back. Functions fall into three groups: some test the flag first
 * and return a neutral value without reaching the service, some fetch the service's answer and
 * then rewrite one field of it, and the rest ignore the flag. The flag is read afresh on each
 * query, so a change shows at the very next call, even within the same frame.
 */
#include "common/input.h"

#include "platform/engine/test_reset.h"

namespace {

// Looked up at each use and not cached, so a query goes to whichever service is current at that
// moment.
Engine::InputService& Service() { return Engine::InputService::Current(); }

// Works on its by-value copy and replaces the phase alone; the other fields of the touch keep the
// service's values.
Engine::Touch Cancelled(Engine::Touch touch)
{
    touch.phase = Engine::TouchPhase::Canceled;
    return touch;
}

// The comma expression registers the reset while this constant is initialised and then yields
// true. The lambda goes through the public setter because the flag itself is private to Input.
[[maybe_unused]] const bool kResetRegistered =
    (Engine::RegisterTestReset("common.input", [] { Input::SetDisableInput(false); }), true);

}  // namespace

// Constant-initialised, so it already holds false before any dynamic initialiser runs.
bool Input::_disableInput = false;

// A plain overwrite, not a count: two calls with true followed by one with false leave input
// enabled. InputBlocker does its own counting and calls this only when its block starts or ends.
void Input::SetDisableInput(bool flag) { _disableInput = flag; }

float Input::GetAxis(std::string_view axisName) { return _disableInput ? 0.0f : Service().GetAxis(axisName); }
float Input::GetAxisRaw(std::string_view axisName) { return _disableInput ? 0.0f : Service().GetAxisRaw(axisName); }
// The && stops before the service call while disabled. Up queries are silenced too, so a button
// released during a block gives no Up here, and code that pairs Down with Up must cope with that.
bool Input::GetButton(std::string_view buttonName) { return !_disableInput && Service().GetButton(buttonName); }
bool Input::GetButtonDown(std::string_view buttonName) { return !_disableInput && Service().GetButtonDown(buttonName); }
bool Input::GetButtonUp(std::string_view buttonName) { return !_disableInput && Service().GetButtonUp(buttonName); }
bool Input::GetMouseButton(int32_t button) { return !_disableInput && Service().GetMouseButton(button); }
bool Input::GetMouseButtonDown(int32_t button) { return !_disableInput && Service().GetMouseButtonDown(button); }
bool Input::GetMouseButtonUp(int32_t button) { return !_disableInput && Service().GetMouseButtonUp(button); }
bool Input::GetKey(Engine::KeyCode key) { return !_disableInput && Service().GetKey(key); }
bool Input::GetKeyDown(Engine::KeyCode key) { return !_disableInput && Service().GetKeyDown(key); }
bool Input::GetKeyUp(Engine::KeyCode key) { return !_disableInput && Service().GetKeyUp(key); }
bool Input::GetKey(std::string_view keyName) { return !_disableInput && Service().GetKey(keyName); }
bool Input::GetKeyDown(std::string_view keyName) { return !_disableInput && Service().GetKeyDown(keyName); }
bool Input::GetKeyUp(std::string_view keyName) { return !_disableInput && Service().GetKeyUp(keyName); }
bool Input::anyKey() { return !_disableInput && Service().anyKey(); }
bool Input::anyKeyDown() { return !_disableInput && Service().anyKeyDown(); }
// With two fingers down while disabled, this gives 0 but touches() still returns two entries, both
// cancelled.
int32_t Input::touchCount() { return _disableInput ? 0 : Service().touchCount(); }

Engine::Touch Input::GetTouch(int32_t index)
{
    // The service is asked whatever the flag says, so the index has to suit the service even while
    // touchCount() reports 0.
    Engine::Touch touch = Service().GetTouch(index);
    return _disableInput ? Cancelled(touch) : touch;
}

std::vector<Engine::Touch> Input::touches()
{
    std::vector<Engine::Touch> all = Service().touches();
    if (_disableInput) {
        // Iterates by reference so each rewritten touch lands back in the vector; count and order
        // stay the same.
        for (Engine::Touch& touch : all) touch = Cancelled(touch);
    }
    return all;
}

Engine::PenData Input::GetLastPenContactEvent()
{
    Engine::PenData pen = Service().GetLastPenContactEvent();
    if (_disableInput) pen.contactType = Engine::PenEventType::NoContact;
    return pen;
}

void Input::ResetInputAxes() { Service().ResetInputAxes(); }
std::vector<std::string> Input::GetJoystickNames() { return Service().GetJoystickNames(); }
// Unlike GetLastPenContactEvent, this passes the contact type through unchanged during a block.
Engine::PenData Input::GetPenEvent(int32_t index) { return Service().GetPenEvent(index); }
void Input::ResetPenEvents() { Service().ResetPenEvents(); }
void Input::ClearLastPenContactEvent() { Service().ClearLastPenContactEvent(); }
Engine::AccelerationEvent Input::GetAccelerationEvent(int32_t index) { return Service().GetAccelerationEvent(index); }
bool Input::simulateMouseWithTouches() { return Service().simulateMouseWithTouches(); }
void Input::simulateMouseWithTouches(bool simulate) { Service().simulateMouseWithTouches(simulate); }
// Typed text still arrives while disabled, although the GetKey family then answers false.
std::string Input::inputString() { return Service().inputString(); }
Engine::Vector3 Input::mousePosition() { return Service().mousePosition(); }
Engine::Vector2 Input::mouseScrollDelta() { return Service().mouseScrollDelta(); }
Engine::IMECompositionMode Input::imeCompositionMode() { return Service().imeCompositionMode(); }
void Input::imeCompositionMode(Engine::IMECompositionMode mode) { Service().imeCompositionMode(mode); }
std::string Input::compositionString() { return Service().compositionString(); }
bool Input::imeIsSelected() { return Service().imeIsSelected(); }
Engine::Vector2 Input::compositionCursorPos() { return Service().compositionCursorPos(); }
void Input::compositionCursorPos(const Engine::Vector2& position) { Service().compositionCursorPos(position); }
bool Input::eatKeyPressOnTextFieldFocus() { return Service().eatKeyPressOnTextFieldFocus(); }
void Input::eatKeyPressOnTextFieldFocus(bool eat) { Service().eatKeyPressOnTextFieldFocus(eat); }
bool Input::mousePresent() { return Service().mousePresent(); }
int32_t Input::penEventCount() { return Service().penEventCount(); }
bool Input::touchPressureSupported() { return Service().touchPressureSupported(); }
bool Input::stylusTouchSupported() { return Service().stylusTouchSupported(); }
bool Input::touchSupported() { return Service().touchSupported(); }
bool Input::multiTouchEnabled() { return Service().multiTouchEnabled(); }
void Input::multiTouchEnabled(bool enabled) { Service().multiTouchEnabled(enabled); }
bool Input::isGyroAvailable() { return Service().isGyroAvailable(); }
Engine::DeviceOrientation Input::deviceOrientation() { return Service().deviceOrientation(); }
Engine::Vector3 Input::acceleration() { return Service().acceleration(); }
bool Input::compensateSensors() { return Service().compensateSensors(); }
void Input::compensateSensors(bool compensate) { Service().compensateSensors(compensate); }
int32_t Input::accelerationEventCount() { return Service().accelerationEventCount(); }
bool Input::backButtonLeavesApp() { return Service().backButtonLeavesApp(); }
void Input::backButtonLeavesApp(bool leaves) { Service().backButtonLeavesApp(leaves); }
Engine::LocationService Input::location() { return Service().location(); }
Engine::Compass Input::compass() { return Service().compass(); }
Engine::Gyroscope Input::gyro() { return Service().gyro(); }
std::vector<Engine::AccelerationEvent> Input::accelerationEvents() { return Service().accelerationEvents(); }
