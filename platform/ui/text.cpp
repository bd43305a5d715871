/*
 * Turns a string and a font into a mesh of glyph quads and answers layout queries about its size.
 * Setters store a value and mark what depends on it; OnPopulateMesh and the preferred sizes build
 * settings, request the glyphs and run the one layout object that every text shares. Layout works
 * in glyph pixels, so lengths are multiplied by the canvas scale on the way in and divided by it
 * on the way out.
 */
#include "platform/ui/text.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>

#include "platform/core/float_convert.h"
#include "platform/core/log.h"
#include "platform/core/utf8.h"
#include "platform/ui/canvas.h"
#include "platform/ui/font_update_tracker.h"
#include "platform/ui/set_property_utility.h"

namespace Engine::UI {

namespace {

// The most glyph quads one mesh takes: its vertex count stays below the limit.
constexpr size_t kMaxQuads = (VertexHelper::kMaxVertexCount - 1) / 4;

// One layout serves every text, population and size query alike; a Run
// calls out to nothing, so no second use can start inside one.
TextLayout& SharedLayout()
{
    static auto* layout = new TextLayout();  // never destroyed
    return *layout;
}

// Clears a flag when the scope ends, also by an exception.
class FlagScope {
public:
    explicit FlagScope(bool& flag) : flag_(flag) { flag_ = true; }
    ~FlagScope() { flag_ = false; }
    FlagScope(const FlagScope&) = delete;
    FlagScope& operator=(const FlagScope&) = delete;

private:
    bool& flag_;
};

}  // namespace

Text::Text() { useLegacyMeshGeneration(false); }

void Text::text(const std::string& value)
{
    if (!SetPropertyUtility::SetStruct(m_Text, value)) return;
    // Layout and HasContent read only the decoded copy, so it has to be renewed together with
    // m_Text.
    codePoints_ = DecodeUtf8(m_Text);
    SetVerticesDirty();
    SetLayoutDirty();
}

void Text::font(const Ref<Font>& value)
{
    // Kept because SetClass overwrites m_Font, and the tracker must be told which font to drop
    // this text from.
    const Ref<Font> previous = m_Font;
    if (!SetPropertyUtility::SetClass(m_Font, value)) return;
    // An inactive text has no registration to move; OnEnable registers whatever font is set by
    // then.
    if (IsActive()) {
        FontUpdateTracker::UntrackText(previous, *this);
        FontUpdateTracker::TrackText(m_Font, *this);
    }
    SetAllDirty();
}

void Text::fontSize(int32_t value)
{
    if (!SetPropertyUtility::SetStruct(m_FontSize, value)) return;
    SetVerticesDirty();
    SetLayoutDirty();
}

void Text::lineSpacing(float value)
{
    if (!SetPropertyUtility::SetStruct(m_LineSpacing, value)) return;
    SetVerticesDirty();
    SetLayoutDirty();
}

void Text::alignment(TextAnchor value)
{
    // The preferred sizes do not depend on how lines are aligned, so the layout need not be
    // marked.
    if (SetPropertyUtility::SetStruct(m_Alignment, value)) SetVerticesDirty();
}

void Text::horizontalOverflow(HorizontalWrapMode value)
{
    if (!SetPropertyUtility::SetStruct(m_HorizontalOverflow, value)) return;
    SetVerticesDirty();
    SetLayoutDirty();
}

void Text::verticalOverflow(VerticalWrapMode value)
{
    // Both preferred sizes force Overflow, so this mode can only change which lines are drawn.
    if (SetPropertyUtility::SetStruct(m_VerticalOverflow, value)) SetVerticesDirty();
}

void Text::supportRichText(bool value)
{
    if (!SetPropertyUtility::SetStruct(m_RichText, value)) return;
    SetVerticesDirty();
    SetLayoutDirty();
}

float Text::pixelsPerUnit() const
{
    Ref<Canvas> nearest = canvas();
    if (!nearest) return 1.0f;
    const float scale = nearest->scaleFactor();
    // The result is used as a divisor, so zero, negative, infinite and NaN scales become 1.
    return std::isfinite(scale) && scale > 0.0f ? scale : 1.0f;
}

Ref<Texture> Text::mainTexture() const
{
    if (m_Font) {
        const Ref<Material>& fontMaterial = m_Font->material();
        if (fontMaterial && fontMaterial->mainTexture()) return fontMaterial->mainTexture();
    }
    if (m_Material && m_Material->mainTexture()) return m_Material->mainTexture();
    return MaskableGraphic::mainTexture();
}

bool Text::HasContent() const { return m_Font && m_FontSize > 0 && !codePoints_.empty(); }

TextLayoutSettings Text::Settings(float pixelsPerUnit, const Vector2& extents) const
{
    // Size 14 at scale 1.25 is 17.5, rounded to 18 pixels; at scale 0.01 it is 0.14, which rounds
    // to 0 and is raised to 1.
    const float pixels = std::nearbyint(static_cast<float>(m_FontSize) * pixelsPerUnit);
    const int32_t pixelSize = std::clamp(FloatToInt32Saturating(pixels), 1, Font::kMaxPixelSize);
    return {pixelSize, m_LineSpacing, m_Alignment, m_HorizontalOverflow, m_VerticalOverflow, extents};
}

const TextLayout& Text::LayOut(const TextLayoutSettings& settings) const
{
    // The order matters: Run only looks glyphs up, so one not yet requested could be left out of
    // the result.
    m_Font->RequestCharactersInTexture(codePoints_, settings.fontSize);
    TextLayout& layout = SharedLayout();
    layout.Run(*m_Font, codePoints_, settings);
    return layout;
}

float Text::preferredWidth() const
{
    if (!HasContent()) return 0.0f;
    const float scale = pixelsPerUnit();
    // A zero box does no harm here: with both modes on Overflow nothing wraps or is truncated, and
    // alignment moves glyphs without changing the width.
    TextLayoutSettings settings = Settings(scale, {0.0f, 0.0f});
    settings.horizontalOverflow = HorizontalWrapMode::Overflow;
    settings.verticalOverflow = VerticalWrapMode::Overflow;
    return LayOut(settings).width() / scale;
}

float Text::preferredHeight() const
{
    if (!HasContent()) return 0.0f;
    const float scale = pixelsPerUnit();
    // The width must be in pixels to wrap where drawing wraps; the height may be 0 because
    // truncation is switched off on the next line.
    TextLayoutSettings settings = Settings(scale, {GetPixelAdjustedRect().width * scale, 0.0f});
    settings.verticalOverflow = VerticalWrapMode::Overflow;
    return LayOut(settings).height() / scale;
}

void Text::OnPopulateMesh(VertexHelper& vertexHelper)
{
    vertexHelper.Clear();
    if (!HasContent()) return;
    const Rect rect = GetPixelAdjustedRect();
    const float scale = pixelsPerUnit();
    const TextLayoutSettings settings = Settings(scale, rect.size() * scale);
    const TextLayout* layout = nullptr;
    {
        FlagScope requesting(requestingGlyphs_);
        // The pointer outlives the scope because the shared layout is static; no other text may be
        // laid out before the loop below has finished.
        layout = &LayOut(settings);
    }

    const std::vector<PlacedGlyph>& glyphs = layout->glyphs();
    if (glyphs.size() > kMaxQuads) {
        Log::Warning(fmt::format("Text \"{}\" has {} glyphs, more than one mesh holds; only the first {} are drawn",
                                 Name(), glyphs.size(), kMaxQuads));
    }
    const Color32 color32 = m_Color;
    const Vector2 origin = rect.min();
    const size_t count = std::min(glyphs.size(), kMaxQuads);
    for (size_t i = 0; i < count; ++i) {
        const PlacedGlyph& placed = glyphs[i];
        // Back from pixels to local units: at scale 2 a corner 30 pixels from the box edge lands
        // 15 units from the rect's minimum.
        const Vector2 min = origin + placed.boxMin() / scale;
        const Vector2 max = origin + placed.boxMax() / scale;
        const int32_t first = vertexHelper.currentVertCount();
        vertexHelper.AddVert({min.x, min.y}, color32, placed.glyph.uvBottomLeft);
        vertexHelper.AddVert({min.x, max.y}, color32, placed.glyph.uvTopLeft);
        vertexHelper.AddVert({max.x, max.y}, color32, placed.glyph.uvTopRight);
        vertexHelper.AddVert({max.x, min.y}, color32, placed.glyph.uvBottomRight);
        vertexHelper.AddTriangle(first, first + 1, first + 2);
        vertexHelper.AddTriangle(first + 2, first + 3, first);
    }
}

void Text::FontTextureChanged()
{
    if (!IsActive()) return;
    // The own population is building its vertices from the new atlas
    // already; the texture the canvas renderer holds is the old one.
    if (!requestingGlyphs_) SetVerticesDirty();
    SetMaterialDirty();
}

void Text::OnEnable()
{
    MaskableGraphic::OnEnable();
    FontUpdateTracker::TrackText(m_Font, *this);
}

void Text::OnDisable()
{
    FontUpdateTracker::UntrackText(m_Font, *this);
    MaskableGraphic::OnDisable();
}

}  // namespace Engine::UI
