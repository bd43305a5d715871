#pragma once
// Sprite: a rectangle of a texture drawn as one picture, with the nine-slice
// border, the pixels-per-unit scale and its own 2D mesh that UI images and
// world-space bars draw it with.
//
// Units: rect, border, padding and texture rect are sprite pixels; the mesh
// vertices are the sprite's own mesh units, (pixel - pivot) / pixelsPerUnit.
// A sprite made by Create shows the texture's pixels inside `rect`; one made
// by CreatePacked was trimmed into an atlas: its visible pixels sit at
// `textureRect` of the atlas, `textureRectOffset` from the rect's lower-left
// corner, and the trimmed strips are its padding.
//
// Every value is checked when the sprite is made (finite, sizes and borders
// not negative, pixels per unit above 0, the texture rect inside the
// texture), so images and bars can divide by its sizes without further
// checks other than for zero. Apart from the alpha-split texture and the
// mesh (OverrideGeometry) a sprite does not change.
//
// Lifetime: an engine object (Create / Destroy); refs keep it readable.
// Threading: main thread only.

#include <cstdint>
#include <vector>

#include "platform/engine/object.h"
#include "platform/engine/type.h"
#include "platform/math/rect.h"
#include "platform/math/vector2.h"
#include "platform/math/vector4.h"
#include "platform/render/texture_2d.h"

namespace Engine {

class Sprite : public Object {
    ENGINE_TYPE(Sprite, "Engine.Sprite", Object)

public:
    // A sprite showing `rect` of texture. pivot is normalised (0..1 spans
    // the rect); border is (left, bottom, right, top) in pixels. Throws
    // ArgumentException for bad values (see the header comment).
    static Ref<Sprite> Create(const Ref<Texture2D>& texture, const Rect& rect, const Vector2& pivot,
                              float pixelsPerUnit = 100.0f, const Vector4& border = {});
    // A sprite of size rect.size whose visible pixels were trimmed into
    // atlas at textureRect, placed textureRectOffset into the rect.
    static Ref<Sprite> CreatePacked(const Ref<Texture2D>& atlas, const Rect& rect, const Rect& textureRect,
                                    const Vector2& textureRectOffset, const Vector2& pivot,
                                    float pixelsPerUnit = 100.0f, const Vector4& border = {});

    const Ref<Texture2D>& texture() const { return texture_; }
    // The separate alpha texture of a compressed atlas; none by default.
    const Ref<Texture2D>& associatedAlphaSplitTexture() const { return alphaSplitTexture_; }
    void associatedAlphaSplitTexture(Ref<Texture2D> texture) { alphaSplitTexture_ = std::move(texture); }

    const Rect& rect() const { return rect_; }
    const Rect& textureRect() const { return textureRect_; }
    const Vector2& textureRectOffset() const { return textureRectOffset_; }
    bool packed() const { return packed_; }
    // In pixels from the rect's lower-left corner.
    Vector2 pivot() const { return pivot_; }
    float pixelsPerUnit() const { return pixelsPerUnit_; }
    // (left, bottom, right, top) in pixels.
    const Vector4& border() const { return border_; }

    // The trimmed strips (left, bottom, right, top) in pixels; zero unless packed.
    Vector4 padding() const;
    // textureRect's (xMin, yMin, xMax, yMax) in texture coordinates.
    Vector4 outerUV() const;
    // The border lines (left, bottom, right, top) in texture coordinates.
    Vector4 innerUV() const;
    // The smallest size that shows both borders: (left + right, bottom + top).
    Vector2 minSize() const { return {border_.x + border_.z, border_.y + border_.w}; }

    // The sprite's own mesh, in mesh units; by default the rect's corners
    // lower-left, upper-left, upper-right, lower-right with the triangles
    // (0, 1, 2), (2, 3, 0).
    const std::vector<Vector2>& vertices() const { return vertices_; }
    const std::vector<uint16_t>& triangles() const { return triangles_; }
    // Replaces the mesh; vertices in rect pixels (0..size). Throws
    // ArgumentException for a vertex outside the rect or not finite, or
    // triangles that are not whole or refer to no vertex.
    void OverrideGeometry(const std::vector<Vector2>& pixelVertices, const std::vector<uint16_t>& triangles);

private:
    friend struct ObjectAccess;

    Sprite(Ref<Texture2D> texture, const Rect& rect, const Rect& textureRect, const Vector2& textureRectOffset,
           const Vector2& pivot, float pixelsPerUnit, const Vector4& border, bool packed);

    // Texture coordinates of a point in texture pixels.
    Vector2 TextureCoordinate(float x, float y) const;

    Ref<Texture2D> texture_;
    Ref<Texture2D> alphaSplitTexture_;
    Rect rect_;
    Rect textureRect_;
    Vector2 textureRectOffset_;
    Vector2 pivot_;
    float pixelsPerUnit_;
    Vector4 border_;
    bool packed_;
    std::vector<Vector2> vertices_;
    std::vector<uint16_t> triangles_;
};

}  // namespace Engine
