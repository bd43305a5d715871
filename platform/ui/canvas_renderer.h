#pragma once
// CanvasRenderer: what a UI graphic hands over for drawing: its mesh, its
// materials, its texture and the alpha texture of alpha-split sprites.
// Headless, it records them: this is the observable output of the UI layer
// that tests read. SetMesh copies the mesh into the renderer's own mesh
// (kept and refilled, so steady rebuilds allocate nothing once it has
// grown); Clear empties the mesh and drops materials and textures. The set
// counters count SetMesh and SetMaterial calls since creation.
//
// Graphics add one to their node when they need it.
// Threading: main thread only.

#include <cstdint>
#include <vector>

#include "platform/engine/component.h"
#include "platform/engine/type.h"
#include "platform/render/material.h"
#include "platform/render/mesh.h"
#include "platform/render/texture.h"

namespace Engine::UI {

class CanvasRenderer : public Component {
    ENGINE_TYPE(CanvasRenderer, "Engine.UI.CanvasRenderer", Component)

public:
    CanvasRenderer() = default;

    void Clear();

    void SetMesh(const Mesh& mesh);
    // The mesh last set; none before the first SetMesh.
    const Ref<Mesh>& GetMesh() const { return mesh_; }

    int32_t materialCount() const { return static_cast<int32_t>(materials_.size()); }
    // Fewer drops the materials beyond the count, more adds none slots.
    void materialCount(int32_t count);
    // An index outside 0..materialCount-1 logs an error and sets nothing.
    void SetMaterial(const Ref<Material>& material, int32_t index);
    // None outside 0..materialCount-1.
    Ref<Material> GetMaterial(int32_t index = 0) const;

    void SetTexture(const Ref<Texture>& texture) { texture_ = texture; }
    const Ref<Texture>& texture() const { return texture_; }
    void SetAlphaTexture(const Ref<Texture>& texture) { alphaTexture_ = texture; }
    const Ref<Texture>& alphaTexture() const { return alphaTexture_; }

    int32_t meshSetCount() const { return meshSetCount_; }
    int32_t materialSetCount() const { return materialSetCount_; }

private:
    Ref<Mesh> mesh_;
    std::vector<Ref<Material>> materials_;
    Ref<Texture> texture_;
    Ref<Texture> alphaTexture_;
    int32_t meshSetCount_ = 0;
    int32_t materialSetCount_ = 0;
};

}  // namespace Engine::UI
