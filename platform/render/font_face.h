#pragma once
// FontFace: where a Font gets its glyph shapes from. A face answers, for a
// code point at a pixel size, the glyph's metrics and its coverage bitmap,
// and the line metrics of a size. Font caches what it was told and packs
// the bitmaps into its atlas; a face keeps no atlas state of its own.
//
// Two faces ship with the engine: FreeTypeFontFace (a font file) and
// BuiltinTestFontFace (fixed, documented metrics for tests). Sizes handed
// to a face are whole pixels, already clamped to 1..Font::kMaxPixelSize.
//
// Lifetime: owned by its Font. Threading: main thread only (a face may
// keep rasteriser state between calls).

#include <cstdint>
#include <string>
#include <vector>

namespace Engine {

// Vertical metrics of one size, in whole pixels: ascent above the
// baseline, descent below it (a positive number), and the distance from
// one baseline to the next.
struct FontLineMetrics {
    int32_t ascent = 0;
    int32_t descent = 0;
    int32_t lineHeight = 0;
};

// One rasterised glyph. The bitmap's box starts `left` pixels right of the
// pen and its top edge is `top` pixels above the baseline; coverage holds
// width x height bytes (0 transparent .. 255 covered), top row first.
// Whitespace has an advance and an empty box.
struct GlyphBitmap {
    int32_t advance = 0;
    int32_t left = 0;
    int32_t top = 0;
    int32_t width = 0;
    int32_t height = 0;
    std::vector<uint8_t> coverage;
};

class FontFace {
public:
    virtual ~FontFace() = default;

    virtual std::string familyName() const = 0;
    // Whether the face has a glyph for the code point (at any size).
    virtual bool HasGlyph(char32_t codePoint) = 0;
    // Fills out (reusing its coverage storage) and returns true, or returns
    // false when the face has no glyph for the code point.
    virtual bool RenderGlyph(char32_t codePoint, int32_t pixelSize, GlyphBitmap& out) = 0;
    virtual FontLineMetrics GetLineMetrics(int32_t pixelSize) = 0;
};

}  // namespace Engine
