#pragma once
// TextLayout: breaks a text into lines and places its glyphs in a box, in
// font pixels. Text and its layout sizes use it; anything else that needs
// glyph positions of a font can too. The rules are written out in
// docs/ui.md ("Text and fonts"); in short:
//
//   - lines end at '\n' and, with Wrap, where the next glyph's advance
//     would pass the box width: at the last break opportunity of the line
//     (after spaces; before and after CJK characters), else before that
//     glyph. A line keeps at least one glyph, so nothing loops on a narrow
//     box. Spaces hang past the edge and count for no line width;
//   - line i's baseline lies ascent + i x pitch below the block's top,
//     pitch = line height x lineSpacing; the block is ascent + descent +
//     (lines - 1) x pitch high; Truncate keeps the lines whose block fits
//     the box height;
//   - each line, and the block, is aligned in the box by the TextAnchor.
//
// The glyphs must have been requested from the font at settings.fontSize
// beforehand: Run only reads CharacterInfo, so it calls out to nothing
// and characters the font does not answer for take no room and draw
// nothing. Results stay valid until the next Run; the buffers keep their
// storage, so a warm layout allocates nothing.
//
// Threading: main thread only (it reads a Font).

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "platform/math/vector2.h"
#include "platform/render/font.h"
#include "platform/ui/text_anchor.h"

namespace Engine::UI {

enum class HorizontalWrapMode : int32_t { Wrap = 0, Overflow = 1 };
enum class VerticalWrapMode : int32_t { Truncate = 0, Overflow = 1 };

struct TextLayoutSettings {
    int32_t fontSize = 0;  // glyph pixel size, as requested from the font
    float lineSpacing = 1.0f;  // a value that is not finite counts as 1
    TextAnchor alignment = TextAnchor::UpperLeft;
    HorizontalWrapMode horizontalOverflow = HorizontalWrapMode::Wrap;
    VerticalWrapMode verticalOverflow = VerticalWrapMode::Truncate;
    // The box in pixels. A width that is not finite never wraps; a height
    // that is not finite never truncates; either aligns as 0.
    Vector2 extents;
};

// A drawn glyph: its CharacterInfo and its pen position on the baseline,
// relative to the box's lower-left corner, in pixels.
struct PlacedGlyph {
    CharacterInfo glyph;
    Vector2 pen;

    Vector2 boxMin() const { return {pen.x + static_cast<float>(glyph.minX()), pen.y + static_cast<float>(glyph.minY)}; }
    Vector2 boxMax() const { return {pen.x + static_cast<float>(glyph.maxX()), pen.y + static_cast<float>(glyph.maxY())}; }
};

class TextLayout {
public:
    void Run(const Font& font, std::u32string_view text, const TextLayoutSettings& settings);

    // The glyphs with a box (whitespace and missing characters draw none),
    // in text order.
    const std::vector<PlacedGlyph>& glyphs() const { return glyphs_; }
    // Lines shown (after truncation).
    int32_t lineCount() const { return static_cast<int32_t>(lines_.size()); }
    // The widest shown line and the height of the shown block, in pixels.
    float width() const { return width_; }
    float height() const { return height_; }

private:
    struct Line {
        size_t begin;
        size_t end;
        float width;
    };

    float Advance(char32_t codePoint) const;
    void BreakLines(std::u32string_view text, const TextLayoutSettings& settings);
    void PlaceLines(std::u32string_view text, const TextLayoutSettings& settings);
    float BlockHeight(size_t lines) const;

    const Font* font_ = nullptr;
    int32_t fontSize_ = 0;
    FontLineMetrics metrics_;
    float pitch_ = 0.0f;
    std::vector<Line> lines_;
    std::vector<PlacedGlyph> glyphs_;
    float width_ = 0.0f;
    float height_ = 0.0f;
};

}  // namespace Engine::UI
