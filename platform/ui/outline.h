#pragma once
// Outline: a shadow drawn four times, at (dx, dy), (dx, -dy), (-dx, dy) and
// (-dx, -dy), under the original.
//
// Of the expanded triangle stream (n vertices) it makes 5n: four shadow
// passes as in Shadow, each applied to the unchanged copy the previous pass
// left at the end, so the stream holds the copies at (dx, dy), (dx, -dy),
// (-dx, dy), (-dx, -dy) in that order, each n long, then the original.
//
// Threading: main thread only.

#include "platform/engine/type.h"
#include "platform/ui/shadow.h"

namespace Engine::UI {

class Outline : public Shadow {
    ENGINE_TYPE(Outline, "Engine.UI.Outline", Shadow)

public:
    Outline() = default;

    void ModifyMesh(VertexHelper& vertexHelper) override;
};

}  // namespace Engine::UI
