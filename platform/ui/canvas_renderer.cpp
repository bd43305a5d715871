/*
 * Keeps the latest mesh, materials and textures a graphic hands over, so that they can be read
 * back. The slot count has to be set before the materials are, because SetMaterial writes into
 * existing slots and does not add them.
 */
#include "platform/ui/canvas_renderer.h"

#include <fmt/format.h>

#include "platform/core/log.h"

namespace Engine::UI {

void CanvasRenderer::Clear()
{
    if (mesh_) mesh_->Clear();
    // This drops the slots too, so after Clear SetMaterial is refused until materialCount makes
    // room again.
    materials_.clear();
    texture_.Reset();
    alphaTexture_.Reset();
}

void CanvasRenderer::SetMesh(const Mesh& mesh)
{
    if (!mesh_) {
        mesh_ = NewObject<Mesh>();
        mesh_->Name("CanvasRenderer");
        mesh_->Flags(HideFlags::HideAndDontSave);
    }
    mesh_->CopyFrom(mesh);
    ++meshSetCount_;
}

void CanvasRenderer::materialCount(int32_t count) { materials_.resize(static_cast<size_t>(count < 0 ? 0 : count)); }

void CanvasRenderer::SetMaterial(const Ref<Material>& material, int32_t index)
{
    if (index < 0 || index >= materialCount()) {
        Log::Error(fmt::format("CanvasRenderer \"{}\": material index {} is outside its {} materials", Name(), index,
                               materialCount()));
        return;
    }
    materials_[static_cast<size_t>(index)] = material;
    ++materialSetCount_;
}

Ref<Material> CanvasRenderer::GetMaterial(int32_t index) const
{
    if (index < 0 || index >= materialCount()) return {};
    return materials_[static_cast<size_t>(index)];
}

}  // namespace Engine::UI
