/*
 * Tests a font made from a material and a fixed table of glyph rectangles, with nothing rasterised
 * on demand. PictureFont::Create takes its name and atlas from the material and its size from the
 * tallest glyph, then answers every lookup from the table. Bad tables are rejected at creation by
 * exceptions.
 */
#include "platform/render/picture_font.h"

#include <gtest/gtest.h>

#include "platform/core/exceptions.h"
#include "platform/engine/testing/test_player.h"

namespace Engine {
namespace {

// Builds a table entry spanning the full atlas height between u0 and u1. The advance is one pixel
// more than the width, so a width of 12 advances by 13.
CharacterInfo Digit(char32_t codePoint, int32_t width, int32_t height, float u0, float u1)
{
    CharacterInfo info;
    info.index = codePoint;
    info.glyphWidth = width;
    info.glyphHeight = height;
    info.advance = width + 1;
    info.uvBottomLeft = {u0, 0.0f};
    info.uvTopLeft = {u0, 1.0f};
    info.uvTopRight = {u1, 1.0f};
    info.uvBottomRight = {u1, 0.0f};
    return info;
}

class PictureFontTest : public ::testing::Test {
protected:
    PictureFontTest()
    {
        // The members below are already initialised when this body runs, so the atlas and material
        // both exist.
        material_->Name("Damage Digits");
        material_->mainTexture(atlas_);
    }

    TestPlayer player_;
    Ref<Texture2D> atlas_ = NewObject<Texture2D>(64, 16);
    Ref<Material> material_ = NewObject<Material>(Shader::Find("UI/Default Font"));
};

TEST_F(PictureFontTest, GlyphsAnswerAtOnceFromTheTableAtEverySize)
{
    CharacterInfo minus = Digit(U'-', 6, 4, 0.5f, 0.6f);
    minus.minY = -2;
    Ref<Font> font = PictureFont::Create(material_, {Digit(U'1', 10, 16, 0.0f, 0.25f), Digit(U'2', 12, 14, 0.25f, 0.5f), minus});
    int raised = 0;
    // Counts atlas rebuild events, which must stay at 0 because the atlas is fixed.
    Font::textureRebuilt().AddListener([&](const Ref<Font>&) { ++raised; });

    EXPECT_EQ(font->Name(), "Damage Digits");
    EXPECT_EQ(font->material(), material_);
    EXPECT_EQ(font->atlasTexture(), atlas_);
    EXPECT_EQ(font->fontSize(), 16) << "the tallest glyph";

    CharacterInfo info;
    // The requested size is ignored: 0, 16 and 40 give the same unscaled metrics, and size reports
    // 16.
    for (int32_t size : {0, 16, 40}) {
        ASSERT_TRUE(font->GetCharacterInfo(U'2', info, size)) << "no request needed";
        EXPECT_EQ(info.index, U'2');
        EXPECT_EQ(info.size, 16);
        EXPECT_EQ(info.glyphWidth, 12);
        EXPECT_EQ(info.glyphHeight, 14);
        EXPECT_EQ(info.advance, 13);
        EXPECT_TRUE(info.uvBottomLeft.Equals(Vector2(0.25f, 0.0f)));
        EXPECT_TRUE(info.uvTopRight.Equals(Vector2(0.5f, 1.0f)));
    }
    EXPECT_TRUE(font->HasCharacter(U'1'));
    EXPECT_FALSE(font->HasCharacter(U'3'));
    // Puts in a stale value so that the failed lookup has to overwrite the output.
    info.glyphWidth = 99;
    EXPECT_FALSE(font->GetCharacterInfo(U'3', info));
    EXPECT_EQ(info.glyphWidth, 0) << "a missing character reads all zero";
    EXPECT_TRUE(info.uvTopRight.Equals(Vector2()));

    font->RequestCharactersInTexture("123");
    EXPECT_EQ(font->atlasTexture(), atlas_) << "requests change nothing";
    EXPECT_EQ(raised, 0);

    // Size 30 is ignored as well: 16 above the baseline and 2 below make a line of 18.
    const FontLineMetrics metrics = font->GetLineMetrics(30);
    EXPECT_EQ(metrics.ascent, 16);
    EXPECT_EQ(metrics.descent, 2) << "the minus sits 2 pixels below the baseline";
    EXPECT_EQ(metrics.lineHeight, 18);
}

TEST_F(PictureFontTest, BadCharacterTablesAreRefused)
{
    EXPECT_THROW(PictureFont::Create(Ref<Material>(), {}), ArgumentNullException);
    // Two entries for the same character are refused even though their sizes differ. The next line
    // covers a negative width.
    EXPECT_THROW(PictureFont::Create(material_, {Digit(U'1', 4, 4, 0, 1), Digit(U'1', 5, 5, 0, 1)}), ArgumentException);
    EXPECT_THROW(PictureFont::Create(material_, {Digit(U'1', -4, 4, 0, 1)}), ArgumentException);
    Ref<Font> empty = PictureFont::Create(material_, {});
    CharacterInfo info;
    EXPECT_FALSE(empty->GetCharacterInfo(U'0', info));
    // An empty table is allowed. With no tallest glyph to use, the size is 1 and not 0.
    EXPECT_EQ(empty->fontSize(), 1);
}

}  // namespace
}  // namespace Engine
