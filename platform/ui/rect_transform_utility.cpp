/*
 * Converts between screen pixels, world points and a rect's local space by meeting a screen ray
 * with the rect's plane. The world and local conversions share IntersectPlane, and the local one
 * builds a throwaway ScreenToLocalMapping, so a single lookup and a prepared one run the same
 * code. The containment test and pixel snapping are built on that local conversion. A mapping that
 * is kept is a snapshot: ToLocal doesn't check whether it is out of date, so Matches has to be
 * asked first.
 */
#include "platform/ui/rect_transform_utility.h"

#include <cmath>

#include "platform/engine/screen.h"
#include "platform/engine/transform.h"
#include "platform/math/mathf.h"
#include "platform/ui/canvas.h"
#include "platform/ui/rect_transform.h"

namespace Engine::UI {

namespace {

// A ray this close to the plane's direction (the cosine of the angle with
// the plane's normal) counts as parallel to it.
constexpr float kParallel = 1e-6f;

bool IsFinite(const Rect& rect)
{
    return std::isfinite(rect.x) && std::isfinite(rect.y) && std::isfinite(rect.width) && std::isfinite(rect.height);
}

}  // namespace

Ref<RectTransform> RectTransformUtility::NearestRectTransform(const Ref<SceneNode>& node)
{
    // A null node starts the walk with an empty ref, so the loop body is skipped and the result is
    // empty.
    for (Ref<Transform> transform = node ? node->GetTransform() : Ref<Transform>(); transform;
         transform = transform->Parent()) {
        if (Ref<RectTransform> rect = RefCast<RectTransform>(transform)) return rect;
    }
    return {};
}

bool RectTransformUtility::HasRectTransform(const Ref<SceneNode>& node)
{
    return node && RefCast<RectTransform>(node->GetTransform());
}

Vector2 RectTransformUtility::WorldToScreenPoint(const Ref<Camera>& camera, const Vector3& worldPoint)
{
    return camera ? Vector2(camera->WorldToScreenPoint(worldPoint)) : Vector2(worldPoint);
}

namespace {

// Where the ray meets the plane through position with that normal: in
// front of a camera, or either way along an overlay's line.
bool IntersectPlane(const Ray& ray, const Vector3& normal, const Vector3& position, bool hasCamera, Vector3& worldPoint)
{
    const float along = Vector3::Dot(ray.direction, normal);
    if (Mathf::Abs(along) < kParallel) return false;
    // For origin (100, 80, 0), direction (0, 0, 1), a plane through z = 5 and normal (0, 0, -1),
    // this is -5 / -1 = 5, giving (100, 80, 5). Flipping the normal changes both signs, so which
    // way it faces doesn't matter.
    const float distance = Vector3::Dot(position - ray.origin, normal) / along;
    // A NaN cosine slips past the parallel test, because comparisons with NaN are false, and is
    // stopped here. worldPoint is written only after both tests, which keeps it untouched on
    // failure.
    if (!std::isfinite(distance) || (hasCamera && distance < 0.0f)) return false;
    worldPoint = ray.GetPoint(distance);
    return true;
}

Ray OverlayRay(const Vector2& screenPoint) { return Ray(Vector3(screenPoint.x, screenPoint.y, 0.0f), Vector3::Forward); }

}  // namespace

bool RectTransformUtility::ScreenPointToWorldPointInRectangle(const Ref<RectTransform>& rect,
                                                              const Vector2& screenPoint, const Ref<Camera>& camera,
                                                              Vector3& worldPoint)
{
    if (!rect) return false;
    const Ray ray = camera ? camera->ScreenPointToRay(screenPoint) : OverlayRay(screenPoint);
    return IntersectPlane(ray, rect->Rotation() * Vector3::Back, rect->Position(), static_cast<bool>(camera), worldPoint);
}

bool RectTransformUtility::ScreenPointToLocalPointInRectangle(const Ref<RectTransform>& rect,
                                                              const Vector2& screenPoint, const Ref<Camera>& camera,
                                                              Vector2& localPoint)
{
    if (!rect) return false;
    return ScreenToLocalMapping(rect, camera).ToLocal(screenPoint, localPoint);
}

RectTransformUtility::ScreenToLocalMapping::CameraState RectTransformUtility::ScreenToLocalMapping::CameraState::Of(
    const Ref<Camera>& camera)
{
    CameraState state;
    state.screenWidth = Screen::Width();
    state.screenHeight = Screen::Height();
    // The screen size is already stored, so a resize also invalidates a mapping made without a
    // camera; the other fields keep their defaults and compare equal.
    if (!camera) return state;
    state.id = camera->InstanceID();
    const Ref<Transform> transform = camera->GetTransform();
    state.placementVersion = transform ? transform->PlacementVersion() : 0;
    state.fieldOfView = camera->fieldOfView();
    state.orthographicSize = camera->orthographicSize();
    state.nearClipPlane = camera->nearClipPlane();
    state.orthographic = camera->orthographic();
    state.viewport = camera->rect();
    return state;
}

RectTransformUtility::ScreenToLocalMapping::ScreenToLocalMapping(const Ref<RectTransform>& rect,
                                                                 const Ref<Camera>& camera)
{
    // rectId_ stays 0 here, which is what makes ToLocal fail for a mapping built from a null rect.
    if (!rect) return;
    rectId_ = rect->InstanceID();
    rectPlacementVersion_ = rect->PlacementVersion();
    camera_ = CameraState::Of(camera);
    hasCamera_ = static_cast<bool>(camera);
    if (hasCamera_) rays_ = camera->PrepareScreenRays();
    planeNormal_ = rect->Rotation() * Vector3::Back;
    planePosition_ = rect->Position();
    worldToLocal_ = rect->WorldToLocalMatrix();
}

bool RectTransformUtility::ScreenToLocalMapping::Matches(const Ref<RectTransform>& rect,
                                                         const Ref<Camera>& camera) const
{
    // The camera state is read afresh and compared field by field with exact float equality, so
    // even a tiny change of field of view calls for a new mapping.
    return rect && rectId_ == rect->InstanceID() && rectPlacementVersion_ == rect->PlacementVersion() &&
           camera_ == CameraState::Of(camera);
}

bool RectTransformUtility::ScreenToLocalMapping::ToLocal(const Vector2& screenPoint, Vector2& localPoint) const
{
    if (rectId_ == 0) return false;
    const Ray ray = hasCamera_ ? rays_.At(screenPoint) : OverlayRay(screenPoint);
    Vector3 world;
    if (!IntersectPlane(ray, planeNormal_, planePosition_, hasCamera_, world)) return false;
    localPoint = worldToLocal_.MultiplyPoint3x4(world);
    return true;
}

bool RectTransformUtility::RectangleContainsScreenPoint(const Ref<RectTransform>& rect, const Vector2& screenPoint,
                                                        const Ref<Camera>& camera)
{
    Vector2 local;
    // The order matters: local holds no result when the conversion fails, so it must not be tested
    // then.
    return ScreenPointToLocalPointInRectangle(rect, screenPoint, camera, local) && rect->rect().Contains(local);
}

Rect RectTransformUtility::PixelAdjustRect(const Ref<RectTransform>& rect, const Ref<Canvas>& canvas)
{
    if (!rect) return Rect::Zero;
    const Rect unadjusted = rect->rect();
    if (!canvas || canvas->renderMode() == RenderMode::WorldSpace || canvas->scaleFactor() == 0.0f ||
        !canvas->pixelPerfect()) {
        return unadjusted;
    }
    const Ref<Camera> camera =
        canvas->renderMode() == RenderMode::ScreenSpaceCamera ? canvas->worldCamera() : Ref<Camera>();
    Vector2 snapped[2];
    // Two opposite corners are enough to rebuild the rect. With an overlay canvas and an
    // unrotated, unscaled rect at the origin, corners (10.4, 20.6) and (50.5, 40.2) round to (10,
    // 21) and (50, 40), so the size goes from 40.1 x 19.6 to 40 x 19.
    const Vector2 corners[2] = {unadjusted.min(), unadjusted.max()};
    for (int i = 0; i < 2; ++i) {
        const Vector2 screen = WorldToScreenPoint(camera, rect->TransformPoint(corners[i]));
        const Vector2 rounded{Mathf::Round(screen.x), Mathf::Round(screen.y)};
        // One failed corner discards both, so the result isn't a mix of snapped and unsnapped
        // edges.
        if (!ScreenPointToLocalPointInRectangle(rect, rounded, camera, snapped[i])) return unadjusted;
    }
    const Rect adjusted = Rect::MinMaxRect(snapped[0].x, snapped[0].y, snapped[1].x, snapped[1].y);
    return IsFinite(adjusted) ? adjusted : unadjusted;
}

}  // namespace Engine::UI
