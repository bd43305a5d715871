#pragma once
// GraphicRaycaster: marks a canvas whose graphics take pointer rays. The
// event system finds it on a canvas node and casts through the canvas's
// graphics; this component itself only carries the switch (enabled).
// Adding one adds no canvas: on a node without one it does nothing.
//
// Threading: main thread only.

#include "platform/engine/component.h"
#include "platform/engine/type.h"

namespace Engine::UI {

class GraphicRaycaster : public Component {
    ENGINE_TYPE(GraphicRaycaster, "Engine.UI.GraphicRaycaster", Component)

public:
    GraphicRaycaster() = default;
};

}  // namespace Engine::UI
