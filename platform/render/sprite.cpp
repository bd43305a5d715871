/*
 * Validates sprite values in the two factories, which throw before an object exists, then lets the
 * private constructor store them and build a default quad through OverrideGeometry. Later code
 * relies on those checks, for example when it divides by pixelsPerUnit_. Mesh vertices come from
 * rect_ and pivot_, while texture coordinates come from textureRect_; the two rects can differ for
 * packed sprites.
 */
#include "platform/render/sprite.h"

#include <cmath>

#include "platform/core/exceptions.h"
#include "platform/math/mathf.h"

namespace Engine {

namespace {

bool Finite(const Rect& rect)
{
    return std::isfinite(rect.x) && std::isfinite(rect.y) && std::isfinite(rect.width) && std::isfinite(rect.height);
}

bool Finite(const Vector2& v) { return std::isfinite(v.x) && std::isfinite(v.y); }

bool Finite(const Vector4& v)
{
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z) && std::isfinite(v.w);
}

// Edges count as inside, and a NaN fails. A negative size could slip through, so callers check
// sizes first or pass a zero size.
bool Inside(const Rect& inner, float width, float height)
{
    return inner.x >= 0.0f && inner.y >= 0.0f && inner.xMax() <= width && inner.yMax() <= height;
}

void Check(bool condition, const char* message)
{
    if (!condition) throw ArgumentException(message);
}

void CheckCommon(const Ref<Texture2D>& texture, const Rect& rect, const Vector2& pivot, float pixelsPerUnit,
                 const Vector4& border)
{
    // Comes first because both factories read the texture's size right after this function
    // returns.
    if (!texture) throw ArgumentNullException("A sprite needs a texture", "texture");
    // The range checks below cannot replace this one: an infinite border or pixelsPerUnit would
    // pass them. The pivot has no range limit, so it may lie outside the rect.
    Check(Finite(rect) && Finite(pivot) && Finite(border) && std::isfinite(pixelsPerUnit),
          "Sprite values must be finite");
    Check(rect.width >= 0.0f && rect.height >= 0.0f, "A sprite's rect must not have a negative size");
    Check(border.x >= 0.0f && border.y >= 0.0f && border.z >= 0.0f && border.w >= 0.0f,
          "A sprite's border must not be negative");
    Check(pixelsPerUnit > 0.0f, "A sprite's pixels per unit must be above 0");
}

// Texture coordinates divide by the texture size; an axis without pixels
// divides by 1 (its texture rect is then 0 wide, at 0).
float TextureAxis(int32_t size) { return size > 0 ? static_cast<float>(size) : 1.0f; }

}  // namespace

Ref<Sprite> Sprite::Create(const Ref<Texture2D>& texture, const Rect& rect, const Vector2& pivot, float pixelsPerUnit,
                           const Vector4& border)
{
    CheckCommon(texture, rect, pivot, pixelsPerUnit, border);
    Check(Inside(rect, static_cast<float>(texture->width()), static_cast<float>(texture->height())),
          "A sprite's rect must lie inside its texture");
    // The same rect serves as sprite rect and texture rect with a zero offset, which makes
    // padding() come out as zero.
    return ObjectAccess::Construct<Sprite>(texture, rect, rect, Vector2::Zero, pivot, pixelsPerUnit, border, false);
}

Ref<Sprite> Sprite::CreatePacked(const Ref<Texture2D>& atlas, const Rect& rect, const Rect& textureRect,
                                 const Vector2& textureRectOffset, const Vector2& pivot, float pixelsPerUnit,
                                 const Vector4& border)
{
    // The rect's position is not tested against the atlas; its size is what limits the trimmed
    // pixels below.
    CheckCommon(atlas, rect, pivot, pixelsPerUnit, border);
    Check(Finite(textureRect) && Finite(textureRectOffset), "Sprite values must be finite");
    Check(textureRect.width >= 0.0f && textureRect.height >= 0.0f,
          "A sprite's texture rect must not have a negative size");
    Check(Inside(textureRect, static_cast<float>(atlas->width()), static_cast<float>(atlas->height())),
          "A sprite's texture rect must lie inside its texture");
    // Keeps the padding from going negative. With a 100 x 80 rect, a 60 x 50 texture rect at
    // offset (30, 20) reaches (90, 70) and fits.
    Check(Inside({textureRectOffset, textureRect.size()}, rect.width, rect.height),
          "A packed sprite's pixels must lie inside its rect");
    return ObjectAccess::Construct<Sprite>(atlas, rect, textureRect, textureRectOffset, pivot, pixelsPerUnit, border,
                                           true);
}

Sprite::Sprite(Ref<Texture2D> texture, const Rect& rect, const Rect& textureRect, const Vector2& textureRectOffset,
               const Vector2& pivot, float pixelsPerUnit, const Vector4& border, bool packed)
    : texture_(std::move(texture)),
      rect_(rect),
      textureRect_(textureRect),
      textureRectOffset_(textureRectOffset),
      pivot_(pivot.x * rect.width, pivot.y * rect.height),
      pixelsPerUnit_(pixelsPerUnit),
      border_(border),
      packed_(packed)
{
    // Runs in the body because OverrideGeometry reads rect_, pivot_ and pixelsPerUnit_, which must
    // be set by then. A 100 x 80 rect with pivot (0.5, 0.5) stores the pivot as (50, 40); at 100
    // pixels per unit its lower-left corner becomes (-0.5, -0.4).
    OverrideGeometry({{0.0f, 0.0f}, {0.0f, rect.height}, {rect.width, rect.height}, {rect.width, 0.0f}},
                     {0, 1, 2, 2, 3, 0});
}

Vector4 Sprite::padding() const
{
    // Right and top are what remains after the offset and the visible size: 100 wide, 60 visible,
    // offset 30 gives 30 left and 10 right.
    return {textureRectOffset_.x, textureRectOffset_.y, rect_.width - textureRect_.width - textureRectOffset_.x,
            rect_.height - textureRect_.height - textureRectOffset_.y};
}

Vector2 Sprite::TextureCoordinate(float x, float y) const
{
    return {x / TextureAxis(texture_->width()), y / TextureAxis(texture_->height())};
}

Vector4 Sprite::outerUV() const
{
    const Vector2 min = TextureCoordinate(textureRect_.xMin(), textureRect_.yMin());
    const Vector2 max = TextureCoordinate(textureRect_.xMax(), textureRect_.yMax());
    return {min.x, min.y, max.x, max.y};
}

Vector4 Sprite::innerUV() const
{
    // A border counts from the rect's edge; the trimmed padding is not in
    // the texture, so the line sits border - padding inside the texture rect.
    const Vector4 pad = padding();
    // With 30 pixels trimmed on the left, a border of 40 lies 10 inside the texture rect. A border
    // of 20 falls within the trimmed strip, gives -10 and is clamped to the texture rect's edge.
    const float left = Mathf::Clamp(border_.x - pad.x, 0.0f, textureRect_.width);
    const float bottom = Mathf::Clamp(border_.y - pad.y, 0.0f, textureRect_.height);
    const float right = Mathf::Clamp(border_.z - pad.z, 0.0f, textureRect_.width);
    const float top = Mathf::Clamp(border_.w - pad.w, 0.0f, textureRect_.height);
    // Left and bottom are measured from the minimum edges, right and top back from the maximum
    // edges.
    const Vector2 min = TextureCoordinate(textureRect_.xMin() + left, textureRect_.yMin() + bottom);
    const Vector2 max = TextureCoordinate(textureRect_.xMax() - right, textureRect_.yMax() - top);
    return {min.x, min.y, max.x, max.y};
}

void Sprite::OverrideGeometry(const std::vector<Vector2>& pixelVertices, const std::vector<uint16_t>& triangles)
{
    // All checks come before the first change, so a throw leaves the previous mesh whole. A vertex
    // is tested as a rect of zero size, which allows points exactly on the rect's edges.
    for (const Vector2& vertex : pixelVertices) {
        Check(Finite(vertex) && Inside({vertex, Vector2::Zero}, rect_.width, rect_.height),
              "A sprite's vertices must lie inside its rect");
    }
    Check(triangles.size() % 3 == 0, "A sprite's triangles must come in threes");
    for (uint16_t index : triangles) {
        // With no vertices every index fails, so an empty mesh needs an empty triangle list too.
        Check(index < pixelVertices.size(), "A sprite's triangles must refer to its vertices");
    }
    vertices_.clear();
    for (const Vector2& vertex : pixelVertices) {
        // Stored relative to the pivot and already scaled; the pixel positions are not kept.
        vertices_.push_back({(vertex.x - pivot_.x) / pixelsPerUnit_, (vertex.y - pivot_.y) / pixelsPerUnit_});
    }
    triangles_ = triangles;
}

}  // namespace Engine
