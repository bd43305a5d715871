#pragma once
// RectTransformUtility: conversions between screen points and rect
// transforms, and rect-tree lookups.
//
// Screen points are pixels from the screen's bottom-left corner. With a
// camera, a screen point is the camera's ray through it (see Camera); with
// none (ScreenSpaceOverlay canvases), world x and y are screen pixels and
// the point is the line through (x, y) along z. The world point in a
// rectangle is where that ray (in front of the camera) or line (either
// way) meets the plane of the rect; it fails when they run parallel or the
// plane lies behind the camera. "Parallel" allows for rounding: a direction
// whose cosine with the plane's normal is below 1e-6.
//
// Threading: main thread only.

#include "platform/engine/ref.h"
#include "platform/engine/scene_node.h"
#include "platform/math/matrix4x4.h"
#include "platform/math/rect.h"
#include "platform/math/vector2.h"
#include "platform/math/vector3.h"
#include "platform/render/camera.h"

namespace Engine::UI {

class Canvas;
class RectTransform;

class RectTransformUtility {
public:
    // The node's own RectTransform or the nearest one above it (inactive
    // nodes included); none when no node up the chain has one.
    static Ref<RectTransform> NearestRectTransform(const Ref<SceneNode>& node);
    static bool HasRectTransform(const Ref<SceneNode>& node);

    // The world point's screen position (camera none: its x and y).
    static Vector2 WorldToScreenPoint(const Ref<Camera>& camera, const Vector3& worldPoint);
    // False (and the out value untouched) when there is no such point.
    static bool ScreenPointToWorldPointInRectangle(const Ref<RectTransform>& rect, const Vector2& screenPoint,
                                                   const Ref<Camera>& camera, Vector3& worldPoint);
    static bool ScreenPointToLocalPointInRectangle(const Ref<RectTransform>& rect, const Vector2& screenPoint,
                                                   const Ref<Camera>& camera, Vector2& localPoint);
    // ScreenPointToLocalPointInRectangle for many points: the camera's rays
    // and the rect's plane and inverse matrix are taken once, at
    // construction. ToLocal gives exactly what the function gives for as long
    // as Matches holds: the same rect and camera, neither's placement (nor
    // an ancestor's) changed, the same camera settings and screen size.
    class ScreenToLocalMapping {
    public:
        ScreenToLocalMapping() = default;
        ScreenToLocalMapping(const Ref<RectTransform>& rect, const Ref<Camera>& camera);

        bool Matches(const Ref<RectTransform>& rect, const Ref<Camera>& camera) const;
        // False (and the out value untouched) when there is no such point.
        bool ToLocal(const Vector2& screenPoint, Vector2& localPoint) const;

    private:
        struct CameraState {
            int32_t id = 0;  // instance id, 0 for none
            uint32_t placementVersion = 0;
            float fieldOfView = 0.0f;
            float orthographicSize = 0.0f;
            float nearClipPlane = 0.0f;
            bool orthographic = false;
            Rect viewport;
            int32_t screenWidth = 0;
            int32_t screenHeight = 0;

            static CameraState Of(const Ref<Camera>& camera);
            bool operator==(const CameraState&) const = default;
        };

        int32_t rectId_ = 0;  // 0: nothing prepared
        uint32_t rectPlacementVersion_ = 0;
        CameraState camera_;
        bool hasCamera_ = false;
        Camera::ScreenRays rays_;
        Vector3 planeNormal_;
        Vector3 planePosition_;
        Matrix4x4 worldToLocal_;
    };

    // The point's local position lies in rect() (left and bottom edges in,
    // right and top edges out).
    static bool RectangleContainsScreenPoint(const Ref<RectTransform>& rect, const Vector2& screenPoint,
                                             const Ref<Camera>& camera);

    // rect's rect with its corners snapped to whole screen pixels (halves
    // to even) when canvas is a pixel-perfect screen-space canvas with a
    // scale factor; otherwise, or when snapping gives no finite rect, the
    // rect as it is. A zero rect for a none rect transform.
    static Rect PixelAdjustRect(const Ref<RectTransform>& rect, const Ref<Canvas>& canvas);
};

}  // namespace Engine::UI
