#pragma once
// ScriptedInput: an InputService whose answers a test (or the headless app)
// sets, frame by frame. The default backend of InputService is one of these.
//
// Timing. Held states (keys, mouse buttons, named buttons) change at a frame
// boundary: a change scripted between frames, or during frame N, is seen
// from the next frame on, and the Down / Up edge is reported during that
// one frame only. A press and a release scripted before the same frame
// cancel out (no edges). Every other value (axes, mouse position and
// scroll, touches, pen, sensors, text, switches) is answered as last set,
// until set again.
//
//   ScriptedInput& input = ...;      // installed with InputService::SetCurrent
//   input.SetMousePosition({100, 80, 0});
//   input.SetMouseButton(0, true);
//   player.StepFrame();              // GetMouseButtonDown(0) during this frame
//   input.SetMouseButton(0, false);
//   player.StepFrame();              // GetMouseButtonUp(0) during this frame
//
// Named buttons and axes exist once scripted; unknown ones answer false or 0.
// ResetInputAxes zeroes every axis and releases every held state without
// reporting Up edges; resetInputAxesCount() counts the calls.
//
// Threading: main thread only (edges are read against Time::FrameCount()).

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ui/input_service.h"

namespace Engine {

class ScriptedInput final : public InputService {
public:
    ScriptedInput() = default;

    // --- scripting ---
    void SetKey(KeyCode key, bool held);
    // 0..6 (0 left, 1 right, 2 middle); others throw ArgumentOutOfRangeException.
    void SetMouseButton(int32_t button, bool held);
    void SetButton(std::string_view buttonName, bool held);
    void SetAxis(std::string_view axisName, float value);
    void SetAxisRaw(std::string_view axisName, float value);
    void SetMousePosition(const Vector3& position) { mousePosition_ = position; }
    void SetMouseScrollDelta(const Vector2& delta) { mouseScrollDelta_ = delta; }
    void SetMousePresent(bool present) { mousePresent_ = present; }
    void SetTouches(std::vector<Touch> touches) { touches_ = std::move(touches); }
    void SetTouchSupport(bool touch, bool pressure, bool stylus);
    // Appends a pen event; a PenDown or PenUp also becomes the last contact.
    void AddPenEvent(const PenData& event);
    void SetAcceleration(const Vector3& acceleration) { acceleration_ = acceleration; }
    void SetAccelerationEvents(std::vector<AccelerationEvent> events) { accelerationEvents_ = std::move(events); }
    void SetGyro(const Gyroscope& gyro, bool available);
    void SetCompass(const Compass& compass) { compass_ = compass; }
    void SetLocation(const LocationService& location) { location_ = location; }
    void SetDeviceOrientation(DeviceOrientation orientation) { deviceOrientation_ = orientation; }
    void SetInputString(std::string text) { inputString_ = std::move(text); }
    void SetComposition(std::string text, bool imeSelected);
    void SetJoystickNames(std::vector<std::string> names) { joystickNames_ = std::move(names); }
    int32_t resetInputAxesCount() const { return resetInputAxesCount_; }

    // --- InputService ---
    float GetAxis(std::string_view axisName) const override;
    float GetAxisRaw(std::string_view axisName) const override;
    bool GetButton(std::string_view buttonName) const override;
    bool GetButtonDown(std::string_view buttonName) const override;
    bool GetButtonUp(std::string_view buttonName) const override;
    void ResetInputAxes() override;
    std::vector<std::string> GetJoystickNames() const override { return joystickNames_; }

    using InputService::GetKey;
    using InputService::GetKeyDown;
    using InputService::GetKeyUp;
    bool GetKey(KeyCode key) const override;
    bool GetKeyDown(KeyCode key) const override;
    bool GetKeyUp(KeyCode key) const override;
    bool anyKey() const override;
    bool anyKeyDown() const override;

    bool GetMouseButton(int32_t button) const override;
    bool GetMouseButtonDown(int32_t button) const override;
    bool GetMouseButtonUp(int32_t button) const override;
    Vector3 mousePosition() const override { return mousePosition_; }
    Vector2 mouseScrollDelta() const override { return mouseScrollDelta_; }
    bool mousePresent() const override { return mousePresent_; }
    bool simulateMouseWithTouches() const override { return simulateMouseWithTouches_; }
    void simulateMouseWithTouches(bool simulate) override { simulateMouseWithTouches_ = simulate; }

    int32_t touchCount() const override { return static_cast<int32_t>(touches_.size()); }
    Touch GetTouch(int32_t index) const override;
    std::vector<Touch> touches() const override { return touches_; }
    bool touchPressureSupported() const override { return touchPressureSupported_; }
    bool stylusTouchSupported() const override { return stylusTouchSupported_; }
    bool touchSupported() const override { return touchSupported_; }
    bool multiTouchEnabled() const override { return multiTouchEnabled_; }
    void multiTouchEnabled(bool enabled) override { multiTouchEnabled_ = enabled; }

    int32_t penEventCount() const override { return static_cast<int32_t>(penEvents_.size()); }
    PenData GetPenEvent(int32_t index) const override;
    void ResetPenEvents() override { penEvents_.clear(); }
    PenData GetLastPenContactEvent() const override { return lastPenContact_; }
    void ClearLastPenContactEvent() override { lastPenContact_ = PenData{}; }

    std::string inputString() const override { return inputString_; }
    IMECompositionMode imeCompositionMode() const override { return imeCompositionMode_; }
    void imeCompositionMode(IMECompositionMode mode) override { imeCompositionMode_ = mode; }
    std::string compositionString() const override { return compositionString_; }
    bool imeIsSelected() const override { return imeIsSelected_; }
    Vector2 compositionCursorPos() const override { return compositionCursorPos_; }
    void compositionCursorPos(const Vector2& position) override { compositionCursorPos_ = position; }
    bool eatKeyPressOnTextFieldFocus() const override { return eatKeyPressOnTextFieldFocus_; }
    void eatKeyPressOnTextFieldFocus(bool eat) override { eatKeyPressOnTextFieldFocus_ = eat; }

    Vector3 acceleration() const override { return acceleration_; }
    int32_t accelerationEventCount() const override { return static_cast<int32_t>(accelerationEvents_.size()); }
    AccelerationEvent GetAccelerationEvent(int32_t index) const override;
    std::vector<AccelerationEvent> accelerationEvents() const override { return accelerationEvents_; }
    bool compensateSensors() const override { return compensateSensors_; }
    void compensateSensors(bool compensate) override { compensateSensors_ = compensate; }
    bool isGyroAvailable() const override { return gyroAvailable_; }
    Gyroscope gyro() const override { return gyro_; }
    Compass compass() const override { return compass_; }
    LocationService location() const override { return location_; }
    DeviceOrientation deviceOrientation() const override { return deviceOrientation_; }
    bool backButtonLeavesApp() const override { return backButtonLeavesApp_; }
    void backButtonLeavesApp(bool leaves) override { backButtonLeavesApp_ = leaves; }

private:
    // A held state with its last change: `held` from frame `since` on,
    // `before` until then.
    struct Digital {
        bool held = false;
        bool before = false;
        int32_t since = 0;

        bool HeldAt(int32_t frame) const { return frame >= since ? held : before; }
        bool DownAt(int32_t frame) const { return frame == since && held && !before; }
        bool UpAt(int32_t frame) const { return frame == since && !held && before; }
        void Set(bool value, int32_t currentFrame);
    };

    static const Digital* Lookup(const std::map<int32_t, Digital>& states, int32_t key);
    static const Digital* Lookup(const std::map<std::string, Digital, std::less<>>& states, std::string_view name);
    static float AxisValue(const std::map<std::string, float, std::less<>>& axes, std::string_view name);
    bool MouseKeyState(int32_t button, bool (Digital::*query)(int32_t) const) const;

    std::map<int32_t, Digital> keys_;  // by KeyCode value; mouse buttons as Mouse0..Mouse6
    std::map<std::string, Digital, std::less<>> buttons_;
    std::map<std::string, float, std::less<>> axes_;
    std::map<std::string, float, std::less<>> rawAxes_;
    std::vector<std::string> joystickNames_;
    int32_t resetInputAxesCount_ = 0;

    Vector3 mousePosition_;
    Vector2 mouseScrollDelta_;
    bool mousePresent_ = true;
    bool simulateMouseWithTouches_ = true;

    std::vector<Touch> touches_;
    bool touchSupported_ = true;
    bool touchPressureSupported_ = false;
    bool stylusTouchSupported_ = false;
    bool multiTouchEnabled_ = true;

    std::vector<PenData> penEvents_;
    PenData lastPenContact_;

    std::string inputString_;
    IMECompositionMode imeCompositionMode_ = IMECompositionMode::Auto;
    std::string compositionString_;
    bool imeIsSelected_ = false;
    Vector2 compositionCursorPos_;
    bool eatKeyPressOnTextFieldFocus_ = true;

    Vector3 acceleration_;
    std::vector<AccelerationEvent> accelerationEvents_;
    bool compensateSensors_ = true;
    bool gyroAvailable_ = false;
    Gyroscope gyro_;
    Compass compass_;
    LocationService location_;
    DeviceOrientation deviceOrientation_ = DeviceOrientation::Unknown;
    bool backButtonLeavesApp_ = false;
};

}  // namespace Engine
