#pragma once
// GraphicRaycaster: casts pointer rays through the graphics of the canvas on
// its node (the graphics GraphicRegistry lists for that canvas; a nested
// canvas needs a raycaster of its own). Adding one adds no canvas: on a node
// without one it finds nothing.
//
// A graphic is hit at a screen point when (IsHit):
//   - it is active and enabled and its raycastTarget is on;
//   - the point lies inside its rect (RectTransformUtility's half-open
//     test, through the event camera);
//   - every active and enabled ICanvasRaycastFilter on its node and on each
//     ancestor accepts the point (a filter that throws is logged and counts
//     as refusing), and no active and enabled CanvasGroup on the way up
//     has blocksRaycasts off (groups above one with ignoreParentGroups are
//     not consulted).
// With a camera, the point must also lie in the camera's viewport, the
// graphic in front of the camera and within its far plane, and (with
// ignoreReversedGraphics, the default) the graphic must face the camera.
//
// Order. Hits come out topmost first: by depth, the draw order of the
// graphic's node under its root canvas's node (pre-order: a parent before
// its children, siblings in sibling order, so later is drawn on top).
// Each hit carries its canvas's sorting order (a nested canvas without
// overrideSorting takes its parent canvas's), the distance from the event
// camera (0 without one) and its depth; the event system sorts the hits of
// all raycasters (EventSystem::RaycastComparer).
//
// Threading: main thread only.

#include <cstdint>
#include <vector>

#include "platform/engine/type.h"
#include "platform/ui/base_raycaster.h"
#include "platform/ui/canvas.h"

namespace Engine::UI {

class Graphic;

class GraphicRaycaster : public BaseRaycaster {
    ENGINE_TYPE(GraphicRaycaster, "Engine.UI.GraphicRaycaster", BaseRaycaster)

public:
    GraphicRaycaster() = default;

    void Raycast(const PointerEventData& eventData, std::vector<RaycastResult>& resultAppendList) override;
    // None for screen-space-overlay canvases and camera-mode canvases
    // without a camera; the canvas's world camera otherwise.
    Ref<Camera> eventCamera() const override;
    // Overlay canvases: their sorting order (they draw over everything
    // cast through a camera); INT_MIN otherwise.
    int32_t sortOrderPriority() const override;
    // The root canvas's node.
    Ref<SceneNode> depthRoot() const override;

    bool ignoreReversedGraphics() const { return ignoreReversedGraphics_; }
    void ignoreReversedGraphics(bool ignore) { ignoreReversedGraphics_ = ignore; }

    // The hit rule of the header comment, without the camera checks.
    static bool IsHit(const Graphic& graphic, const Vector2& screenPoint, const Ref<Camera>& eventCamera);
    // The sorting order a canvas draws with.
    static int32_t EffectiveSortingOrder(const Ref<Canvas>& canvas);

private:
    struct Hit {
        Ref<Graphic> graphic;
        int32_t depth = 0;
    };

    bool ignoreReversedGraphics_ = true;
};

}  // namespace Engine::UI
