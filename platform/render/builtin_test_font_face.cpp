/*
 * Computes glyph boxes and line metrics from the pixel size by integer arithmetic alone.
 * RenderGlyph first asks HasGlyph, then takes its box height from GetLineMetrics, so glyphs and
 * lines agree on the ascent.
 */
#include "platform/render/builtin_test_font_face.h"

namespace Engine {

namespace {

constexpr char32_t kFirstWide = U'\u2E80';

bool IsWhitespace(char32_t codePoint)
{
    return codePoint == U' ' || codePoint == U'\u00A0' || codePoint == U'\u3000';
}

}  // namespace

bool BuiltinTestFontFace::HasGlyph(char32_t codePoint)
{
    if (codePoint < U' ' || (codePoint >= U'\u007F' && codePoint <= U'\u009F')) return false;
    if (codePoint >= U'\uE000' && codePoint <= U'\uF8FF') return false;
    return codePoint <= U'\U0010FFFF';
}

bool BuiltinTestFontFace::RenderGlyph(char32_t codePoint, int32_t pixelSize, GlyphBitmap& out)
{
    if (!HasGlyph(codePoint)) return false;
    const int32_t advance = codePoint >= kFirstWide ? pixelSize : pixelSize / 2;
    const int32_t bearing = pixelSize / 10;
    const int32_t ascent = GetLineMetrics(pixelSize).ascent;
    out.advance = advance;
    // Tiny sizes also get an empty box: at size 1 a narrow glyph has advance 0 and a wide one has
    // ascent 0. This keeps zero or negative dimensions away from the size_t casts below.
    if (IsWhitespace(codePoint) || advance <= 2 * bearing || ascent <= 0) {
        out.left = 0;
        out.top = 0;
        out.width = 0;
        out.height = 0;
        out.coverage.clear();
        return true;
    }
    out.left = bearing;
    out.top = ascent;
    out.width = advance - 2 * bearing;
    out.height = ascent;
    out.coverage.assign(static_cast<size_t>(out.width) * static_cast<size_t>(out.height), uint8_t{255});
    return true;
}

FontLineMetrics BuiltinTestFontFace::GetLineMetrics(int32_t pixelSize)
{
    // Multiplying first limits truncation: size 12 gives 48 / 5 = 9, and descent takes the
    // remaining 3.
    const int32_t ascent = pixelSize * 4 / 5;
    return {ascent, pixelSize - ascent, pixelSize};
}

}  // namespace Engine
