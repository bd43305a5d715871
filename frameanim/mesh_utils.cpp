/*
 * Builds the shared quad on first request and returns a reference to the one static handle, which
 * later calls reuse while its mesh exists.
 */
#include "frameanim/mesh_utils.h"

#include "platform/math/color.h"

namespace SpineToFrameAnimation {

const Engine::Ref<Engine::Mesh>& MeshUtils::mesh()
{
    static auto* quad = new Engine::Ref<Engine::Mesh>();  // never destroyed
    if (!*quad) {
        // Filled through a local handle and stored last, so an exception midway leaves the slot
        // empty for the next call.
        Engine::Ref<Engine::Mesh> made = Engine::NewObject<Engine::Mesh>();
        made->Name("frame");
        made->Flags(Engine::HideFlags::HideAndDontSave);
        made->SetVertices({{-0.5f, -0.5f, 0.0f}, {0.5f, -0.5f, 0.0f}, {-0.5f, 0.5f, 0.0f}, {0.5f, 0.5f, 0.0f}});
        made->SetUVs(0, {{0, 0, 0, 0}, {1, 0, 0, 0}, {0, 1, 0, 0}, {1, 1, 0, 0}});
        made->SetTriangles({0, 2, 1, 1, 2, 3}, 0);
        made->SetColors(std::vector<Engine::Color>(4, Engine::Color::White));
        made->RecalculateBounds();
        *quad = std::move(made);
    }
    return *quad;
}

}  // namespace SpineToFrameAnimation
