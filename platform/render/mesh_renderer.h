#pragma once
// MeshRenderer: the renderer of the mesh in the node's MeshFilter (see
// renderer.h for what a renderer keeps). Its automatic bounds are that
// mesh's bounds under the node's transform.
//
// Lifetime: a component (SceneNode::AddComponent).
// Threading: main thread only.

#include "platform/engine/type.h"
#include "platform/render/renderer.h"

namespace Engine {

class MeshRenderer : public Renderer {
    ENGINE_TYPE(MeshRenderer, "Engine.MeshRenderer", Renderer)

public:
    MeshRenderer() = default;

protected:
    bool LocalBounds(Bounds& local) const override;
};

}  // namespace Engine
