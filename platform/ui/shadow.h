#pragma once
// Shadow: a mesh effect that draws the graphic a second time, moved by
// effectDistance, in effectColor, underneath the original.
//
// Of the graphic's expanded triangle stream (n vertices) it makes a stream
// of 2n: vertex i (i < n) becomes the shadow copy, moved by (dx, dy) and
// coloured with effectColor as 32-bit colour (with useGraphicAlpha its
// alpha is effect alpha x vertex alpha / 255, in integers), and the
// unchanged vertex i follows at n + i. The stream goes back into the
// buffer with sequential indices, so the shadow triangles come first.
// Setters store only a changed value (exact comparison) and then mark the
// graphic's vertices dirty; each axis of effectDistance is clamped to
// -600..600.
//
// Threading: main thread only; the scratch stream is shared by every
// shadow and outline (one vertex rebuild at a time).

#include <cstddef>
#include <vector>

#include "platform/engine/type.h"
#include "platform/math/color.h"
#include "platform/math/color32.h"
#include "platform/math/vector2.h"
#include "platform/ui/base_mesh_effect.h"
#include "platform/ui/ui_vertex.h"

namespace Engine::UI {

class Shadow : public BaseMeshEffect {
    ENGINE_TYPE(Shadow, "Engine.UI.Shadow", BaseMeshEffect)

public:
    static constexpr float kMaxEffectDistance = 600.0f;

    Shadow() = default;

    // (0, 0, 0, 0.5) by default.
    const Color& effectColor() const { return m_EffectColor; }
    void effectColor(const Color& value);
    // (1, -1) by default.
    const Vector2& effectDistance() const { return m_EffectDistance; }
    void effectDistance(const Vector2& value);
    // True by default.
    bool useGraphicAlpha() const { return m_UseGraphicAlpha; }
    void useGraphicAlpha(bool value);

    void ModifyMesh(VertexHelper& vertexHelper) override;

protected:
    // Turns stream[start, end) into the copy moved by (x, y) in `color` and
    // appends the unchanged vertices of that range to the stream.
    void ApplyShadow(std::vector<UIVertex>& stream, Color32 color, size_t start, size_t end, float x,
                     float y) const;
    // The scratch stream of every shadow and outline.
    static std::vector<UIVertex>& SharedStream();
    void MarkGraphicDirty();

private:
    Color m_EffectColor{0.0f, 0.0f, 0.0f, 0.5f};
    Vector2 m_EffectDistance{1.0f, -1.0f};
    bool m_UseGraphicAlpha = true;
};

}  // namespace Engine::UI
