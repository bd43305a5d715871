#pragma once
// The values the input query service hands out: touches, pen contacts,
// acceleration samples, the sensors and the location service, and the text
// composition mode. Plain value types (snapshots, not live objects).
//
// Threading: plain values, any thread.

#include <cstdint>

#include "platform/math/quaternion.h"
#include "platform/math/vector2.h"
#include "platform/math/vector3.h"

namespace Engine {

enum class TouchPhase : int32_t { Began = 0, Moved = 1, Stationary = 2, Ended = 3, Canceled = 4 };
enum class TouchType : int32_t { Direct = 0, Indirect = 1, Stylus = 2 };

// One finger on the screen during one frame; positions in screen pixels
// from the lower left.
struct Touch {
    int32_t fingerId = 0;
    Vector2 position{};
    Vector2 rawPosition{};
    Vector2 deltaPosition{};
    float deltaTime = 0.0f;
    int32_t tapCount = 0;
    TouchPhase phase = TouchPhase::Began;
    TouchType type = TouchType::Direct;
    float pressure = 0.0f;
    float maximumPossiblePressure = 1.0f;
    float radius = 0.0f;
    float radiusVariance = 0.0f;
    float altitudeAngle = 0.0f;
    float azimuthAngle = 0.0f;
};

enum class PenEventType : int32_t { NoContact = 0, PenDown = 1, PenUp = 2 };

// Pen state bits.
enum class PenStatus : int32_t { None = 0, Contact = 1, Barrel = 2, Inverted = 4, Eraser = 8 };

struct PenData {
    Vector2 position{};
    Vector2 tilt{};
    PenStatus penStatus = PenStatus::None;
    float twist = 0.0f;
    float pressure = 0.0f;
    PenEventType contactType = PenEventType::NoContact;
    Vector2 deltaPos{};
};

struct AccelerationEvent {
    Vector3 acceleration{};
    float deltaTime = 0.0f;
};

enum class DeviceOrientation : int32_t {
    Unknown = 0,
    Portrait = 1,
    PortraitUpsideDown = 2,
    LandscapeLeft = 3,
    LandscapeRight = 4,
    FaceUp = 5,
    FaceDown = 6,
};

enum class IMECompositionMode : int32_t { Auto = 0, On = 1, Off = 2 };

struct Gyroscope {
    bool enabled = false;
    float updateInterval = 0.0f;
    Vector3 rotationRate{};
    Vector3 rotationRateUnbiased{};
    Vector3 gravity{};
    Vector3 userAcceleration{};
    Quaternion attitude{};
};

struct Compass {
    bool enabled = false;
    float magneticHeading = 0.0f;  // degrees from magnetic north
    float trueHeading = 0.0f;      // degrees from geographic north
    float headingAccuracy = 0.0f;  // degrees
    Vector3 rawVector{};             // microtesla
    double timestamp = 0.0;        // seconds since 1970
};

enum class LocationServiceStatus : int32_t { Stopped = 0, Initializing = 1, Running = 2, Failed = 3 };

struct LocationInfo {
    float latitude = 0.0f;
    float longitude = 0.0f;
    float altitude = 0.0f;
    float horizontalAccuracy = 0.0f;
    float verticalAccuracy = 0.0f;
    double timestamp = 0.0;  // seconds since 1970
};

struct LocationService {
    bool isEnabledByUser = false;
    LocationServiceStatus status = LocationServiceStatus::Stopped;
    LocationInfo lastData{};
};

}  // namespace Engine
