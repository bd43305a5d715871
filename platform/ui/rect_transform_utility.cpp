/*
 * Finds where a screen point falls on the plane of a UI rect by ray-plane intersection, and builds
 * the other screen queries on that hit. A screen point becomes a world ray, the hit becomes a
 * world point, and the rect's inverse transform makes it local for containment tests. Pixel
 * adjustment runs the path both ways: local corner to screen, rounding, then back to local.
 * Nothing is stored between calls; a failed hit comes back as false, which the callers here turn
 * into "not contained" or the unadjusted rect.
 */
#include "platform/ui/rect_transform_utility.h"

#include <cmath>

#include "platform/engine/transform.h"
#include "platform/math/mathf.h"
#include "platform/ui/canvas.h"
#include "platform/ui/rect_transform.h"

namespace Engine::UI {

namespace {

// A ray this close to the plane's direction (the cosine of the angle with
// the plane's normal) counts as parallel to it.
constexpr float kParallel = 1e-6f;

// Width and height are tested too, because a size taken as the difference of two finite corners
// can still overflow.
bool IsFinite(const Rect& rect)
{
    return std::isfinite(rect.x) && std::isfinite(rect.y) && std::isfinite(rect.width) && std::isfinite(rect.height);
}

}  // namespace

Ref<RectTransform> RectTransformUtility::NearestRectTransform(const Ref<SceneNode>& node)
{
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

bool RectTransformUtility::ScreenPointToWorldPointInRectangle(const Ref<RectTransform>& rect,
                                                              const Vector2& screenPoint, const Ref<Camera>& camera,
                                                              Vector3& worldPoint)
{
    if (!rect) return false;
    const Ray ray = camera ? camera->ScreenPointToRay(screenPoint)
                           : Ray(Vector3(screenPoint.x, screenPoint.y, 0.0f), Vector3::Forward);
    // The normal appears in both dot products below, so its sign cancels and the rect can be hit
    // from either face.
    const Vector3 normal = rect->Rotation() * Vector3::Back;
    const float along = Vector3::Dot(ray.direction, normal);
    if (Mathf::Abs(along) < kParallel) return false;
    // Taking Forward as +z, with no camera and an unrotated rect at z = 5: along is -1, the
    // numerator is -5, and the distance is 5.
    const float distance = Vector3::Dot(rect->Position() - ray.origin, normal) / along;
    // A NaN slips past the parallel test, since its comparison is false, and is rejected here. A
    // negative distance is refused only with a camera, so an overlay rect at z = -5 still
    // resolves.
    if (!std::isfinite(distance) || (camera && distance < 0.0f)) return false;
    worldPoint = ray.GetPoint(distance);
    return true;
}

bool RectTransformUtility::ScreenPointToLocalPointInRectangle(const Ref<RectTransform>& rect,
                                                              const Vector2& screenPoint, const Ref<Camera>& camera,
                                                              Vector2& localPoint)
{
    Vector3 world;
    if (!ScreenPointToWorldPointInRectangle(rect, screenPoint, camera, world)) return false;
    localPoint = rect->InverseTransformPoint(world);
    return true;
}

bool RectTransformUtility::RectangleContainsScreenPoint(const Ref<RectTransform>& rect, const Vector2& screenPoint,
                                                        const Ref<Camera>& camera)
{
    Vector2 local;
    // The short circuit matters: local holds a result only when the conversion succeeded.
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
    // A none camera makes both conversions below treat world x and y as pixels. A camera-space
    // canvas whose worldCamera is none takes that same route.
    const Ref<Camera> camera =
        canvas->renderMode() == RenderMode::ScreenSpaceCamera ? canvas->worldCamera() : Ref<Camera>();
    Vector2 snapped[2];
    const Vector2 corners[2] = {unadjusted.min(), unadjusted.max()};
    for (int i = 0; i < 2; ++i) {
        const Vector2 screen = WorldToScreenPoint(camera, rect->TransformPoint(corners[i]));
        // A corner at screen (10.4, 20.6) becomes (10, 21); 2.5 becomes 2.
        const Vector2 rounded{Mathf::Round(screen.x), Mathf::Round(screen.y)};
        // One failed corner abandons the whole adjustment, so the result never mixes a snapped
        // corner with an unsnapped one.
        if (!ScreenPointToLocalPointInRectangle(rect, rounded, camera, snapped[i])) return unadjusted;
    }
    const Rect adjusted = Rect::MinMaxRect(snapped[0].x, snapped[0].y, snapped[1].x, snapped[1].y);
    return IsFinite(adjusted) ? adjusted : unadjusted;
}

}  // namespace Engine::UI
