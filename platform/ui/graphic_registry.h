#pragma once
// GraphicRegistry: which graphics draw on which canvas, for raycasts and
// draw-order walks. A graphic is registered with its canvas while it is
// active and enabled, and moves when its canvas changes.
//
// Threading: main thread only.

#include <vector>

#include "platform/engine/ref.h"

namespace Engine::UI {

class Canvas;
class Graphic;

class GraphicRegistry {
public:
    // A graphic is in a canvas's list at most once.
    static void RegisterGraphicForCanvas(const Ref<Canvas>& canvas, const Ref<Graphic>& graphic);
    static void UnregisterGraphicForCanvas(const Ref<Canvas>& canvas, const Ref<Graphic>& graphic);
    // In registration order; valid until the next registration change.
    static const std::vector<Ref<Graphic>>& GetGraphicsForCanvas(const Ref<Canvas>& canvas);
};

}  // namespace Engine::UI
