#pragma once
// RawImage: a graphic that draws a texture (or part of it) over its rect.
//
// mainTexture: `texture` when set, else the material's main texture, else
// white. The mesh: when there is a main texture, one quad over the pixel-
// adjusted rect in the graphic's colour, vertices lower-left, upper-left,
// upper-right, lower-right with the uvRect's corners as uv0 (scaled by
// texture size x texel size: 1 for whole textures, and for an axis of
// size 0), triangles (0, 1, 2) and (2, 3, 0).
// Setting `texture` (by identity) marks vertices and material dirty;
// setting `uvRect` (exactly) marks the vertices dirty.
//
// Threading: main thread only.

#include "platform/engine/type.h"
#include "platform/math/rect.h"
#include "platform/ui/maskable_graphic.h"

namespace Engine::UI {

class RawImage : public MaskableGraphic {
    ENGINE_TYPE(RawImage, "Engine.UI.RawImage", MaskableGraphic)

public:
    RawImage();

    const Ref<Texture>& texture() const { return m_Texture; }
    void texture(const Ref<Texture>& value);
    // (0, 0, 1, 1) by default: the whole texture.
    const Rect& uvRect() const { return m_UVRect; }
    void uvRect(const Rect& value);

    Ref<Texture> mainTexture() const override;
    // With a main texture: anchors together, size = texture size x uvRect size.
    void SetNativeSize() override;

protected:
    void OnPopulateMesh(VertexHelper& vertexHelper) override;

    // Texture size x texel size on one axis (about 1), the factor texture
    // coordinates are scaled by; 1 on an axis without pixels, whose texel
    // size is infinite, so a zero-size texture keeps the coordinates finite.
    static float UVScale(int32_t size, float texelSize);

    Ref<Texture> m_Texture;
    Rect m_UVRect{0.0f, 0.0f, 1.0f, 1.0f};
};

}  // namespace Engine::UI
