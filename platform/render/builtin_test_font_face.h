#pragma once
// BuiltinTestFontFace: a font face with fixed metrics, so that text layout
// can be checked against hand-computed numbers without a font file.
//
// At pixel size s (integer division throughout):
//   line metrics   ascent = 4s/5, descent = s - ascent, line height = s;
//   advance        s/2 for code points below U+2E80 ("narrow"),
//                  s for U+2E80 and above ("wide": CJK and beyond);
//   glyph box      left = s/10, width = advance - 2 (s/10), from the
//                  baseline up to the ascent (top = ascent), fully covered;
//   whitespace     U+0020, U+00A0 and U+3000 advance like any glyph of
//                  their width class but have an empty box;
//   no glyph       control characters (below U+0020, U+007F..U+009F) and
//                  the private-use area U+E000..U+F8FF.
// So at s = 20: 'A' advances 10 with the box x 2..8, y 0..16; '中'
// advances 20 with the box x 2..18, y 0..16.
//
// Threading: main thread only, like every face; it holds no state.

#include "platform/render/font_face.h"

namespace Engine {

class BuiltinTestFontFace final : public FontFace {
public:
    std::string familyName() const override { return "Builtin Test Font"; }
    bool HasGlyph(char32_t codePoint) override;
    bool RenderGlyph(char32_t codePoint, int32_t pixelSize, GlyphBitmap& out) override;
    FontLineMetrics GetLineMetrics(int32_t pixelSize) override;
};

}  // namespace Engine
