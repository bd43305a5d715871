#include "platform/ui/raw_image.h"

#include "platform/render/texture_2d.h"
#include "platform/ui/set_property_utility.h"

namespace Engine::UI {

float RawImage::UVScale(int32_t size, float texelSize)
{
    return size > 0 ? static_cast<float>(size) * texelSize : 1.0f;
}

RawImage::RawImage() { useLegacyMeshGeneration(false); }

void RawImage::texture(const Ref<Texture>& value)
{
    if (!SetPropertyUtility::SetClass(m_Texture, value)) return;
    SetVerticesDirty();
    SetMaterialDirty();
}

void RawImage::uvRect(const Rect& value)
{
    if (SetPropertyUtility::SetStruct(m_UVRect, value)) SetVerticesDirty();
}

Ref<Texture> RawImage::mainTexture() const
{
    if (m_Texture) return m_Texture;
    if (Ref<Material> own = material(); own && own->mainTexture()) return own->mainTexture();
    return Texture2D::whiteTexture();
}

void RawImage::SetNativeSize()
{
    Ref<Texture> shown = mainTexture();
    Ref<RectTransform> rect = rectTransform();
    if (!shown || !rect) return;
    // With the anchors together the parent's size adds nothing, so sizeDelta is the size itself: a
    // 256 x 128 texture with a uvRect 0.5 wide and 1 high gives 128 x 128.
    rect->anchorMax(rect->anchorMin());
    rect->sizeDelta({static_cast<float>(shown->width()) * m_UVRect.width,
                     static_cast<float>(shown->height()) * m_UVRect.height});
}

void RawImage::OnPopulateMesh(VertexHelper& vertexHelper)
{
    // Cleared before the texture is checked, so that without one the mesh ends up empty instead of
    // keeping old vertices.
    vertexHelper.Clear();
    Ref<Texture> shown = mainTexture();
    if (!shown) return;
    const Rect rect = GetPixelAdjustedRect();
    const Vector2 texel = shown->texelSize();
    const float scaleX = UVScale(shown->width(), texel.x);
    const float scaleY = UVScale(shown->height(), texel.y);
    const Color32 color32 = m_Color;
    const Rect& uv = m_UVRect;
    vertexHelper.AddVert({rect.xMin(), rect.yMin()}, color32, {uv.xMin() * scaleX, uv.yMin() * scaleY});
    vertexHelper.AddVert({rect.xMin(), rect.yMax()}, color32, {uv.xMin() * scaleX, uv.yMax() * scaleY});
    vertexHelper.AddVert({rect.xMax(), rect.yMax()}, color32, {uv.xMax() * scaleX, uv.yMax() * scaleY});
    vertexHelper.AddVert({rect.xMax(), rect.yMin()}, color32, {uv.xMax() * scaleX, uv.yMin() * scaleY});
    vertexHelper.AddTriangle(0, 1, 2);
    vertexHelper.AddTriangle(2, 3, 0);
}

}  // namespace Engine::UI
