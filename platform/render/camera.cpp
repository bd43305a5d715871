/*
 * Converts between screen pixels and world space by way of view space, where the camera is at the
 * origin and z is the distance ahead. Conversions read the screen size and the node's transform
 * when called, so they follow changes to either. PrepareScreenRays takes those inputs once, and
 * its snapshot shares ScreenToWorld with the single-point path, so both give the same numbers.
 */
#include "platform/render/camera.h"

#include "platform/engine/screen.h"
#include "platform/engine/transform.h"
#include "platform/math/mathf.h"

namespace Engine {

Rect Camera::pixelRect() const
{
    const auto width = static_cast<float>(Screen::Width());
    const auto height = static_cast<float>(Screen::Height());
    return {rect_.x * width, rect_.y * height, rect_.width * width, rect_.height * height};
}

float Camera::aspect() const
{
    const Rect pixels = pixelRect();
    return pixels.height > 0.0f ? pixels.width / pixels.height : 1.0f;
}

Vector3 Camera::WorldPosition() const
{
    Ref<Transform> transform = GetTransform();
    return transform ? transform->Position() : Vector3::Zero;
}

Quaternion Camera::WorldRotation() const
{
    Ref<Transform> transform = GetTransform();
    return transform ? transform->Rotation() : Quaternion::Identity;
}

// Perspective extents grow with distance: at 60 degrees and distance 10 the half height is 10 *
// tan(30) = 5.77. Orthographic ones ignore the distance.
Vector2 Camera::HalfExtentsAt(float distance) const
{
    const float halfHeight =
        orthographic_ ? orthographicSize_ : distance * Mathf::Tan(fieldOfView_ * 0.5f * Mathf::Deg2Rad);
    return {halfHeight * aspect(), halfHeight};
}

Vector3 Camera::WorldToScreenPoint(const Vector3& world) const
{
    const Vector3 view = Quaternion::Inverse(WorldRotation()) * (world - WorldPosition());
    const Vector2 half = HalfExtentsAt(view.z);
    const Rect pixels = pixelRect();
    const float ndcX = view.x / half.x;
    const float ndcY = view.y / half.y;
    return {pixels.x + (ndcX + 1.0f) * 0.5f * pixels.width, pixels.y + (ndcY + 1.0f) * 0.5f * pixels.height, view.z};
}

Vector3 Camera::ScreenToWorld(const Rect& pixels, const Vector2& halfExtents, const Vector3& position,
                              const Quaternion& rotation, const Vector3& screen)
{
    // Undoes the mapping in WorldToScreenPoint: x = 600 in an 800-wide viewport starting at 0
    // gives 0.5, halfway from the centre to the right edge.
    const float ndcX = (screen.x - pixels.x) / pixels.width * 2.0f - 1.0f;
    const float ndcY = (screen.y - pixels.y) / pixels.height * 2.0f - 1.0f;
    const Vector3 view{ndcX * halfExtents.x, ndcY * halfExtents.y, screen.z};
    return position + rotation * view;
}

Vector3 Camera::ScreenToWorldPoint(const Vector3& screen) const
{
    return ScreenToWorld(pixelRect(), HalfExtentsAt(screen.z), WorldPosition(), WorldRotation(), screen);
}

Camera::ScreenRays Camera::PrepareScreenRays() const
{
    return {pixelRect(), HalfExtentsAt(nearClipPlane_), WorldPosition(), WorldRotation(), nearClipPlane_, orthographic_};
}

Ray Camera::ScreenRays::At(const Vector2& screen) const
{
    const Vector3 onNearPlane = ScreenToWorld(pixels, halfExtents, position, rotation, {screen.x, screen.y, nearClipPlane});
    // Orthographic rays share one direction; perspective rays fan out from the camera's position.
    if (orthographic) return {onNearPlane, rotation * Vector3::Forward};
    return {onNearPlane, onNearPlane - position};
}

Ray Camera::ScreenPointToRay(const Vector2& screen) const { return PrepareScreenRays().At(screen); }

}  // namespace Engine
