/*
 * Looks up the node's MeshFilter on each call and passes on its mesh's bounds, if any.
 */
#include "platform/render/mesh_renderer.h"

#include "platform/render/mesh_filter.h"

namespace Engine {

bool MeshRenderer::LocalBounds(Bounds& local) const
{
    Ref<MeshFilter> filter = GetComponent<MeshFilter>();
    if (!filter || !filter->sharedMesh()) return false;
    local = filter->sharedMesh()->bounds();
    return true;
}

}  // namespace Engine
