#pragma once
// Camera: the minimal camera of the headless engine, enough for the UI's
// screen-space conversions (screen points to rays and world points and
// back) and for screen-space-camera canvases. It renders nothing.
//
// The camera sits at its node's world position and looks along the node's
// forward (+z, left-handed, y up). Its viewport is `rect` (normalised, the
// whole screen by default) of the screen's current pixel size. Screen
// points are pixels from the bottom-left corner of the screen; their z is
// the distance in front of the camera along its forward axis.
// A perspective camera spans `fieldOfView` degrees vertically; an
// orthographic one spans 2 x `orthographicSize` world units vertically.
// Both keep the viewport's aspect horizontally.
//
// A camera whose node is gone converts as if it stood at the origin
// unrotated. A point in the camera's own plane (distance 0) of a
// perspective camera has no screen position; the result is then IEEE
// infinities or NaN.
//
// Threading: main thread only.

#include <cstdint>

#include "platform/engine/component.h"
#include "platform/engine/type.h"
#include "platform/math/quaternion.h"
#include "platform/math/rect.h"
#include "platform/math/vector2.h"
#include "platform/math/vector3.h"
#include "platform/render/ray.h"

namespace Engine {

class Camera : public Component {
    ENGINE_TYPE(Camera, "Engine.Camera", Component)

public:
    Camera() = default;

    float fieldOfView() const { return fieldOfView_; }
    void fieldOfView(float degrees) { fieldOfView_ = degrees; }
    bool orthographic() const { return orthographic_; }
    void orthographic(bool orthographic) { orthographic_ = orthographic; }
    float orthographicSize() const { return orthographicSize_; }
    void orthographicSize(float size) { orthographicSize_ = size; }
    float nearClipPlane() const { return nearClipPlane_; }
    void nearClipPlane(float distance) { nearClipPlane_ = distance; }
    float farClipPlane() const { return farClipPlane_; }
    void farClipPlane(float distance) { farClipPlane_ = distance; }

    // The viewport, normalised to the screen (0..1 on both axes).
    const Rect& rect() const { return rect_; }
    void rect(const Rect& viewport) { rect_ = viewport; }
    // The viewport in screen pixels.
    Rect pixelRect() const;
    // Viewport width / height; 1 for a viewport without height.
    float aspect() const;

    Vector3 WorldToScreenPoint(const Vector3& world) const;
    // screen.z is the distance in front of the camera.
    Vector3 ScreenToWorldPoint(const Vector3& screen) const;
    // Starts on the near plane; through the screen point from the camera's
    // position (perspective) or along the forward axis (orthographic).
    Ray ScreenPointToRay(const Vector2& screen) const;

    // What ScreenPointToRay needs, taken once: the viewport, the view's
    // extent on the near plane and the camera's world placement. At(screen)
    // gives ScreenPointToRay(screen) exactly while the camera, its node's
    // placement and the screen stay as they were.
    struct ScreenRays {
        Rect pixels;
        Vector2 halfExtents;
        Vector3 position;
        Quaternion rotation;
        float nearClipPlane = 0.0f;
        bool orthographic = false;

        Ray At(const Vector2& screen) const;
    };
    ScreenRays PrepareScreenRays() const;

private:
    Vector3 WorldPosition() const;
    Quaternion WorldRotation() const;
    // Half the view's width and height at a distance in front.
    Vector2 HalfExtentsAt(float distance) const;
    // The world point of screen (z: distance in front) for a viewport and
    // the half extents at that distance.
    static Vector3 ScreenToWorld(const Rect& pixels, const Vector2& halfExtents, const Vector3& position,
                                 const Quaternion& rotation, const Vector3& screen);

    float fieldOfView_ = 60.0f;
    bool orthographic_ = false;
    float orthographicSize_ = 5.0f;
    float nearClipPlane_ = 0.3f;
    float farClipPlane_ = 1000.0f;
    Rect rect_{0.0f, 0.0f, 1.0f, 1.0f};
};

}  // namespace Engine
