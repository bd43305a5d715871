#pragma once
// Input: the game's input facade. It has the operations of the engine's
// input query service (Engine::InputService::Current()) and answers with
// them, except while its switch `_disableInput` is set (by SetDisableInput
// or by Common::InputBlocker): then it reports no input.
//
// While disabled:
//   - axes are 0; buttons, mouse buttons, keys (by code and by name) and
//     anyKey / anyKeyDown are false; touchCount is 0 (the service is not
//     asked);
//   - GetTouch and touches are the service's touches with their phase set
//     to Canceled; GetLastPenContactEvent is the service's with its contact
//     type set to NoContact;
//   - everything else (mouse position, scroll, pen events, sensors, text
//     composition, switches) is the service's answer unchanged.
// Key names are checked only when the service is asked: while disabled an
// unknown name answers false.
//
// Threading: main thread only. The switch is process-wide; a test reset
// clears it.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ui/input_service.h"

class Input {
public:
    Input() = delete;

    static void SetDisableInput(bool flag);

    // --- neutral while disabled ---
    static float GetAxis(std::string_view axisName);
    static float GetAxisRaw(std::string_view axisName);
    static bool GetButton(std::string_view buttonName);
    static bool GetButtonDown(std::string_view buttonName);
    static bool GetButtonUp(std::string_view buttonName);
    static bool GetMouseButton(int32_t button);
    static bool GetMouseButtonDown(int32_t button);
    static bool GetMouseButtonUp(int32_t button);
    static bool GetKey(Engine::KeyCode key);
    static bool GetKeyDown(Engine::KeyCode key);
    static bool GetKeyUp(Engine::KeyCode key);
    static bool GetKey(std::string_view keyName);
    static bool GetKeyDown(std::string_view keyName);
    static bool GetKeyUp(std::string_view keyName);
    static bool anyKey();
    static bool anyKeyDown();
    static int32_t touchCount();

    // --- altered while disabled ---
    static Engine::Touch GetTouch(int32_t index);
    static std::vector<Engine::Touch> touches();
    static Engine::PenData GetLastPenContactEvent();

    // --- always the service's answer ---
    static void ResetInputAxes();
    static std::vector<std::string> GetJoystickNames();
    static Engine::PenData GetPenEvent(int32_t index);
    static void ResetPenEvents();
    static void ClearLastPenContactEvent();
    static Engine::AccelerationEvent GetAccelerationEvent(int32_t index);
    static bool simulateMouseWithTouches();
    static void simulateMouseWithTouches(bool simulate);
    static std::string inputString();
    static Engine::Vector3 mousePosition();
    static Engine::Vector2 mouseScrollDelta();
    static Engine::IMECompositionMode imeCompositionMode();
    static void imeCompositionMode(Engine::IMECompositionMode mode);
    static std::string compositionString();
    static bool imeIsSelected();
    static Engine::Vector2 compositionCursorPos();
    static void compositionCursorPos(const Engine::Vector2& position);
    static bool eatKeyPressOnTextFieldFocus();
    static void eatKeyPressOnTextFieldFocus(bool eat);
    static bool mousePresent();
    static int32_t penEventCount();
    static bool touchPressureSupported();
    static bool stylusTouchSupported();
    static bool touchSupported();
    static bool multiTouchEnabled();
    static void multiTouchEnabled(bool enabled);
    static bool isGyroAvailable();
    static Engine::DeviceOrientation deviceOrientation();
    static Engine::Vector3 acceleration();
    static bool compensateSensors();
    static void compensateSensors(bool compensate);
    static int32_t accelerationEventCount();
    static bool backButtonLeavesApp();
    static void backButtonLeavesApp(bool leaves);
    static Engine::LocationService location();
    static Engine::Compass compass();
    static Engine::Gyroscope gyro();
    static std::vector<Engine::AccelerationEvent> accelerationEvents();

private:
    static bool _disableInput;
};
