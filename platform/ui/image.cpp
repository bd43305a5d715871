/*
 * Draws a sprite as a UI graphic: it chooses texture and material, reports preferred sizes, builds
 * the mesh and tests pointer hits against the texture's alpha. OnPopulateMesh picks a generator by
 * type, and each generator clears the vertex helper before adding its quads. Sliced and tiled
 * meshes start from ComputeSlicedGrid, and the hit test builds its grid from the same functions,
 * so a point maps to the texture coordinates drawn there. Mesh generators that use the shared
 * static scratch arrays must hold a ScratchScope, which refuses nesting; hit tests work on local
 * arrays instead.
 */
#include "platform/ui/image.h"

#include <cmath>
#include <string>

#include "platform/core/exceptions.h"
#include "platform/core/log.h"
#include "platform/engine/test_reset.h"
#include "platform/math/mathf.h"
#include "platform/render/texture_2d.h"
#include "platform/ui/canvas.h"
#include "platform/ui/rect_transform_utility.h"
#include "platform/ui/set_property_utility.h"

namespace Engine::UI {

namespace {

// True while a ScratchScope lives. One flag covers all images, because the scratch arrays are
// shared between them.
bool scratchInUse = false;

// The cached alpha-split default material (s_ETC1DefaultUI); leaked like
// every process-wide engine value, dropped by the test reset.
Ref<Material>& ETC1DefaultUI()
{
    static auto* slot = new Ref<Material>();
    return *slot;
}

[[maybe_unused]] const bool kResetRegistered =
    (RegisterTestReset("ui.image", [] { ETC1DefaultUI().Reset(); }), true);

// The most quads one mesh takes: its vertex count must stay below the limit.
constexpr int64_t kMaxQuads = (VertexHelper::kMaxVertexCount - 1) / 4;
// Tile counts are capped per axis, so that their products fit 64 bits.
constexpr float kMaxTilesPerAxis = 1073741824.0f;  // 2^30

// NaN is replaced before clamping, since a clamp made of comparisons can let it through.
float ClampedFillAmount(float value) { return std::isnan(value) ? 0.0f : Mathf::Clamp01(value); }

bool IsRadial(FillMethod method)
{
    return method == FillMethod::Radial90 || method == FillMethod::Radial180 || method == FillMethod::Radial360;
}

// Segments of the centre span [v1, v2] tiled every `tile`: 0 without a
// span, 1 when the centre is stretched (no usable tile size).
int64_t CentreSegments(const std::array<float, 4>& v, float tile)
{
    // Written as a negated comparison so that a NaN span also counts as empty.
    const float span = v[2] - v[1];
    if (!(span > 0.0f)) return 0;
    if (!(tile > 0.0f) || !std::isfinite(tile)) return 1;
    // A partly visible last tile counts as a whole segment: a span of 250 with tiles of 100 gives
    // 3.
    const float count = Mathf::Ceil(span / tile);
    return count >= kMaxTilesPerAxis ? static_cast<int64_t>(kMaxTilesPerAxis) : static_cast<int64_t>(count);
}

// Uses the same comparisons as ForEachSegment, so that the quad count worked out in advance
// matches what is drawn. A border without width counts as nothing.
int64_t BorderSegments(const std::array<float, 4>& v) { return (v[1] > v[0] ? 1 : 0) + (v[3] > v[2] ? 1 : 0); }

// Calls segment(v0, v1, u0, u1, isCentre) for each drawn segment of an
// axis, in order (docs/ui.md, Tiled).
template <class Segment>
void ForEachSegment(const std::array<float, 4>& v, const std::array<float, 4>& u, float tile, int64_t centreCount,
                    Segment segment)
{
    if (v[1] > v[0]) segment(v[0], v[1], u[0], u[1], false);
    // A tile size of 0 is ComputeTileLayout's mark for a stretched centre, which is drawn as one
    // segment over the full texture range.
    if (centreCount == 1 && !(tile > 0.0f)) {
        segment(v[1], v[2], u[1], u[2], true);
    } else {
        for (int64_t j = 0; j < centreCount; ++j) {
            const float start = v[1] + static_cast<float>(j) * tile;
            // Each edge is computed from v[1] rather than added up, so rounding errors do not
            // build up over many tiles. The last tile is cut off at v[2].
            const float end = Mathf::Min(v[1] + static_cast<float>(j + 1) * tile, v[2]);
            if (!(end > start)) continue;  // rounding left nothing of the last tile
            // A cut tile shows the matching part of the texture: 50 units of a 100-unit tile use
            // the first half of the range from u[1] to u[2].
            segment(start, end, u[1], u[1] + (u[2] - u[1]) * ((end - start) / tile), true);
        }
    }
    if (v[3] > v[2]) segment(v[2], v[3], u[2], u[3], false);
}

}  // namespace

// The sliced grid of a Tiled image with its (possibly enlarged) tiles.
struct Image::TileLayout {
    AxisGrid x;
    AxisGrid y;
    // Centre segments per axis, counted with the final tile size; 0 means that the axis has no
    // centre span.
    int64_t centreX = 0;
    int64_t centreY = 0;
    // Set when the tiles had to grow to respect the quad limit. GenerateTiledSprite logs it; the
    // hit test only uses the resulting tile size.
    bool enlarged = false;
};

Image::ScratchScope::ScratchScope()
{
    // Throws before the flag is touched. The destructor of a scope whose constructor threw does
    // not run, so the outer scope keeps its claim on the arrays.
    if (scratchInUse) {
        throw InvalidOperationException(
            "An image's mesh population started inside another one: the shared scratch arrays are in use");
    }
    scratchInUse = true;
}

// Also runs when mesh generation leaves by an exception, so one failed image does not block the
// next ones.
Image::ScratchScope::~ScratchScope() { scratchInUse = false; }

Image::Image() { useLegacyMeshGeneration(false); }

void Image::sprite(const Ref<Sprite>& value)
{
    // A new sprite can change the texture, the material and the preferred size, so more than the
    // vertices is marked dirty.
    if (SetPropertyUtility::SetClass(m_Sprite, value)) SetAllDirty();
}

void Image::overrideSprite(const Ref<Sprite>& value)
{
    if (SetPropertyUtility::SetClass(m_OverrideSprite, value)) SetAllDirty();
}

void Image::type(Type value)
{
    if (SetPropertyUtility::SetStruct(m_Type, value)) SetVerticesDirty();
}

void Image::preserveAspect(bool value)
{
    if (SetPropertyUtility::SetStruct(m_PreserveAspect, value)) SetVerticesDirty();
}

void Image::fillCenter(bool value)
{
    if (SetPropertyUtility::SetStruct(m_FillCenter, value)) SetVerticesDirty();
}

void Image::fillMethod(FillMethod value)
{
    if (SetPropertyUtility::SetStruct(m_FillMethod, value)) SetVerticesDirty();
}

void Image::fillAmount(float value)
{
    // The value is clamped before it is compared, so setting 2 on an image already filled to 1
    // changes nothing and causes no rebuild.
    if (SetPropertyUtility::SetStruct(m_FillAmount, ClampedFillAmount(value))) SetVerticesDirty();
}

void Image::fillClockwise(bool value)
{
    if (SetPropertyUtility::SetStruct(m_FillClockwise, value)) SetVerticesDirty();
}

void Image::fillOrigin(int32_t value)
{
    if (SetPropertyUtility::SetStruct(m_FillOrigin, value)) SetVerticesDirty();
}

bool Image::hasBorder() const
{
    Ref<Sprite> shown = activeSprite();
    if (!shown) return false;
    const Vector4& border = shown->border();
    return border.x != 0.0f || border.y != 0.0f || border.z != 0.0f || border.w != 0.0f;
}

// Sprite pixels per canvas unit, used to turn sprite measurements into rect units. A sprite at 200
// on a canvas at 100 gives 2, so 64 pixels cover 32 units. A quotient that is zero, negative or
// not finite becomes 1, which lets callers divide by the result unchecked.
float Image::pixelsPerUnit() const
{
    Ref<Sprite> shown = activeSprite();
    const float spritePixelsPerUnit = shown ? shown->pixelsPerUnit() : 100.0f;
    Ref<Canvas> drawnOn = canvas();
    const float referencePixelsPerUnit = drawnOn ? drawnOn->referencePixelsPerUnit() : 100.0f;
    const float quotient = spritePixelsPerUnit / referencePixelsPerUnit;
    return std::isfinite(quotient) && quotient > 0.0f ? quotient : 1.0f;
}

Ref<Texture> Image::mainTexture() const
{
    // An active sprite decides alone, even if it has no texture; the material's texture and then
    // the white one are used only without a sprite.
    if (Ref<Sprite> shown = activeSprite()) return shown->texture();
    if (Ref<Material> drawnWith = material(); drawnWith && drawnWith->mainTexture()) return drawnWith->mainTexture();
    return Texture2D::whiteTexture();
}

Ref<Material> Image::material() const
{
    // A material set explicitly wins over the alpha-split default, even when the sprite has a
    // separate alpha texture.
    if (m_Material) return m_Material;
    Ref<Sprite> shown = activeSprite();
    if (shown && shown->associatedAlphaSplitTexture()) return defaultETC1GraphicMaterial();
    return defaultMaterial();
}

Ref<Material> Image::defaultETC1GraphicMaterial()
{
    Ref<Material>& cached = ETC1DefaultUI();
    // Fetched on first use, and again if the cached reference no longer tests as valid.
    if (!cached) cached = Canvas::GetETC1SupportedCanvasMaterial();
    return cached;
}

void Image::UpdateMaterial()
{
    MaskableGraphic::UpdateMaterial();
    Ref<CanvasRenderer> renderer = canvasRenderer();
    if (!IsActive() || !renderer) return;
    // Always set, so that a previous sprite's alpha texture does not linger.
    Ref<Sprite> shown = activeSprite();
    renderer->SetAlphaTexture(shown ? Ref<Texture>(shown->associatedAlphaSplitTexture()) : Ref<Texture>());
}

void Image::SetNativeSize()
{
    Ref<Sprite> shown = activeSprite();
    Ref<RectTransform> rect = rectTransform();
    if (!shown || !rect) return;
    const float scale = pixelsPerUnit();
    // Joining the anchors makes sizeDelta the full size instead of a difference from the parent's
    // size. A sprite of 200 by 100 pixels at a scale of 2 then becomes 100 by 50 units.
    rect->anchorMax(rect->anchorMin());
    rect->sizeDelta({shown->rect().width / scale, shown->rect().height / scale});
    SetAllDirty();
}

float Image::preferredWidth() const
{
    Ref<Sprite> shown = activeSprite();
    if (!shown) return 0.0f;
    // Sliced and tiled images can repeat or stretch their centre, so they ask only for the
    // sprite's minimum size; the other types ask for its full rect.
    if (m_Type == Type::Sliced || m_Type == Type::Tiled) return shown->minSize().x / pixelsPerUnit();
    return shown->rect().width / pixelsPerUnit();
}

float Image::preferredHeight() const
{
    Ref<Sprite> shown = activeSprite();
    if (!shown) return 0.0f;
    if (m_Type == Type::Sliced || m_Type == Type::Tiled) return shown->minSize().y / pixelsPerUnit();
    return shown->rect().height / pixelsPerUnit();
}

// Loaded values bypass the setters, so the fill amount is clamped again here. Linear methods have
// origins 0 and 1 and radial ones 0 to 3: an origin of 2 is reset to 0 for Horizontal but kept for
// Radial90.
void Image::OnAfterDeserialize()
{
    const bool linear = m_FillMethod == FillMethod::Horizontal || m_FillMethod == FillMethod::Vertical;
    if (m_FillOrigin < 0 || (linear && m_FillOrigin > 1) || (IsRadial(m_FillMethod) && m_FillOrigin > 3)) {
        m_FillOrigin = 0;
    }
    m_FillAmount = ClampedFillAmount(m_FillAmount);
}

void Image::OnPopulateMesh(VertexHelper& vertexHelper)
{
    // The generators below use the active sprite without checking it, so an image without one must
    // leave here.
    if (!activeSprite()) {
        MaskableGraphic::OnPopulateMesh(vertexHelper);
        return;
    }
    switch (m_Type) {
    case Type::Simple:
        GenerateSimpleSprite(vertexHelper, m_PreserveAspect);
        break;
    case Type::Sliced:
        GenerateSlicedSprite(vertexHelper);
        break;
    case Type::Tiled:
        GenerateTiledSprite(vertexHelper);
        break;
    case Type::Filled:
        GenerateFilledSprite(vertexHelper, m_PreserveAspect);
        break;
    default:
        vertexHelper.Clear();  // a type this graphic does not know draws nothing
        break;
    }
}

// Returns the edges to draw as left, bottom, right, top in the rect's local space, with the
// sprite's transparent padding left out.
Vector4 Image::GetDrawingDimensions(bool shouldPreserveAspect) const
{
    Ref<Sprite> shown = activeSprite();
    const Vector4 padding = shown ? shown->padding() : Vector4();
    const Vector2 size = shown ? shown->rect().size() : Vector2();
    Rect r = GetPixelAdjustedRect();
    if (shouldPreserveAspect && size.x > 0.0f && size.y > 0.0f) {
        const Ref<RectTransform> rect = rectTransform();
        const Vector2 pivot = rect ? rect->pivot() : Vector2(0.5f, 0.5f);
        // Cross-multiplied ratios: a side of the rect may be 0.
        if (size.x * r.height > r.width * size.y) {
            // The sprite is wider in proportion than the rect, so the width stays and the height
            // shrinks, with the pivot sharing out the spare room. A 200 by 100 sprite in a 100 by
            // 100 rect becomes 100 by 50, and a pivot.y of 0.5 raises its bottom edge by 25.
            const float height = r.width * size.y / size.x;
            r.y += (r.height - height) * pivot.y;
            r.height = height;
        } else {
            const float width = r.height * size.x / size.y;
            r.x += (r.width - width) * pivot.x;
            r.width = width;
        }
    }
    // Padding is applied as a fraction of the sprite's size: 10 pixels of 100 move the edge in by
    // a tenth of the rect. A sprite side of 0 uses the whole rect instead of dividing by it.
    const float left = size.x > 0.0f ? padding.x / size.x : 0.0f;
    const float bottom = size.y > 0.0f ? padding.y / size.y : 0.0f;
    const float right = size.x > 0.0f ? (size.x - padding.z) / size.x : 1.0f;
    const float top = size.y > 0.0f ? (size.y - padding.w) / size.y : 1.0f;
    return {r.x + r.width * left, r.y + r.height * bottom, r.x + r.width * right, r.y + r.height * top};
}

// Fits the borders to the rect in two steps per axis. They are first scaled by the ratio of the
// adjusted to the original rect, then shrunk together if they would overlap: borders of 30 and 30
// in an unadjusted width of 40 become 20 and 20.
Vector4 Image::GetAdjustedBorders(Vector4 border, const Rect& adjustedRect) const
{
    Ref<RectTransform> rect = rectTransform();
    const Rect originalRect = rect ? rect->rect() : adjustedRect;
    auto fitAxis = [](float& leading, float& trailing, float original, float adjusted) {
        if (original != 0.0f) {
            const float ratio = adjusted / original;
            leading *= ratio;
            trailing *= ratio;
        }
        const float combined = leading + trailing;
        if (adjusted < combined && combined != 0.0f) {
            const float ratio = adjusted / combined;
            leading *= ratio;
            trailing *= ratio;
        }
    };
    fitAxis(border.x, border.z, originalRect.width, adjustedRect.width);
    fitAxis(border.y, border.w, originalRect.height, adjustedRect.height);
    return border;
}

// Computes four lines per axis, from the outer edge past the padding, over the two border lines,
// to the far outer edge. The x and y of an entry are independent, so a cell's corner may combine
// the x of one entry with the y of another. An active sprite is required.
void Image::ComputeSlicedGrid(std::array<Vector2, 4>& vert, std::array<Vector2, 4>& uv) const
{
    Ref<Sprite> shown = activeSprite();
    const Vector4 outer = shown->outerUV();
    const Vector4 inner = shown->innerUV();
    const Rect rect = GetPixelAdjustedRect();
    const float scale = pixelsPerUnit();
    const Vector4 border = GetAdjustedBorders(shown->border() / scale, rect);
    const Vector4 padding = shown->padding() / scale;
    vert[0] = {padding.x, padding.y};
    vert[1] = {border.x, border.y};
    vert[2] = {rect.width - border.z, rect.height - border.w};
    vert[3] = {rect.width - padding.z, rect.height - padding.w};
    // Up to here the lines are measured from the rect's lower left corner; this moves them into
    // local space.
    for (Vector2& line : vert) {
        line.x += rect.x;
        line.y += rect.y;
    }
    uv[0] = {outer.x, outer.y};
    uv[1] = {inner.x, inner.y};
    uv[2] = {inner.z, inner.w};
    uv[3] = {outer.z, outer.w};
}

void Image::AddQuad(VertexHelper& vertexHelper, const Vector2& posMin, const Vector2& posMax, Color32 color,
                    const Vector2& uvMin, const Vector2& uvMax)
{
    // Taken before the vertices are added, so that the triangles index this quad and not the
    // earlier ones in the mesh.
    const int32_t start = vertexHelper.currentVertCount();
    vertexHelper.AddVert({posMin.x, posMin.y, 0.0f}, color, {uvMin.x, uvMin.y});
    vertexHelper.AddVert({posMin.x, posMax.y, 0.0f}, color, {uvMin.x, uvMax.y});
    vertexHelper.AddVert({posMax.x, posMax.y, 0.0f}, color, {uvMax.x, uvMax.y});
    vertexHelper.AddVert({posMax.x, posMin.y, 0.0f}, color, {uvMax.x, uvMin.y});
    vertexHelper.AddTriangle(start, start + 1, start + 2);
    vertexHelper.AddTriangle(start + 2, start + 3, start);
}

// Takes four free corners, for quads that are not axis-aligned. They must follow the outline in
// order, because the two triangles share the diagonal from corner 0 to corner 2.
void Image::AddQuad(VertexHelper& vertexHelper, const FillQuad& xy, Color32 color, const FillQuad& uv)
{
    const int32_t start = vertexHelper.currentVertCount();
    for (size_t i = 0; i < 4; ++i) {
        vertexHelper.AddVert({xy[i].x, xy[i].y, 0.0f}, color, {uv[i].x, uv[i].y});
    }
    vertexHelper.AddTriangle(start, start + 1, start + 2);
    vertexHelper.AddTriangle(start + 2, start + 3, start);
}

void Image::GenerateSimpleSprite(VertexHelper& vertexHelper, bool shouldPreserveAspect) const
{
    const Vector4 v = GetDrawingDimensions(shouldPreserveAspect);
    const Vector4 uv = activeSprite()->outerUV();
    vertexHelper.Clear();
    AddQuad(vertexHelper, {v.x, v.y}, {v.z, v.w}, m_Color, {uv.x, uv.y}, {uv.z, uv.w});
}

void Image::GenerateSlicedSprite(VertexHelper& vertexHelper) const
{
    // Without a border there is nothing to slice, so one stretched quad is enough. preserveAspect
    // is not applied, and GetHitGrid makes the same choice.
    if (!hasBorder()) {
        GenerateSimpleSprite(vertexHelper, false);
        return;
    }
    ScratchScope scratch;
    ComputeSlicedGrid(s_VertScratch, s_UVScratch);
    const Color32 color = m_Color;
    vertexHelper.Clear();
    for (size_t x = 0; x < 3; ++x) {
        for (size_t y = 0; y < 3; ++y) {
            // The middle cell is the only one skipped, leaving eight quads instead of nine.
            if (!m_FillCenter && x == 1 && y == 1) continue;
            AddQuad(vertexHelper, {s_VertScratch[x].x, s_VertScratch[y].y},
                    {s_VertScratch[x + 1].x, s_VertScratch[y + 1].y}, color, {s_UVScratch[x].x, s_UVScratch[y].y},
                    {s_UVScratch[x + 1].x, s_UVScratch[y + 1].y});
        }
    }
}

// Splits the grid into its two axes and finds the tile size, which is the sprite's centre in
// canvas units: 100 pixels with borders of 10 on both sides at a scale of 1 give tiles of 80. If
// that needs too many quads, the tiles are enlarged by a whole factor.
Image::TileLayout Image::ComputeTileLayout(const std::array<Vector2, 4>& vert, const std::array<Vector2, 4>& uv) const
{
    TileLayout layout;
    for (size_t i = 0; i < 4; ++i) {
        layout.x.v[i] = vert[i].x;
        layout.x.u[i] = uv[i].x;
        layout.y.v[i] = vert[i].y;
        layout.y.u[i] = uv[i].y;
    }
    Ref<Sprite> shown = activeSprite();
    const Vector2 size = shown->rect().size();
    const Vector4& border = shown->border();
    const float scale = pixelsPerUnit();
    const float tileWidth = (size.x - border.x - border.z) / scale;
    const float tileHeight = (size.y - border.y - border.w) / scale;
    const int64_t bordersX = BorderSegments(layout.x.v);
    const int64_t bordersY = BorderSegments(layout.y.v);
    // Counts the quads for a given enlargement. Two borders on each axis with 3 by 2 centre tiles
    // give 5 * 4 = 20, or 14 when the centre is not filled.
    auto quadsAt = [&](float enlargement) {
        const int64_t centreX = CentreSegments(layout.x.v, tileWidth * enlargement);
        const int64_t centreY = CentreSegments(layout.y.v, tileHeight * enlargement);
        return (bordersX + centreX) * (bordersY + centreY) - (m_FillCenter ? 0 : centreX * centreY);
    };
    float enlargement = 1.0f;
    if (quadsAt(1.0f) > kMaxQuads) {
        // The smallest whole factor that fits: doubling finds an upper
        // bound (tiles grow until one covers the span), halving narrows it.
        layout.enlarged = true;
        float tooSmall = 1.0f;
        float enough = 2.0f;
        // This ends because growing tiles finally leave one centre segment per axis, at most nine
        // quads in all.
        while (quadsAt(enough) > kMaxQuads) {
            tooSmall = enough;
            enough *= 2.0f;
        }
        // Narrows the range while tooSmall exceeds the limit and enough respects it. If 5 is the
        // smallest factor that fits, doubling stops at 4 and 8, the middles 6 and 5 fit, and the
        // next middle, 4, ends the search.
        for (;;) {
            const float middle = Mathf::Floor((tooSmall + enough) * 0.5f);
            if (middle <= tooSmall || middle >= enough) break;
            if (quadsAt(middle) > kMaxQuads) {
                tooSmall = middle;
            } else {
                enough = middle;
            }
        }
        enlargement = enough;
    }
    // Both axes grow by the same factor, which keeps the tile's proportions.
    layout.x.tile = tileWidth * enlargement;
    layout.y.tile = tileHeight * enlargement;
    layout.centreX = CentreSegments(layout.x.v, layout.x.tile);
    layout.centreY = CentreSegments(layout.y.v, layout.y.tile);
    // A stretched centre maps without repetition.
    if (!(layout.x.tile > 0.0f) || !std::isfinite(layout.x.tile)) layout.x.tile = 0.0f;
    // The value 0 is what ForEachSegment and MapThroughGrid take as a stretched centre.
    if (!(layout.y.tile > 0.0f) || !std::isfinite(layout.y.tile)) layout.y.tile = 0.0f;
    return layout;
}

void Image::GenerateTiledSprite(VertexHelper& vertexHelper) const
{
    ScratchScope scratch;
    ComputeSlicedGrid(s_VertScratch, s_UVScratch);
    const TileLayout layout = ComputeTileLayout(s_VertScratch, s_UVScratch);
    if (layout.enlarged) {
        // Logged on each mesh build that exceeds the limit, while the image is still drawn with
        // the larger tiles.
        Log::Error("Too many sprite tiles on Image \"" + Name() +
                   "\". The tile size will be increased. To remove the limit on the number of tiles, convert the "
                   "Sprite to an Advanced texture, remove the borders, clear the Packing tag and set the Wrap mode "
                   "to Repeat.");
    }
    const Color32 color = m_Color;
    vertexHelper.Clear();
    ForEachSegment(layout.x.v, layout.x.u, layout.x.tile, layout.centreX,
                   [&](float x0, float x1, float u0, float u1, bool centreX) {
                       ForEachSegment(layout.y.v, layout.y.u, layout.y.tile, layout.centreY,
                                      [&](float y0, float y1, float v0, float v1, bool centreY) {
                                          // Only tiles in the centre of both axes belong to the
                                          // middle; a centre segment on one axis alone is part of
                                          // an edge and stays.
                                          if (centreX && centreY && !m_FillCenter) return;
                                          AddQuad(vertexHelper, {x0, y0}, {x1, y1}, color, {u0, v0}, {u1, v1});
                                      });
                   });
}

void Image::GenerateFilledSprite(VertexHelper& vertexHelper, bool shouldPreserveAspect) const
{
    vertexHelper.Clear();
    ScratchScope scratch;
    const Vector4 drawing = GetDrawingDimensions(shouldPreserveAspect);
    const Vector4 outer = activeSprite()->outerUV();
    const Color32 color = m_Color;
    // The quads passed to the callback are appended to the mesh; the scratch quads handed in are
    // covered by the scope above.
    GenerateFilledQuads(drawing, outer, m_FillMethod, m_FillOrigin, m_FillClockwise, m_FillAmount, s_Xy, s_Uv,
                        [&](const FillQuad& xy, const FillQuad& uv) { AddQuad(vertexHelper, xy, color, uv); });
}

Image::HitGrid Image::SimpleHitGrid(bool shouldPreserveAspect) const
{
    const Vector4 v = GetDrawingDimensions(shouldPreserveAspect);
    const Vector4 uv = activeSprite()->outerUV();
    HitGrid grid;
    // Doubling the outer lines leaves the borders without width, so the whole quad counts as
    // centre, and the tile size of 0 stretches the texture over it.
    grid.x = {{v.x, v.x, v.z, v.z}, {uv.x, uv.x, uv.z, uv.z}, 0.0f};
    grid.y = {{v.y, v.y, v.w, v.w}, {uv.y, uv.y, uv.w, uv.w}, 0.0f};
    return grid;
}

Image::HitGrid Image::SlicedHitGrid() const
{
    // Local arrays, so that a hit test needs no ScratchScope.
    std::array<Vector2, 4> vert;
    std::array<Vector2, 4> uv;
    ComputeSlicedGrid(vert, uv);
    HitGrid grid;
    for (size_t i = 0; i < 4; ++i) {
        grid.x.v[i] = vert[i].x;
        grid.x.u[i] = uv[i].x;
        grid.y.v[i] = vert[i].y;
        grid.y.u[i] = uv[i].y;
    }
    grid.centreDrawn = m_FillCenter;
    return grid;
}

bool Image::GetHitGrid(HitGrid& grid) const
{
    switch (m_Type) {
    case Type::Simple:
    // A filled image is tested over its full quad; the fill amount plays no part.
    case Type::Filled:
        grid = SimpleHitGrid(m_PreserveAspect);
        return true;
    case Type::Sliced:
        grid = hasBorder() ? SlicedHitGrid() : SimpleHitGrid(false);
        return true;
    case Type::Tiled: {
        std::array<Vector2, 4> vert;
        std::array<Vector2, 4> uv;
        ComputeSlicedGrid(vert, uv);
        // Repeats the mesh's calculation, including any enlargement, so the mapped texture point
        // agrees with the drawn tiles.
        const TileLayout layout = ComputeTileLayout(vert, uv);
        grid.x = layout.x;
        grid.y = layout.y;
        grid.centreDrawn = m_FillCenter;
        return true;
    }
    default:
        // An unknown type draws nothing, so it offers no grid to hit.
        return false;
    }
}

// Finds the texture coordinate under a local point, one axis at a time. It returns false outside
// the grid and in a centre that is not drawn; uv may have been written even then.
bool Image::MapThroughGrid(const HitGrid& grid, const Vector2& local, Vector2& uv)
{
    enum class Span { None, Border, Centre };
    auto mapAxis = [](const AxisGrid& axis, float p, float& out) {
        const std::array<float, 4>& v = axis.v;
        const std::array<float, 4>& u = axis.u;
        // A point exactly on v[1] or v[2] belongs to the centre, so neighbouring spans never both
        // claim it. The width test also prevents a division by zero.
        if (v[1] > v[0] && p >= v[0] && p < v[1]) {
            out = Mathf::LerpUnclamped(u[0], u[1], (p - v[0]) / (v[1] - v[0]));
            return Span::Border;
        }
        if (p >= v[1] && p <= v[2]) {
            float t = 0.0f;
            if (axis.tile > 0.0f) {
                // Only the position within the tile matters: 250 units into the centre with tiles
                // of 100 is 2.5 tiles, so t is 0.5.
                const float tiles = (p - v[1]) / axis.tile;
                t = tiles - Mathf::Floor(tiles);
            } else if (v[2] > v[1]) {
                // A centre without width keeps t at 0 rather than dividing by zero.
                t = (p - v[1]) / (v[2] - v[1]);
            }
            out = Mathf::LerpUnclamped(u[1], u[2], t);
            return Span::Centre;
        }
        if (v[3] > v[2] && p > v[2] && p <= v[3]) {
            out = Mathf::LerpUnclamped(u[2], u[3], (p - v[2]) / (v[3] - v[2]));
            return Span::Border;
        }
        return Span::None;
    };
    const Span x = mapAxis(grid.x, local.x, uv.x);
    const Span y = mapAxis(grid.y, local.y, uv.y);
    if (x == Span::None || y == Span::None) return false;
    // With an undrawn centre, a point is refused only if both axes are in the centre; the edges
    // and corners still count.
    return grid.centreDrawn || x != Span::Centre || y != Span::Centre;
}

bool Image::IsRaycastLocationValid(const Vector2& screenPoint, const Ref<Camera>& eventCamera)
{
    const float threshold = m_AlphaHitTestMinimumThreshold;
    // At the default-like case of no threshold the sprite and texture are not looked at, so the
    // rect alone decides.
    if (threshold <= 0.0f) return true;
    Ref<Sprite> shown = activeSprite();
    if (!shown) return true;
    // Refuses the point without sampling, as a normal alpha value cannot reach a threshold above
    // 1.
    if (threshold > 1.0f) return false;
    Vector2 local;
    if (!RectTransformUtility::ScreenPointToLocalPointInRectangle(rectTransform(), screenPoint, eventCamera, local)) {
        return false;
    }
    HitGrid grid;
    Vector2 uv;
    if (!GetHitGrid(grid) || !MapThroughGrid(grid, local, uv)) return false;
    Ref<Texture2D> texture = shown->texture();
    // With no texture to sample, the point is accepted.
    if (!texture) return true;
    try {
        return texture->GetPixelBilinear(uv.x, uv.y).a >= threshold;
    } catch (const InvalidOperationException& error) {
        Log::Error(std::string("Using alphaHitTestMinimumThreshold greater than 0 on Image whose sprite texture cannot "
                               "be read. ") +
                   error.what() + " Also make sure to disable sprite packing for this sprite.");
        // A texture that cannot be read lets the point through after logging, so the image stays
        // clickable over its whole rect.
        return true;
    }
}

}  // namespace Engine::UI
