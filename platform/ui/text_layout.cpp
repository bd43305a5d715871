/*
 * Splits text into lines and gives each drawable glyph a pen position in a box measured from its
 * lower-left corner, y pointing up. Run resets the previous result, BreakLines records index
 * ranges with their widths, truncation drops lines from the end, and PlaceLines turns the
 * remaining ranges into glyphs. PlaceLines comes last because it aligns by the final height and
 * line widths. Both passes look up the same advances, so measured and placed widths agree.
 */
#include "platform/ui/text_layout.h"

#include <algorithm>
#include <cmath>

namespace Engine::UI {

namespace {

constexpr size_t kNoBreak = static_cast<size_t>(-1);

bool IsBreakingSpace(char32_t codePoint)
{
    // A no-break space (U+00A0) is not listed, so it counts as a visible glyph and offers no break
    // by itself.
    return codePoint == U' ' || codePoint == U'\t' || codePoint == U'\u3000';
}

// Scripts written without spaces, where a line may break between any two
// characters: CJK radicals to unified ideographs (kana included), Hangul
// syllables, compatibility ideographs, full-width forms, and the
// supplementary ideographic planes.
bool IsIdeographic(char32_t codePoint)
{
    return (codePoint >= U'\u2E80' && codePoint <= U'\u9FFF') || (codePoint >= U'\uAC00' && codePoint <= U'\uD7AF') ||
           (codePoint >= U'\uF900' && codePoint <= U'\uFAFF') || (codePoint >= U'\uFF00' && codePoint <= U'\uFFEF') ||
           (codePoint >= U'\U00020000' && codePoint <= U'\U0003FFFF');
}

float FiniteOrZero(float value) { return std::isfinite(value) ? value : 0.0f; }

}  // namespace

void TextLayout::Run(const Font& font, std::u32string_view text, const TextLayoutSettings& settings)
{
    font_ = &font;
    fontSize_ = settings.fontSize;
    metrics_ = font.GetLineMetrics(settings.fontSize);
    const float spacing = std::isfinite(settings.lineSpacing) ? settings.lineSpacing : 1.0f;
    pitch_ = static_cast<float>(metrics_.lineHeight) * spacing;
    lines_.clear();
    glyphs_.clear();
    width_ = 0.0f;
    height_ = 0.0f;
    if (text.empty()) return;

    BreakLines(text, settings);
    if (settings.verticalOverflow == VerticalWrapMode::Truncate && std::isfinite(settings.extents.y)) {
        size_t fitting = 0;
        while (fitting < lines_.size() && BlockHeight(fitting + 1) <= settings.extents.y) ++fitting;
        // When even the first line is too tall, no line is left: width and height are 0 and no
        // glyph is placed.
        lines_.resize(fitting);
    }
    height_ = BlockHeight(lines_.size());
    for (const Line& line : lines_) width_ = std::max(width_, line.width);
    PlaceLines(text, settings);
}

float TextLayout::Advance(char32_t codePoint) const
{
    CharacterInfo info;
    return font_->GetCharacterInfo(codePoint, info, fontSize_) ? static_cast<float>(info.advance) : 0.0f;
}

float TextLayout::BlockHeight(size_t lines) const
{
    if (lines == 0) return 0.0f;
    // Ascent 12, descent 4 and pitch 20 give 16 for one line and 16 + 2 x 20 = 56 for three.
    return static_cast<float>(metrics_.ascent + metrics_.descent) + static_cast<float>(lines - 1) * pitch_;
}

// Fills lines greedily. With 10-pixel advances and a width of 40, "aa bb" reaches the second b at
// pen 40; 50 would not fit, so the line ends at the break before the first b with width 20, its
// trailing space not counted, and "bb" becomes the next line, also 20 wide.
void TextLayout::BreakLines(std::u32string_view text, const TextLayoutSettings& settings)
{
    const bool wrap = settings.horizontalOverflow == HorizontalWrapMode::Wrap && std::isfinite(settings.extents.x);
    const float maxWidth = std::max(settings.extents.x, 0.0f);

    size_t lineStart = 0;
    float pen = 0.0f;        // advance so far, trailing spaces included
    float visible = 0.0f;    // advance through the last glyph that is not a space
    bool hasGlyph = false;   // the line holds something that is not a space
    size_t breakAt = kNoBreak;  // where the next line would start
    float breakWidth = 0.0f;    // the line's width when it ends there

    auto endLine = [&](size_t end, float width, size_t nextStart) {
        lines_.push_back({lineStart, end, width});
        lineStart = nextStart;
        pen = 0.0f;
        visible = 0.0f;
        hasGlyph = false;
        breakAt = kNoBreak;
    };

    for (size_t i = 0; i < text.size(); ++i) {
        const char32_t codePoint = text[i];
        if (codePoint == U'\n') {
            // Two newlines in a row give an empty line of width 0, and the final endLine adds one
            // after a trailing newline.
            endLine(i, visible, i + 1);
            continue;
        }
        const float advance = Advance(codePoint);
        if (IsBreakingSpace(codePoint)) {
            pen += advance;
            continue;
        }
        if (i > lineStart) {
            const char32_t previous = text[i - 1];
            if (IsBreakingSpace(previous) || IsIdeographic(previous) || IsIdeographic(codePoint)) {
                breakAt = i;
                breakWidth = visible;
            }
        }
        // Tested again after a wrap, since the carried glyphs may still leave too little room.
        // endLine has cleared breakAt by then, so a second round cuts right before the current
        // glyph and stops. hasGlyph lets a glyph wider than the box go on a line that has none
        // yet.
        while (wrap && hasGlyph && pen + advance > maxWidth) {
            if (breakAt == kNoBreak) {
                endLine(i, visible, i);
                break;
            }
            // Wrap at the opportunity and carry the glyphs after it over.
            const size_t carried = breakAt;
            endLine(carried, breakWidth, carried);
            for (size_t j = carried; j < i; ++j) {
                pen += Advance(text[j]);
                if (!IsBreakingSpace(text[j])) {
                    visible = pen;
                    hasGlyph = true;
                }
            }
        }
        pen += advance;
        visible = pen;
        hasGlyph = true;
    }
    endLine(text.size(), visible, text.size());
}

void TextLayout::PlaceLines(std::u32string_view text, const TextLayoutSettings& settings)
{
    const float boxWidth = FiniteOrZero(settings.extents.x);
    const float boxHeight = FiniteOrZero(settings.extents.y);
    const int32_t anchor = static_cast<int32_t>(settings.alignment);
    const int32_t column = anchor % 3;  // left, centre, right
    const int32_t row = anchor / 3;     // upper, middle, lower
    // The y of the block's top edge: for a box 100 high and a block of 56, upper gives 100, middle
    // 78 and lower 56.
    const float top = row == 0 ? boxHeight : row == 1 ? (boxHeight + height_) / 2.0f : height_;

    for (size_t index = 0; index < lines_.size(); ++index) {
        const Line& line = lines_[index];
        const float baseline = top - static_cast<float>(metrics_.ascent) - static_cast<float>(index) * pitch_;
        // A line wider than the box may start left of it: centring 80 in a width of 50 starts at
        // -15.
        float pen = column == 0 ? 0.0f : column == 1 ? (boxWidth - line.width) / 2.0f : boxWidth - line.width;
        for (size_t i = line.begin; i < line.end; ++i) {
            CharacterInfo info;
            if (!font_->GetCharacterInfo(text[i], info, fontSize_)) continue;
            if (info.glyphWidth > 0 && info.glyphHeight > 0) glyphs_.push_back({info, {pen, baseline}});
            pen += static_cast<float>(info.advance);
        }
    }
}

}  // namespace Engine::UI
