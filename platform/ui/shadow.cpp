/*
 * Draws a displaced, tinted duplicate beneath a graphic. ModifyMesh unpacks the mesh into one
 * static scratch vector, ApplyShadow doubles that vector in place, and the result replaces the
 * buffer's contents. A setter that changes a value marks the graphic dirty.
 */
#include "platform/ui/shadow.h"

#include "platform/math/mathf.h"
#include "platform/ui/set_property_utility.h"

namespace Engine::UI {

std::vector<UIVertex>& Shadow::SharedStream()
{
    static auto* stream = new std::vector<UIVertex>();  // never destroyed
    return *stream;
}

void Shadow::MarkGraphicDirty()
{
    if (Ref<Graphic> target = graphic()) target->SetVerticesDirty();
}

void Shadow::effectColor(const Color& value)
{
    if (SetPropertyUtility::SetColor(m_EffectColor, value)) MarkGraphicDirty();
}

void Shadow::effectDistance(const Vector2& value)
{
    // Clamping comes before the comparison: with 600 stored, setting 700 changes nothing and marks
    // nothing dirty.
    const Vector2 clamped{Mathf::Clamp(value.x, -kMaxEffectDistance, kMaxEffectDistance),
                          Mathf::Clamp(value.y, -kMaxEffectDistance, kMaxEffectDistance)};
    if (SetPropertyUtility::SetStruct(m_EffectDistance, clamped)) MarkGraphicDirty();
}

void Shadow::useGraphicAlpha(bool value)
{
    if (SetPropertyUtility::SetStruct(m_UseGraphicAlpha, value)) MarkGraphicDirty();
}

void Shadow::ApplyShadow(std::vector<UIVertex>& stream, Color32 color, size_t start, size_t end, float x,
                         float y) const
{
    for (size_t i = start; i < end; ++i) {
        // Taken by value, and the reference below only after push_back, because growing the vector
        // may move its storage.
        const UIVertex original = stream[i];
        stream.push_back(original);
        UIVertex& copy = stream[i];
        copy.position.x += x;
        copy.position.y += y;
        copy.color = color;
        // Integer division rounds down: effect alpha 128 with vertex alpha 200 gives 25600 / 255 =
        // 100.
        if (m_UseGraphicAlpha) copy.color.a = static_cast<uint8_t>(color.a * original.color.a / 255);
    }
}

void Shadow::ModifyMesh(VertexHelper& vertexHelper)
{
    std::vector<UIVertex>& stream = SharedStream();
    vertexHelper.GetUIVertexStream(stream);
    ApplyShadow(stream, m_EffectColor, 0, stream.size(), m_EffectDistance.x, m_EffectDistance.y);
    vertexHelper.Clear();
    vertexHelper.AddUIVertexTriangleStream(stream);
}

}  // namespace Engine::UI
