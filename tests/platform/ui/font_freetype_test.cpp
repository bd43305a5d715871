// A real font file through FreeType: DejaVu Sans (fonts-dejavu-core, which
// scripts/setup installs) gives plausible metrics and consistent advances.
// Tests that need the file skip when it is missing.

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>

#include <unistd.h>

#include "platform/core/log.h"
#include "platform/engine/testing/test_player.h"
#include "platform/render/font.h"
#include "platform/ui/text_layout.h"

namespace Engine {
namespace {

constexpr const char* kDejaVuSans = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

// Loads the face in SetUp rather than in the constructor, because the skip and the fatal assertion
// both return from the enclosing function. Either one also keeps the test body from running, so
// the tests can use `font_` without checking it.
class FreeTypeFontTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!std::filesystem::exists(kDejaVuSans)) GTEST_SKIP() << kDejaVuSans << " is missing (fonts-dejavu-core)";
        font_ = Font::CreateFromFile(kDejaVuSans);
        ASSERT_TRUE(font_);
    }

    // Requests the character and then looks it up, as a lookup alone adds nothing. The check is an
    // EXPECT because ASSERT cannot be used in a function that returns a value. The copy's uvs hold
    // only until the atlas is next rebuilt.
    CharacterInfo Glyph(char32_t codePoint, int32_t size)
    {
        font_->RequestCharactersInTexture(std::u32string(1, codePoint), size);
        CharacterInfo info;
        EXPECT_TRUE(font_->GetCharacterInfo(codePoint, info, size)) << static_cast<uint32_t>(codePoint);
        return info;
    }

    TestPlayer player_;
    Ref<Font> font_;
};

TEST_F(FreeTypeFontTest, LoadsTheFaceNamedAfterItsFamily)
{
    EXPECT_EQ(font_->Name(), "DejaVu Sans");
    EXPECT_EQ(font_->fontSize(), Font::kDefaultFontSize);
    EXPECT_TRUE(font_->HasCharacter(U'A'));
    EXPECT_FALSE(font_->HasCharacter(U'中'));

    const FontLineMetrics metrics = font_->GetLineMetrics(32);
    EXPECT_GT(metrics.ascent, 0);
    // Descent is a positive distance below the baseline, not a negative coordinate.
    EXPECT_GT(metrics.descent, 0);
    EXPECT_GE(metrics.lineHeight, metrics.ascent);
}

TEST_F(FreeTypeFontTest, TheLetterAHasAnInkedBoxOnTheBaseline)
{
    const CharacterInfo a = Glyph(U'A', 32);
    EXPECT_GT(a.advance, 0);
    EXPECT_GT(a.glyphWidth, 0);
    // A capital stands on the baseline and is about 0.73 em tall.
    EXPECT_NEAR(a.minY, 0, 1);
    // 0.73 x 32 is about 23.4, and the tolerance of 2 leaves room for hinting and antialiased
    // edges.
    EXPECT_NEAR(a.glyphHeight, 23, 2);
    EXPECT_LE(a.glyphWidth, a.advance + 1);

    const Ref<Texture2D>& atlas = font_->atlasTexture();
    EXPECT_GT(a.uvTopRight.x, a.uvBottomLeft.x);
    EXPECT_GT(a.uvTopRight.y, a.uvBottomLeft.y);
    // Some coverage inside the box, and the box's bottom row (the feet of
    // the A) is inked somewhere.
    float ink = 0.0f;
    // Rounded rather than truncated: a product such as 4.9999 would otherwise start the scan one
    // pixel too early.
    const int32_t x0 = static_cast<int32_t>(std::lround(a.uvBottomLeft.x * atlas->width()));
    const int32_t y0 = static_cast<int32_t>(std::lround(a.uvBottomLeft.y * atlas->height()));
    for (int32_t x = x0; x < x0 + a.glyphWidth; ++x) ink += atlas->GetPixel(x, y0).a;
    EXPECT_GT(ink, 0.0f);
}

TEST_F(FreeTypeFontTest, AdvancesAreConsistentAcrossSizesAndTexts)
{
    const CharacterInfo at16 = Glyph(U'A', 16);
    const CharacterInfo at32 = Glyph(U'A', 32);
    // Advances are whole pixels. Rounding can put the smaller one off by a half, which doubling
    // turns into one, and the larger may add another half, so exact equality cannot be expected.
    EXPECT_NEAR(at32.advance, 2 * at16.advance, 2);
    EXPECT_GT(Glyph(U'W', 32).advance, Glyph(U'i', 32).advance);

    const CharacterInfo space = Glyph(U' ', 32);
    EXPECT_GT(space.advance, 0);
    EXPECT_EQ(space.glyphWidth, 0);

    // A line's width is the sum of its advances.
    font_->RequestCharactersInTexture(std::string_view("AAAA"), 32);
    UI::TextLayout layout;
    UI::TextLayoutSettings settings;
    settings.fontSize = 32;
    // With both axes overflowing, the layout neither wraps nor cuts the line, so its width is the
    // plain sum of four advances.
    settings.horizontalOverflow = UI::HorizontalWrapMode::Overflow;
    settings.verticalOverflow = UI::VerticalWrapMode::Overflow;
    layout.Run(*font_, U"AAAA", settings);
    EXPECT_EQ(layout.width(), 4.0f * static_cast<float>(at32.advance));
    ASSERT_EQ(layout.glyphs().size(), 4u);
    // The fourth pen sits after three advances, so nothing is added or taken away between the
    // letters.
    EXPECT_EQ(layout.glyphs()[3].pen.x, 3.0f * static_cast<float>(at32.advance));
}

TEST_F(FreeTypeFontTest, ACharacterTheFaceLacksIsMissingWithAllZeros)
{
    font_->RequestCharactersInTexture(std::u32string(U"中"), 32);
    CharacterInfo info;
    // A leftover value shows that a failed lookup clears the struct instead of leaving it
    // untouched.
    info.advance = 7;
    EXPECT_FALSE(font_->GetCharacterInfo(U'中', info, 32));
    EXPECT_EQ(info.advance, 0);
    EXPECT_EQ(info.glyphWidth, 0);
    EXPECT_EQ(info.uvTopRight, Vector2());
}

TEST(FreeTypeFontLoadTest, AFileFreeTypeCannotReadGivesNoneAndAnError)
{
    TestPlayer player;
    LogCapture log;
    EXPECT_FALSE(Font::CreateFromFile("/nonexistent/missing.ttf"));
    EXPECT_EQ(log.Count(LogLevel::Error, "Font \"/nonexistent/missing.ttf\" could not be loaded"), 1);

    // The process id keeps test processes running at the same time from sharing one file.
    const std::filesystem::path garbage = std::filesystem::temp_directory_path() / ("font_test_garbage_" + std::to_string(::getpid()) + ".ttf");
    // The temporary stream is destroyed at the end of this statement, which flushes and closes the
    // file before the font loader opens it.
    std::ofstream(garbage) << "this is not a font";
    EXPECT_FALSE(Font::CreateFromFile(garbage.string()));
    // The capture accumulates, so 2 is the missing file's error plus this one.
    EXPECT_EQ(log.Count(LogLevel::Error, "could not be loaded"), 2);
    std::filesystem::remove(garbage);
}

}  // namespace
}  // namespace Engine
