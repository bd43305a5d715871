#pragma once
// IMeshModifier: a component that rewrites the vertex buffer of the graphic
// on its node after the graphic has populated it. At each vertex rebuild
// the graphic runs the enabled modifiers of its node in component order.
// Threading: main thread only.

#include "platform/ui/vertex_helper.h"

namespace Engine::UI {

class IMeshModifier {
public:
    virtual ~IMeshModifier() = default;
    virtual void ModifyMesh(VertexHelper& vertexHelper) = 0;
};

}  // namespace Engine::UI
