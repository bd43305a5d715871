/*
 * Runs ApplyShadow over the graphic's triangle stream once per diagonal of the effect distance,
 * then replaces the mesh with the result.
 */
#include "platform/ui/outline.h"

namespace Engine::UI {

void Outline::ModifyMesh(VertexHelper& vertexHelper)
{
    std::vector<UIVertex>& stream = SharedStream();
    vertexHelper.GetUIVertexStream(stream);
    const size_t count = stream.size();
    stream.reserve(count * 5);
    const Vector2& distance = effectDistance();
    const float offsets[4][2] = {
        {distance.x, distance.y}, {distance.x, -distance.y}, {-distance.x, distance.y}, {-distance.x, -distance.y}};
    size_t start = 0;
    for (const auto& offset : offsets) {
        ApplyShadow(stream, effectColor(), start, start + count, offset[0], offset[1]);
        // With 6 vertices the rounds take 0 to 6, 6 to 12, 12 to 18 and 18 to 24.
        start += count;
    }
    vertexHelper.Clear();
    vertexHelper.AddUIVertexTriangleStream(stream);
}

}  // namespace Engine::UI
