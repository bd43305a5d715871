// The built-in test font's fixed metrics, and the glyph atlas every font
// packs: lookups never add glyphs, uv corners point at the glyph's pixels,
// rebuilds raise the static event, and a full atlas keeps the request.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/core/log.h"
#include "platform/core/utf8.h"
#include "platform/engine/testing/test_player.h"
#include "platform/render/font.h"

namespace Engine {
namespace {

// Members are built in declaration order, so the player exists before the font is created and is
// destroyed after it. Each test gets a fresh font, whose atlas holds nothing until a test requests
// characters.
class FontTest : public ::testing::Test {
protected:
    FontTest() : font_(Font::CreateBuiltinTestFont()) {}

    // Records the fonts textureRebuilt is raised with.
    void RecordRebuilds()
    {
        Font::textureRebuilt().AddListener([this](Ref<Font> font) { rebuilds_.push_back(font); });
    }

    // The atlas pixel at the centre of a glyph's box and the one just
    // right of it (the padding).
    Color InsidePixel(const CharacterInfo& info) const
    {
        // A uv corner times the atlas size gives the box's first pixel, and half the box size
        // moves from there to its middle: a box of 6 x 16 adds 3 and 8. The result means something
        // only for a glyph that has a box, because whitespace has zero uvs and would read pixel
        // (0, 0).
        const Ref<Texture2D>& atlas = font_->atlasTexture();
        const int32_t x = static_cast<int32_t>(info.uvBottomLeft.x * atlas->width()) + info.glyphWidth / 2;
        const int32_t y = static_cast<int32_t>(info.uvBottomLeft.y * atlas->height()) + info.glyphHeight / 2;
        return atlas->GetPixel(x, y);
    }

    TestPlayer player_;
    Ref<Font> font_;
    std::vector<Ref<Font>> rebuilds_;
};

// One request and the answer expected for it. `found` is false only for characters without a
// glyph; whitespace is found, with an advance and a zero box.
struct GlyphCase {
    char32_t codePoint;
    int32_t size;
    bool found;
    int32_t advance;
    int32_t bearing;
    int32_t width;
    int32_t height;
};

TEST_F(FontTest, BuiltinMetricsFollowTheDocumentedRules)
{
    const GlyphCase cases[] = {
        {U'A', 20, true, 10, 2, 6, 16},       // narrow: s/2, box from s/10, up to 4s/5
        {U'中', 20, true, 20, 2, 16, 16},     // wide: s
        {U'A', 15, true, 7, 1, 5, 12},        // integer division throughout
        {U'A', 0, true, 8, 1, 6, 12},         // 0 means the default size, 16
        {U' ', 20, true, 10, 0, 0, 0},        // whitespace: an advance, no box
        {U'\u3000', 20, true, 20, 0, 0, 0},   // ideographic space
        {U'\n', 20, false, 0, 0, 0, 0},       // control characters have no glyph
        {U'\uE000', 20, false, 0, 0, 0, 0},   // nor the private-use area
    };
    // The expected numbers follow from size s with integer division. A narrow advance is s/2, the
    // bearing s/10, the width the advance minus two bearings, the height 4s/5. At 15 that gives 7,
    // 1, 7 - 2 = 5 and 60/5 = 12; at the default 16 it gives 8, 1, 6 and 12.
    for (const GlyphCase& c : cases) {
        SCOPED_TRACE(static_cast<uint32_t>(c.codePoint));
        SCOPED_TRACE(c.size);
        // The lookup below adds nothing to the atlas, so each character has to be requested at its
        // size first.
        font_->RequestCharactersInTexture(std::u32string(1, c.codePoint), c.size);
        CharacterInfo info;
        EXPECT_EQ(font_->GetCharacterInfo(c.codePoint, info, c.size), c.found);
        EXPECT_EQ(info.index, c.found ? c.codePoint : 0);
        EXPECT_EQ(info.advance, c.advance);
        EXPECT_EQ(info.bearing, c.bearing);
        EXPECT_EQ(info.glyphWidth, c.width);
        EXPECT_EQ(info.glyphHeight, c.height);
        EXPECT_EQ(info.minY, 0);
        // Without a box there are no pixels to point at, so the uvs stay zero even when the lookup
        // succeeds.
        if (!c.found || c.width == 0) {
            EXPECT_EQ(info.uvBottomLeft, Vector2());
            EXPECT_EQ(info.uvTopRight, Vector2());
        }
    }

    // Ascent follows the box rule, 4 x 20 / 5 = 16, and the descent of 4 fills the line up to the
    // size.
    const FontLineMetrics at20 = font_->GetLineMetrics(20);
    EXPECT_EQ(at20.ascent, 16);
    EXPECT_EQ(at20.descent, 4);
    EXPECT_EQ(at20.lineHeight, 20);
    EXPECT_EQ(font_->GetLineMetrics().ascent, 12);  // default size 16
    EXPECT_TRUE(font_->HasCharacter(U'中'));
    EXPECT_FALSE(font_->HasCharacter(U'\uE000'));
}

TEST_F(FontTest, LookupsAnswerOnlyForRequestedCharactersAtTheirSize)
{
    CharacterInfo info;
    // Nothing has been requested yet, so even a character the font does have is not found.
    EXPECT_FALSE(font_->GetCharacterInfo(U'A', info, 20));
    EXPECT_EQ(info.advance, 0);

    font_->RequestCharactersInTexture(std::string_view("A"), 20);
    EXPECT_TRUE(font_->GetCharacterInfo(U'A', info, 20));
    // Glyphs are kept per character and size: the A packed at 20 does not answer for 21.
    EXPECT_FALSE(font_->GetCharacterInfo(U'A', info, 21));
    EXPECT_FALSE(font_->GetCharacterInfo(U'B', info, 20));
    // The last successful lookup left A's box in `info`; a failed one has to overwrite it with
    // zeros.
    EXPECT_EQ(info.glyphWidth, 0);
}

TEST_F(FontTest, UvCornersFrameTheGlyphPixelsInTheAtlas)
{
    font_->RequestCharactersInTexture(std::string_view("AB中"), 20);
    const Ref<Texture2D>& atlas = font_->atlasTexture();
    ASSERT_TRUE(atlas);
    // The material has to sample the very texture the uvs were computed for.
    EXPECT_EQ(font_->material()->mainTexture(), Ref<Texture>(atlas));
    EXPECT_EQ(atlas->width(), Font::kInitialAtlasSize);

    std::vector<CharacterInfo> glyphs;
    for (char32_t codePoint : std::u32string(U"AB中")) {
        CharacterInfo info;
        ASSERT_TRUE(font_->GetCharacterInfo(codePoint, info, 20));
        glyphs.push_back(info);
    }
    for (const CharacterInfo& info : glyphs) {
        // The other two corners repeat the x and y of these two, so a glyph lies upright in the
        // atlas and is never stored rotated.
        EXPECT_EQ(info.uvTopLeft, Vector2(info.uvBottomLeft.x, info.uvTopRight.y));
        EXPECT_EQ(info.uvBottomRight, Vector2(info.uvTopRight.x, info.uvBottomLeft.y));
        EXPECT_FLOAT_EQ((info.uvTopRight.x - info.uvBottomLeft.x) * atlas->width(), static_cast<float>(info.glyphWidth));
        EXPECT_FLOAT_EQ((info.uvTopRight.y - info.uvBottomLeft.y) * atlas->height(), static_cast<float>(info.glyphHeight));
        EXPECT_EQ(InsidePixel(info).a, 1.0f);
        // The column right of the box is padding, left transparent.
        const int32_t right = static_cast<int32_t>(info.uvTopRight.x * atlas->width());
        const int32_t bottom = static_cast<int32_t>(info.uvBottomLeft.y * atlas->height());
        EXPECT_EQ(atlas->GetPixel(right, bottom).a, 0.0f);
    }
    // Boxes do not overlap.
    for (size_t a = 0; a < glyphs.size(); ++a) {
        for (size_t b = a + 1; b < glyphs.size(); ++b) {
            // Two boxes are apart when one ends before the other begins on at least one axis. `<=`
            // lets them share an edge, since the end is exclusive.
            const bool apart = glyphs[a].uvTopRight.x <= glyphs[b].uvBottomLeft.x ||
                               glyphs[b].uvTopRight.x <= glyphs[a].uvBottomLeft.x ||
                               glyphs[a].uvTopRight.y <= glyphs[b].uvBottomLeft.y ||
                               glyphs[b].uvTopRight.y <= glyphs[a].uvBottomLeft.y;
            EXPECT_TRUE(apart) << a << " and " << b;
        }
    }
}

TEST_F(FontTest, AGlyphThatDoesNotFitGrowsTheAtlasAndRaisesTheEventWithTheFont)
{
    RecordRebuilds();
    font_->RequestCharactersInTexture(std::string_view("A"), 64);
    // Held as a copy of the Ref rather than a reference, so it still names the old atlas after the
    // growth below.
    const Ref<Texture2D> first = font_->atlasTexture();
    EXPECT_TRUE(rebuilds_.empty()) << "room left in the atlas: no rebuild";

    // 26 boxes of 20 x 51 pixels do not fit a 128 x 128 atlas.
    const std::string alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZ";
    // The boxes need 26 x 20 x 51 = 26520 pixels, more than the 16384 of a 128 x 128 atlas but
    // well within the 65536 of the doubled one. One doubling is enough, and the whole request
    // raises the event once.
    font_->RequestCharactersInTexture(alphabet, 64);
    ASSERT_EQ(rebuilds_.size(), 1u);
    EXPECT_EQ(rebuilds_[0], font_);
    EXPECT_NE(font_->atlasTexture(), first);
    EXPECT_EQ(font_->atlasTexture()->width(), 2 * Font::kInitialAtlasSize);
    EXPECT_EQ(font_->material()->mainTexture(), Ref<Texture>(font_->atlasTexture()));
    // Growth makes a new texture, so uvs read before it are stale and every glyph has to be looked
    // up again, including the A that was packed earlier.
    for (char letter : alphabet) {
        CharacterInfo info;
        ASSERT_TRUE(font_->GetCharacterInfo(static_cast<char32_t>(letter), info, 64)) << letter;
        EXPECT_EQ(InsidePixel(info).a, 1.0f) << letter;
        EXPECT_LE(info.uvTopRight.x, 1.0f);
        EXPECT_LE(info.uvTopRight.y, 1.0f);
    }

    font_->RequestCharactersInTexture(alphabet, 64);
    font_->RequestCharactersInTexture(std::string_view("a"), 20);
    EXPECT_EQ(rebuilds_.size(), 1u) << "glyphs already in, or fitting, rebuild nothing";
}

TEST_F(FontTest, TheRaiseHookDeliversTheFontToEveryListener)
{
    RecordRebuilds();
    std::vector<Ref<Font>> second;
    Font::textureRebuilt().AddListener([&](Ref<Font> font) { second.push_back(font); });
    Ref<Font> other = Font::CreateBuiltinTestFont();

    // Raising by hand changes no atlas. It shows that listeners get the font passed in, here one
    // other than the fixture's.
    Font::RaiseTextureRebuilt(other);
    ASSERT_EQ(rebuilds_.size(), 1u);
    EXPECT_EQ(rebuilds_[0], other);
    EXPECT_EQ(second, rebuilds_);
}

TEST_F(FontTest, AFullLargestAtlasKeepsOnlyTheCurrentRequest)
{
    // At 512 pixels a wide glyph is 410 x 409: sixteen fill the largest atlas.
    RecordRebuilds();
    LogCapture log;
    std::u32string first;
    // Seventeen consecutive ideographs, one more than the largest atlas can hold at this size.
    for (char32_t c = U'一'; first.size() < 17; ++c) first.push_back(c);
    font_->RequestCharactersInTexture(first, Font::kMaxPixelSize);
    EXPECT_EQ(font_->atlasTexture()->width(), Font::kMaxAtlasSize);
    EXPECT_EQ(log.Count(LogLevel::Warning, "is full: 1 characters of size 512"), 1);
    int placed = 0;
    for (char32_t c : first) {
        CharacterInfo info;
        // Counts successful lookups instead of naming the character left out, so the test does not
        // depend on packing order.
        placed += font_->GetCharacterInfo(c, info, Font::kMaxPixelSize) ? 1 : 0;
    }
    EXPECT_EQ(placed, 16);

    std::u32string second;
    // Starts 33 code points after the first string's start, past its 17 characters, so the two
    // requests share no glyph.
    for (char32_t c = U'丁' + 32; second.size() < 16; ++c) second.push_back(c);
    // Drops what the first request raised, so the count below belongs to the second alone.
    rebuilds_.clear();
    font_->RequestCharactersInTexture(second, Font::kMaxPixelSize);
    // The atlas cannot grow any further, so it is emptied and repacked with the current request.
    // That invalidates earlier uvs just as growth does, hence the event.
    EXPECT_EQ(rebuilds_.size(), 1u);
    for (char32_t c : second) {
        CharacterInfo info;
        EXPECT_TRUE(font_->GetCharacterInfo(c, info, Font::kMaxPixelSize));
    }
    CharacterInfo dropped;
    // Glyphs from the earlier request are gone and would have to be requested again before use.
    EXPECT_FALSE(font_->GetCharacterInfo(first[0], dropped, Font::kMaxPixelSize));
    EXPECT_EQ(dropped.glyphWidth, 0);
}

}  // namespace
}  // namespace Engine
