#pragma once
// InputService: the engine's input query service: keys, buttons, axes,
// mouse, touches, pen, sensors, location and text composition, as the
// current frame sees them. The UI event system's pointer module and the
// game-facing Input facade read it; nothing else talks to a device.
//
// The service is swappable: Current() is the backend in use, SetCurrent
// replaces it (tests install a ScriptedInput and drive it frame by frame).
// Headless, the default backend is an unscripted ScriptedInput: nothing
// held, nothing touched, the mouse at (0, 0). A test reset installs a
// fresh default.
//
// "Down" and "Up" queries are edges: true during the one frame in which the
// key or button went down or up. Keys and buttons by name: key names are
// those of KeyCodeFromName (an unknown key name throws ArgumentException
// "Input Key named: <name> is unknown"); button and axis names are the
// backend's (a ScriptedInput knows the ones it was given).
//
// Threading: main thread only. The reference Current() returns is valid
// until the next SetCurrent.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/math/vector2.h"
#include "platform/math/vector3.h"
#include "platform/ui/input_data.h"
#include "platform/ui/key_code.h"

namespace Engine {

class InputService {
public:
    virtual ~InputService() = default;

    static InputService& Current();
    // Installs `service`; none installs a fresh default backend.
    static void SetCurrent(std::shared_ptr<InputService> service);

    // --- axes and buttons ---
    virtual float GetAxis(std::string_view axisName) const = 0;
    // Without smoothing.
    virtual float GetAxisRaw(std::string_view axisName) const = 0;
    virtual bool GetButton(std::string_view buttonName) const = 0;
    virtual bool GetButtonDown(std::string_view buttonName) const = 0;
    virtual bool GetButtonUp(std::string_view buttonName) const = 0;
    // Zero axes and released buttons and keys until they are used again.
    virtual void ResetInputAxes() = 0;
    virtual std::vector<std::string> GetJoystickNames() const = 0;

    // --- keys (mouse buttons included) ---
    virtual bool GetKey(KeyCode key) const = 0;
    virtual bool GetKeyDown(KeyCode key) const = 0;
    virtual bool GetKeyUp(KeyCode key) const = 0;
    bool GetKey(std::string_view keyName) const { return GetKey(KeyByName(keyName)); }
    bool GetKeyDown(std::string_view keyName) const { return GetKeyDown(KeyByName(keyName)); }
    bool GetKeyUp(std::string_view keyName) const { return GetKeyUp(KeyByName(keyName)); }
    // Any key or mouse button held / gone down this frame.
    virtual bool anyKey() const = 0;
    virtual bool anyKeyDown() const = 0;

    // --- mouse: 0 left, 1 right, 2 middle ---
    virtual bool GetMouseButton(int32_t button) const = 0;
    virtual bool GetMouseButtonDown(int32_t button) const = 0;
    virtual bool GetMouseButtonUp(int32_t button) const = 0;
    // Screen pixels from the lower left; z is 0.
    virtual Vector3 mousePosition() const = 0;
    virtual Vector2 mouseScrollDelta() const = 0;
    virtual bool mousePresent() const = 0;
    virtual bool simulateMouseWithTouches() const = 0;
    virtual void simulateMouseWithTouches(bool simulate) = 0;

    // --- touches ---
    virtual int32_t touchCount() const = 0;
    // Throws ArgumentOutOfRangeException "Index out of bounds." outside
    // 0..touchCount()-1.
    virtual Touch GetTouch(int32_t index) const = 0;
    virtual std::vector<Touch> touches() const = 0;
    virtual bool touchPressureSupported() const = 0;
    virtual bool stylusTouchSupported() const = 0;
    virtual bool touchSupported() const = 0;
    virtual bool multiTouchEnabled() const = 0;
    virtual void multiTouchEnabled(bool enabled) = 0;

    // --- pen ---
    virtual int32_t penEventCount() const = 0;
    // Throws ArgumentOutOfRangeException "Index out of bounds." outside
    // 0..penEventCount()-1.
    virtual PenData GetPenEvent(int32_t index) const = 0;
    virtual void ResetPenEvents() = 0;
    // The last pen-down or pen-up; contact type NoContact after a clear.
    virtual PenData GetLastPenContactEvent() const = 0;
    virtual void ClearLastPenContactEvent() = 0;

    // --- text input and composition ---
    // The characters typed this frame (UTF-8).
    virtual std::string inputString() const = 0;
    virtual IMECompositionMode imeCompositionMode() const = 0;
    virtual void imeCompositionMode(IMECompositionMode mode) = 0;
    virtual std::string compositionString() const = 0;
    virtual bool imeIsSelected() const = 0;
    virtual Vector2 compositionCursorPos() const = 0;
    virtual void compositionCursorPos(const Vector2& position) = 0;
    virtual bool eatKeyPressOnTextFieldFocus() const = 0;
    virtual void eatKeyPressOnTextFieldFocus(bool eat) = 0;

    // --- sensors, location, device ---
    virtual Vector3 acceleration() const = 0;
    virtual int32_t accelerationEventCount() const = 0;
    // Throws ArgumentOutOfRangeException "Index out of bounds." outside
    // 0..accelerationEventCount()-1.
    virtual AccelerationEvent GetAccelerationEvent(int32_t index) const = 0;
    virtual std::vector<AccelerationEvent> accelerationEvents() const = 0;
    virtual bool compensateSensors() const = 0;
    virtual void compensateSensors(bool compensate) = 0;
    virtual bool isGyroAvailable() const = 0;
    virtual Gyroscope gyro() const = 0;
    virtual Compass compass() const = 0;
    virtual LocationService location() const = 0;
    virtual DeviceOrientation deviceOrientation() const = 0;
    virtual bool backButtonLeavesApp() const = 0;
    virtual void backButtonLeavesApp(bool leaves) = 0;

protected:
    // Throws ArgumentException for a name KeyCodeFromName does not know.
    static KeyCode KeyByName(std::string_view keyName);
};

}  // namespace Engine
