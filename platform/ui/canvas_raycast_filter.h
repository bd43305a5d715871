#pragma once
// ICanvasRaycastFilter: a component that narrows where a pointer ray hits
// the graphics of its node and the nodes below. A graphic is hit at a
// screen point only when every filter on its node and its ancestors
// accepts the point (the images' alpha hit test is one).
// Threading: main thread only.

#include "platform/engine/ref.h"
#include "platform/math/vector2.h"
#include "platform/render/camera.h"

namespace Engine::UI {

class ICanvasRaycastFilter {
public:
    virtual ~ICanvasRaycastFilter() = default;
    // screenPoint in pixels from the screen's lower left; eventCamera none
    // for overlay canvases.
    virtual bool IsRaycastLocationValid(const Vector2& screenPoint, const Ref<Camera>& eventCamera) = 0;
};

}  // namespace Engine::UI
