// The vertex output of Image in every type against hand-computed values
// (docs/ui.md, "Image geometry"). Images sit at the centre of the test
// canvas, so their rect runs from -size/2 to size/2; sprites have 100
// pixels per unit on a canvas with reference 100, so one sprite pixel is
// one unit.

#include "platform/ui/image.h"

#include <string>
#include <vector>

#include "platform/core/log.h"
#include "platform/render/texture_2d.h"
#include "tests/platform/ui/image_quads.h"
#include "tests/platform/ui/ui_test_scene.h"

namespace Engine::UI {
namespace {

using Testing::ExpectQuad;
using Testing::MeshQuad;
using Testing::QuadsOf;
using Testing::UITest;

// Compares the mesh an Image produces with quads worked out by hand. A test makes a sprite on a
// texture of its own, puts it on an image under the canvas node, steps the player one frame and
// reads the mesh back through QuadsOf. Quads are compared by index, so the order in which Image
// emits them is part of what is checked, not just the set of cells. A property set after a step
// shows in the mesh only after another StepFrame.
class ImageGeometryTest : public UITest {
protected:
    // A sprite covering a whole texture of its size.
    static Ref<Sprite> WholeSprite(float width, float height, const Vector4& border = {}, float pixelsPerUnit = 100)
    {
        // The texture has exactly the sprite's size, so the sprite's uvs run from 0 to 1 and a cut
        // uv can be read as a fraction of the sprite. Sizes should be whole numbers, as the cast
        // drops any fraction.
        Ref<Texture2D> texture = NewObject<Texture2D>(static_cast<int32_t>(width), static_cast<int32_t>(height));
        return Sprite::Create(texture, {0, 0, width, height}, {0.5f, 0.5f}, pixelsPerUnit, border);
    }

    // Adds an image with the default settings apart from sprite and type, and steps the frame that
    // builds its mesh. Tests that need a pivot, aspect or fill in the first mesh set the image up
    // themselves instead.
    Ref<Image> Draw(const Ref<Sprite>& sprite, Image::Type type, Vector2 size)
    {
        Ref<Image> image = AddGraphic<Image>(canvasNode_, "Image", size);
        image->sprite(sprite);
        image->type(type);
        player_.StepFrame();
        return image;
    }
};

// The sprite covers only part of its texture, so the uvs must be scaled by the texture size: x
// from 32 / 128 = 0.25 to (32 + 64) / 128 = 0.75, y from 16 / 64 = 0.25 to (16 + 32) / 64 = 0.75.
TEST_F(ImageGeometryTest, SimpleDrawsTheSpritesTextureRectOverTheRectInItsColour)
{
    Ref<Texture2D> texture = NewObject<Texture2D>(128, 64);
    Ref<Image> image = AddGraphic<Image>(canvasNode_, "Image", {100, 50});
    image->sprite(Sprite::Create(texture, {32, 16, 64, 32}, {0.5f, 0.5f}));
    image->color({1, 0.5f, 0, 1});
    player_.StepFrame();
    const std::vector<MeshQuad> quads = QuadsOf(*image);
    ASSERT_EQ(quads.size(), 1u);
    ExpectQuad(quads[0], {{-50, -25}, {50, 25}, {0.25f, 0.25f}, {0.75f, 0.75f}}, "simple");
    for (const Color32& color : image->canvasRenderer()->GetMesh()->colors32()) {
        EXPECT_EQ(color, Color32(255, 128, 0, 255));  // 127.5 rounds to even
    }
    // The renderer gets the whole texture; only the uvs pick out the sprite's part.
    EXPECT_EQ(image->canvasRenderer()->texture(), texture);
}

TEST_F(ImageGeometryTest, PreserveAspectFitsTheSpriteIntoTheRectAtThePivot)
{
    const struct {
        const char* what;
        Vector2 sprite;
        Vector2 pivot;
        MeshQuad expected;
    } cases[] = {
        // A 100 x 50 rect: a square sprite keeps the height, 50 wide.
        {"square, centred", {20, 20}, {0.5f, 0.5f}, {{-25, -25}, {25, 25}, {0, 0}, {1, 1}}},
        {"square, left pivot", {20, 20}, {0, 0.5f}, {{-50, -25}, {0, 25}, {0, 0}, {1, 1}}},
        {"square, right pivot", {20, 20}, {1, 0.5f}, {{0, -25}, {50, 25}, {0, 0}, {1, 1}}},
        // A 4 : 1 sprite keeps the width, 25 high.
        {"wide, centred", {40, 10}, {0.5f, 0.5f}, {{-50, -12.5f}, {50, 12.5f}, {0, 0}, {1, 1}}},
        {"wide, bottom pivot", {40, 10}, {0.5f, 0}, {{-50, -25}, {50, 0}, {0, 0}, {1, 1}}},
        {"same ratio", {10, 5}, {0.5f, 0.5f}, {{-50, -25}, {50, 25}, {0, 0}, {1, 1}}},
    };
    for (const auto& c : cases) {
        Ref<Image> image = AddGraphic<Image>(canvasNode_, c.what, {100, 50});
        // Set before the frame, because the pivot changes both the rect's own position and where
        // the fitted sprite sits within it.
        RectOf(image->Node())->pivot(c.pivot);
        image->sprite(WholeSprite(c.sprite.x, c.sprite.y));
        image->preserveAspect(true);
        player_.StepFrame();
        const std::vector<MeshQuad> quads = QuadsOf(*image);
        ASSERT_EQ(quads.size(), 1u) << c.what;
        // The table is relative to a centred rect; the rect moves with the pivot.
        const Rect rect = RectOf(image->Node())->rect();
        MeshQuad expected = c.expected;
        // The shift is zero for a centred pivot, where the rect starts at (-50, -25). With pivot x
        // 0 the rect starts at x 0, so the shift is 50 and the expected -50 to 0 becomes 0 to 50.
        const Vector2 shift{rect.x + 50, rect.y + 25};
        expected.min = expected.min + shift;
        expected.max = expected.max + shift;
        ExpectQuad(quads[0], expected, c.what);
    }
}

TEST_F(ImageGeometryTest, APackedSpritesPaddingInsetsTheQuadInProportion)
{
    // 40 x 40 sprite, its 20 x 20 visible pixels 10 from the left and at
    // the bottom: padding (10, 0, 10, 20) is 1/4, 0, 1/4, 1/2 of the size.
    Ref<Texture2D> atlas = NewObject<Texture2D>(100, 100);
    // The 40 x 40 size is what the image lays out, while (50, 50, 20, 20) is where the visible
    // pixels lie in the atlas, and (10, 0) is their offset inside the sprite.
    Ref<Sprite> sprite = Sprite::CreatePacked(atlas, {0, 0, 40, 40}, {50, 50, 20, 20}, {10, 0}, {0.5f, 0.5f});
    Ref<Image> image = Draw(sprite, Image::Type::Simple, {100, 100});
    const std::vector<MeshQuad> quads = QuadsOf(*image);
    ASSERT_EQ(quads.size(), 1u);
    // The 100-unit rect loses 25 on the left, 25 on the right and 50 at the top, which leaves x
    // from -25 to 25 and y from -50 to 0. The uvs come from the atlas position alone: 50 / 100 and
    // 70 / 100.
    ExpectQuad(quads[0], {{-25, -50}, {25, 0}, {0.5f, 0.5f}, {0.7f, 0.7f}}, "padded");
}

// A 30 x 30 sprite with 10-pixel borders on a 100 x 50 rect: x lines -50,
// -40, 40, 50 and y lines -25, -15, 15, 25; uv lines 0, 1/3, 2/3, 1.
const MeshQuad kSlicedCells[] = {
    {{-50, -25}, {-40, -15}, {0, 0}, {1 / 3.0f, 1 / 3.0f}},
    {{-50, -15}, {-40, 15}, {0, 1 / 3.0f}, {1 / 3.0f, 2 / 3.0f}},
    {{-50, 15}, {-40, 25}, {0, 2 / 3.0f}, {1 / 3.0f, 1}},
    {{-40, -25}, {40, -15}, {1 / 3.0f, 0}, {2 / 3.0f, 1 / 3.0f}},
    {{-40, -15}, {40, 15}, {1 / 3.0f, 1 / 3.0f}, {2 / 3.0f, 2 / 3.0f}},
    {{-40, 15}, {40, 25}, {1 / 3.0f, 2 / 3.0f}, {2 / 3.0f, 1}},
    {{40, -25}, {50, -15}, {2 / 3.0f, 0}, {1, 1 / 3.0f}},
    {{40, -15}, {50, 15}, {2 / 3.0f, 1 / 3.0f}, {1, 2 / 3.0f}},
    {{40, 15}, {50, 25}, {2 / 3.0f, 2 / 3.0f}, {1, 1}},
};

// Cells run bottom to top within a column and columns left to right, so a cell's index is column *
// 3 + row and the centre is index 4.
TEST_F(ImageGeometryTest, SlicedDrawsNineCellsColumnByColumn)
{
    Ref<Image> image = Draw(WholeSprite(30, 30, {10, 10, 10, 10}), Image::Type::Sliced, {100, 50});
    std::vector<MeshQuad> quads = QuadsOf(*image);
    ASSERT_EQ(quads.size(), 9u);
    for (size_t i = 0; i < 9; ++i) ExpectQuad(quads[i], kSlicedCells[i], ("cell " + std::to_string(i)).c_str());

    image->fillCenter(false);
    player_.StepFrame();
    quads = QuadsOf(*image);
    ASSERT_EQ(quads.size(), 8u);
    // Without the centre the later cells move down by one, so index 4 now holds what was cell 5,
    // the top of the middle column.
    ExpectQuad(quads[4], kSlicedCells[5], "the centre is left out");
}

TEST_F(ImageGeometryTest, SlicedBordersScaleWithPixelsPerUnitAndShrinkToFitTheRect)
{
    // 200 pixels per unit: the 10-pixel borders are 5 units.
    Ref<Image> image = Draw(WholeSprite(30, 30, {10, 10, 10, 10}, 200), Image::Type::Sliced, {100, 50});
    std::vector<MeshQuad> quads = QuadsOf(*image);
    ASSERT_EQ(quads.size(), 9u);
    // The density of 200 over the reference 100 halves the borders on screen, so the centre starts
    // at -50 + 5 and -25 + 5. The uvs stay at thirds, since in the texture the border is still 10
    // of 30 pixels.
    ExpectQuad(quads[4], {{-45, -20}, {45, 20}, {1 / 3.0f, 1 / 3.0f}, {2 / 3.0f, 2 / 3.0f}}, "ppu 2 centre");

    // Borders 10 and 20 across a 15-wide rect: scaled by 15 / 30, they meet.
    Ref<Image> narrow = Draw(WholeSprite(40, 40, {10, 0, 20, 0}), Image::Type::Sliced, {15, 50});
    quads = QuadsOf(*narrow);
    // Cells without width or height are still emitted: here the centre column has collapsed, and
    // the zero top and bottom borders leave flat rows, yet the count stays nine.
    ASSERT_EQ(quads.size(), 9u);
    // The left border is 10 * 0.5 = 5 wide, from -7.5 to -2.5, and the right one 20 * 0.5 = 10
    // wide, from -2.5 to 7.5.
    EXPECT_FLOAT_EQ(quads[0].max.x, -2.5f);
    EXPECT_FLOAT_EQ(quads[4].min.x, -2.5f);
    EXPECT_FLOAT_EQ(quads[4].max.x, -2.5f);  // the centre column has no width left
    EXPECT_FLOAT_EQ(quads[8].max.x, 7.5f);
}

TEST_F(ImageGeometryTest, SlicedWithoutABorderIsSimpleWithoutAspect)
{
    Ref<Image> image = AddGraphic<Image>(canvasNode_, "Image", {100, 50});
    // A square sprite on a 2 : 1 rect makes the difference visible: with its aspect kept it would
    // cover only x -25 to 25.
    image->sprite(WholeSprite(20, 20));
    image->type(Image::Type::Sliced);
    image->preserveAspect(true);  // Simple would keep the aspect
    player_.StepFrame();
    const std::vector<MeshQuad> quads = QuadsOf(*image);
    ASSERT_EQ(quads.size(), 1u);
    ExpectQuad(quads[0], {{-50, -25}, {50, 25}, {0, 0}, {1, 1}}, "borderless sliced");
}

TEST_F(ImageGeometryTest, TiledRepeatsTheSpriteFromTheLowerLeftCuttingTheLastTiles)
{
    // 20 x 20 tiles over 100 x 50: 5 columns, 3 rows, the top row cut to 10.
    Ref<Image> image = Draw(WholeSprite(20, 20), Image::Type::Tiled, {100, 50});
    // Tiles are emitted column by column from the bottom, so with 3 rows index 2 ends the first
    // column and 4 * 3 + 2 = 14 is the last tile. A cut tile shows its lower part: 10 of 20 units
    // gives v up to 0.5.
    const std::vector<MeshQuad> quads = QuadsOf(*image);
    ASSERT_EQ(quads.size(), 15u);
    ExpectQuad(quads[0], {{-50, -25}, {-30, -5}, {0, 0}, {1, 1}}, "first tile");
    ExpectQuad(quads[2], {{-50, 15}, {-30, 25}, {0, 0}, {1, 0.5f}}, "cut tile on top of the first column");
    ExpectQuad(quads[14], {{30, 15}, {50, 25}, {0, 0}, {1, 0.5f}}, "last tile");
}

TEST_F(ImageGeometryTest, TiledRepeatsTheBordersAlongTheEdgesAndTheCentreInside)
{
    // 30 x 30 sprite, 10-pixel borders: 10 x 10 centre tiles. On 95 x 50 the
    // centre span is 75 wide: 7 whole tiles and one half tile.
    Ref<Image> image = Draw(WholeSprite(30, 30, {10, 10, 10, 10}), Image::Type::Tiled, {95, 50});
    std::vector<MeshQuad> quads = QuadsOf(*image);
    // 10 x segments (border, 8 tiles, border) by 5 y segments (border, 3, border).
    ASSERT_EQ(quads.size(), 50u);
    // With 5 segments in a column the index is column * 5 + row, so 0 and 49 are opposite corners
    // and 5 starts the second column.
    ExpectQuad(quads[0], {{-47.5f, -25}, {-37.5f, -15}, {0, 0}, {1 / 3.0f, 1 / 3.0f}}, "corner");
    ExpectQuad(quads[1], {{-47.5f, -15}, {-37.5f, -5}, {0, 1 / 3.0f}, {1 / 3.0f, 2 / 3.0f}}, "left edge tile");
    ExpectQuad(quads[5], {{-37.5f, -25}, {-27.5f, -15}, {1 / 3.0f, 0}, {2 / 3.0f, 1 / 3.0f}}, "bottom edge tile");
    // Index 41 is column 8, row 1: the eighth centre tile. It starts at -37.5 + 7 * 10 = 32.5 and
    // the right border cuts it at 37.5, so u stops halfway between 1/3 and 2/3, at 0.5.
    ExpectQuad(quads[41], {{32.5f, -15}, {37.5f, -5}, {1 / 3.0f, 1 / 3.0f}, {0.5f, 2 / 3.0f}}, "half tile");
    ExpectQuad(quads[49], {{37.5f, 15}, {47.5f, 25}, {2 / 3.0f, 2 / 3.0f}, {1, 1}}, "last corner");

    image->fillCenter(false);
    player_.StepFrame();
    // Only the 8 x 3 tiles inside the borders go; the 26 border and corner quads remain.
    EXPECT_EQ(QuadsOf(*image).size(), 50u - 8u * 3u);
}

TEST_F(ImageGeometryTest, TooManyTilesEnlargeTheTilesByTheSmallestWholeFactorAndLogIt)
{
    // 2 x 2 tiles over 800 x 600 would be 400 x 300 quads; three times the
    // size gives 134 x 100 = 13400 quads (53600 vertices), twice 30000.
    LogCapture log;
    // The capture is already in place here because the message is logged while the mesh is built,
    // inside Draw's frame step.
    Ref<Image> image = Draw(WholeSprite(2, 2), Image::Type::Tiled, {800, 600});
    const std::vector<MeshQuad> quads = QuadsOf(*image);
    // Twice the size would still need 200 x 150 = 30000 quads, or 120000 vertices, so three is the
    // first factor that fits.
    ASSERT_EQ(quads.size(), 13400u);
    ExpectQuad(quads[0], {{-400, -300}, {-394, -294}, {0, 0}, {1, 1}}, "first enlarged tile");
    // The enlarged tiles are 6 units wide. Column 133 starts at -400 + 133 * 6 = 398 and has 2 of
    // its 6 units left, hence u up to 1/3; the 100 rows fit exactly.
    ExpectQuad(quads.back(), {{398, 294}, {400, 300}, {0, 0}, {1 / 3.0f, 1}}, "cut last tile");
    const std::vector<LogEntry> entries = log.Entries();
    // Checked first because back() on an empty vector is undefined. Only the last entry is
    // compared, so earlier messages don't matter.
    ASSERT_FALSE(entries.empty());
    EXPECT_EQ(entries.back().level, LogLevel::Error);
    EXPECT_EQ(entries.back().message,
              "Too many sprite tiles on Image \"Image\". The tile size will be increased. To remove the limit on the "
              "number of tiles, convert the Sprite to an Advanced texture, remove the borders, clear the Packing tag "
              "and set the Wrap mode to Repeat.");
}

// Runs fills through the whole image path, on a rect from (-50, -25) to (50, 25). The top quarter,
// for example, keeps 12.5 of 50 units, so y starts at 25 - 12.5 and v at 0.75. The radial case
// leaves the direction at its default and expects the lower left quarter before the upper one.
TEST_F(ImageGeometryTest, FilledCutsTheDrawingRectangle)
{
    const struct {
        const char* what;
        FillMethod method;
        int32_t origin;
        float amount;
        std::vector<MeshQuad> expected;
    } cases[] = {
        {"left half", FillMethod::Horizontal, 0, 0.5f, {{{-50, -25}, {0, 25}, {0, 0}, {0.5f, 1}}}},
        {"right half", FillMethod::Horizontal, 1, 0.5f, {{{0, -25}, {50, 25}, {0.5f, 0}, {1, 1}}}},
        {"top quarter", FillMethod::Vertical, 1, 0.25f, {{{-50, 12.5f}, {50, 25}, {0, 0.75f}, {1, 1}}}},
        {"bottom quarter", FillMethod::Vertical, 0, 0.25f, {{{-50, -25}, {50, -12.5f}, {0, 0}, {1, 0.25f}}}},
        {"radial half: the left quarters", FillMethod::Radial360, 0, 0.5f,
         {{{-50, -25}, {0, 0}, {0, 0}, {0.5f, 0.5f}}, {{-50, 0}, {0, 25}, {0, 0.5f}, {0.5f, 1}}}},
        {"nothing below 0.001", FillMethod::Horizontal, 0, 0.0009f, {}},
    };
    for (const auto& c : cases) {
        Ref<Image> image = AddGraphic<Image>(canvasNode_, c.what, {100, 50});
        image->sprite(WholeSprite(20, 10));
        image->type(Image::Type::Filled);
        image->fillMethod(c.method);
        image->fillOrigin(c.origin);
        image->fillAmount(c.amount);
        player_.StepFrame();
        const std::vector<MeshQuad> quads = QuadsOf(*image);
        // Must stop the test on a mismatch, since the loop below indexes the expected quads by the
        // drawn count. The case below 0.001 expects none at all.
        ASSERT_EQ(quads.size(), c.expected.size()) << c.what;
        for (size_t i = 0; i < quads.size(); ++i) ExpectQuad(quads[i], c.expected[i], c.what);
    }
}

// The aspect is applied before the fill: the square sprite is first fitted to x -25 to 25, and
// half of that is kept. Filling first would have cut at the middle of the full 100 units.
TEST_F(ImageGeometryTest, FilledKeepsTheAspectWhenAsked)
{
    Ref<Image> image = AddGraphic<Image>(canvasNode_, "Image", {100, 50});
    image->sprite(WholeSprite(20, 20));
    image->type(Image::Type::Filled);
    image->preserveAspect(true);
    image->fillMethod(FillMethod::Horizontal);
    image->fillAmount(0.5f);
    player_.StepFrame();
    const std::vector<MeshQuad> quads = QuadsOf(*image);
    ASSERT_EQ(quads.size(), 1u);
    ExpectQuad(quads[0], {{-25, -25}, {0, 25}, {0, 0}, {0.5f, 1}}, "left half of the centred square");
}

TEST_F(ImageGeometryTest, WithoutASpriteTheRectIsDrawnPlainAndAnUnknownTypeDrawsNothing)
{
    Ref<Image> image = AddGraphic<Image>(canvasNode_, "Image", {100, 50});
    // Tiled has no effect here: without a sprite there is nothing to repeat, and the rect is drawn
    // as one quad.
    image->type(Image::Type::Tiled);
    player_.StepFrame();
    std::vector<MeshQuad> quads = QuadsOf(*image);
    ASSERT_EQ(quads.size(), 1u);
    ExpectQuad(quads[0], {{-50, -25}, {50, 25}, {0, 0}, {1, 1}}, "plain rect");

    image->sprite(WholeSprite(20, 20));
    // The sprite has to be set first, because without one the type is not what decides the
    // drawing.
    image->type(static_cast<Image::Type>(7));
    player_.StepFrame();
    // The plain quad from the previous frame must be gone too, so an empty result has to replace
    // the old mesh.
    EXPECT_TRUE(QuadsOf(*image).empty());
}

}  // namespace
}  // namespace Engine::UI
