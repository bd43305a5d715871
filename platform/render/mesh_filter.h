#pragma once
// MeshFilter: the component that tells a node's mesh renderer which mesh to
// draw. It only holds the mesh; whoever made the mesh owns it.
//
// Lifetime: a component (SceneNode::AddComponent). sharedMesh reads none
// once the mesh is destroyed.
// Threading: main thread only.

#include "platform/engine/component.h"
#include "platform/engine/type.h"
#include "platform/render/mesh.h"

namespace Engine {

class MeshFilter : public Component {
    ENGINE_TYPE(MeshFilter, "Engine.MeshFilter", Component)

public:
    MeshFilter() = default;

    const Ref<Mesh>& sharedMesh() const { return sharedMesh_; }
    void sharedMesh(Ref<Mesh> mesh) { sharedMesh_ = std::move(mesh); }

private:
    Ref<Mesh> sharedMesh_;
};

}  // namespace Engine
