// Line breaking and truncation of TextLayout on the built-in test font at
// size 20: narrow characters advance 10, CJK ones 20; a block of n lines is
// 20 + (n - 1) x 20 pixels high.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "platform/core/utf8.h"
#include "platform/engine/testing/test_player.h"
#include "platform/render/font.h"
#include "platform/ui/text_layout.h"

namespace Engine::UI {
namespace {

class TextLayoutTest : public ::testing::Test {
protected:
    TextLayoutTest() : font_(Font::CreateBuiltinTestFont()) {}

    // The glyphs are requested from the font before the layout measures them. Settings come by
    // value, so forcing the size leaves the caller's copy alone. The result refers to the shared
    // layout_, so the next Run overwrites it.
    const TextLayout& Run(const std::string& text, TextLayoutSettings settings)
    {
        codePoints_ = DecodeUtf8(text);
        settings.fontSize = 20;
        font_->RequestCharactersInTexture(codePoints_, 20);
        layout_.Run(*font_, codePoints_, settings);
        return layout_;
    }

    // The drawn characters line by line, lines joined by "|".
    std::string Lines() const
    {
        std::string lines;
        // NaN differs from every number, so the first glyph always counts as a new line; the check
        // for empty output then keeps a bar from being put in front of it.
        float baseline = std::nanf("");
        for (const PlacedGlyph& placed : layout_.glyphs()) {
            // Lines are told apart only by the baselines of drawn glyphs, so spaces and empty
            // lines leave no trace in the result.
            if (placed.pen.y != baseline && !lines.empty()) lines += '|';
            baseline = placed.pen.y;
            AppendUtf8(lines, placed.glyph.index);
        }
        return lines;
    }

    // Declared first so that it is destroyed last, after the font and the layout.
    TestPlayer player_;
    Ref<Font> font_;
    std::u32string codePoints_;
    TextLayout layout_;
};

struct WrapCase {
    const char* text;
    float width;
    HorizontalWrapMode mode;
    const char* lines;
};

TEST_F(TextLayoutTest, LinesBreakAtOpportunitiesElseBeforeTheGlyphThatOverflows)
{
    // Widths are counted in advances. "hello world" needs 11 x 10 = 110, so 109 breaks it. In
    // "ab中文cd" at 50, the first three characters take 40 and the next would reach 60, so the break
    // falls between the two CJK characters.
    const WrapCase cases[] = {
        {"hello world", 110, HorizontalWrapMode::Wrap, "helloworld"},   // exactly fits
        {"hello world", 109, HorizontalWrapMode::Wrap, "hello|world"},
        {"hello world", 60, HorizontalWrapMode::Wrap, "hello|world"},   // the space hangs past the edge
        {"abcdefgh", 35, HorizontalWrapMode::Wrap, "abc|def|gh"},      // no opportunity: by glyph
        {"ab cdefghij", 50, HorizontalWrapMode::Wrap, "ab|cdefg|hij"},  // the word is carried, then split
        {"中文字符", 50, HorizontalWrapMode::Wrap, "中文|字符"},        // between any two CJK characters
        {"ab中文cd", 50, HorizontalWrapMode::Wrap, "ab中|文cd"},        // before and after CJK
        {"ab\ncd", 1000, HorizontalWrapMode::Wrap, "ab|cd"},
        {"ab\n\ncd", 1000, HorizontalWrapMode::Wrap, "ab|cd"},         // (an empty line between)
        {"abcdefgh", 35, HorizontalWrapMode::Overflow, "abcdefgh"},
        {"abc", 0, HorizontalWrapMode::Wrap, "a|b|c"},                 // a line keeps one glyph
        {"abc", -5, HorizontalWrapMode::Wrap, "a|b|c"},
        {"abc", std::numeric_limits<float>::infinity(), HorizontalWrapMode::Wrap, "abc"},
    };
    for (const WrapCase& c : cases) {
        SCOPED_TRACE(c.text);
        SCOPED_TRACE(c.width);
        TextLayoutSettings settings;
        settings.horizontalOverflow = c.mode;
        // Keeps the height from removing lines, so the width alone decides the result.
        settings.verticalOverflow = VerticalWrapMode::Overflow;
        settings.extents = {c.width, 100.0f};
        Run(c.text, settings);
        EXPECT_EQ(Lines(), c.lines);
    }
}

TEST_F(TextLayoutTest, LineCountsAndSizesCoverTheBlock)
{
    TextLayoutSettings settings;
    settings.extents = {1000.0f, 1000.0f};
    const TextLayout& layout = Run("ab\n\ncd", settings);
    EXPECT_EQ(layout.lineCount(), 3);
    // The empty middle line counts in full: 20 + 2 x 20 = 60.
    EXPECT_EQ(layout.height(), 60.0f);
    // Line breaks place no glyph, so index 2 is 'c'. Heights grow upwards from the bottom of the
    // rect, which puts the third baseline two pitches below the first, at 944.
    EXPECT_EQ(layout.glyphs()[2].pen.y, 1000.0f - 16.0f - 40.0f) << "'c' on the third baseline";

    // Trailing spaces hang: they widen no line.
    EXPECT_EQ(Run("ab   ", settings).width(), 20.0f);
    EXPECT_EQ(Run("  ab", settings).width(), 40.0f) << "leading spaces count";
    settings.alignment = TextAnchor::UpperRight;
    // Right alignment ignores the hanging spaces as well: 1000 - 20 = 980.
    EXPECT_EQ(Run("ab   ", settings).glyphs()[0].pen.x, 980.0f);

    EXPECT_EQ(Run("", settings).lineCount(), 0);
    EXPECT_EQ(layout_.height(), 0.0f);
}

struct TruncateCase {
    float height;
    VerticalWrapMode mode;
    int lines;
};

TEST_F(TextLayoutTest, TruncateKeepsTheLinesWhoseBlockFits)
{
    // Three lines need 60. At 59 the third is dropped whole, leaving 40, and at 19 even the first
    // does not fit.
    const TruncateCase cases[] = {
        {60, VerticalWrapMode::Truncate, 3},  {59, VerticalWrapMode::Truncate, 2},
        {20, VerticalWrapMode::Truncate, 1},  {19, VerticalWrapMode::Truncate, 0},
        {-1, VerticalWrapMode::Truncate, 0},  {std::numeric_limits<float>::infinity(), VerticalWrapMode::Truncate, 3},
        {0, VerticalWrapMode::Overflow, 3},
    };
    for (const TruncateCase& c : cases) {
        SCOPED_TRACE(c.height);
        TextLayoutSettings settings;
        settings.verticalOverflow = c.mode;
        settings.extents = {100.0f, c.height};
        const TextLayout& layout = Run("a\nb\nc", settings);
        EXPECT_EQ(layout.lineCount(), c.lines);
        // Each line holds one character, so equal counts show that the glyphs of dropped lines are
        // gone too.
        EXPECT_EQ(static_cast<int>(layout.glyphs().size()), c.lines);
    }
}

}  // namespace
}  // namespace Engine::UI
