// Image's alpha hit test: the rule order, the mapping of a point through
// each type's drawn grid, and the unreadable texture. Images sit at the
// centre of the 800 x 600 overlay canvas, so screen (400 + x, 300 + y) is
// the image's local point (x, y).

#include "platform/ui/image.h"

#include <string>
#include <vector>

#include "platform/core/log.h"
#include "platform/render/texture_2d.h"
#include "tests/platform/ui/ui_test_scene.h"

namespace Engine::UI {
namespace {

using Testing::UITest;

class ImageHitTestTest : public UITest {
protected:
    // A texture whose columns are opaque where `opaque` says, every row alike.
    static Ref<Texture2D> Columns(const std::vector<bool>& opaque, int32_t height)
    {
        const auto width = static_cast<int32_t>(opaque.size());
        Ref<Texture2D> texture = NewObject<Texture2D>(width, height, TextureFormat::RGBAFloat);
        texture->wrapMode(TextureWrapMode::Clamp);
        std::vector<Color> pixels;
        for (int32_t y = 0; y < height; ++y) {
            for (bool on : opaque) pixels.push_back(on ? Color::White : Color::Clear);
        }
        texture->SetPixels(pixels);
        return texture;
    }

    // 30 x 30, 10-pixel borders; opaque except centre columns 10..14.
    static Ref<Sprite> SlicedSprite()
    {
        std::vector<bool> opaque(30, true);
        for (int i = 10; i < 15; ++i) opaque[static_cast<size_t>(i)] = false;
        return Sprite::Create(Columns(opaque, 30), {0, 0, 30, 30}, {0.5f, 0.5f}, 100, {10, 10, 10, 10});
    }

    Ref<Image> ImageWith(const Ref<Sprite>& sprite, Image::Type type, Vector2 size)
    {
        Ref<Image> image = AddGraphic<Image>(canvasNode_, "Image", size);
        image->sprite(sprite);
        image->type(type);
        image->alphaHitTestMinimumThreshold(0.5f);
        return image;
    }

    static bool HitsAt(Image& image, float x, float y) { return image.IsRaycastLocationValid({400 + x, 300 + y}, {}); }
};

TEST_F(ImageHitTestTest, TheThresholdRulesComeInTheirOrder)
{
    Ref<Sprite> clear = Sprite::Create(Columns({false, false}, 2), {0, 0, 2, 2}, {0.5f, 0.5f});
    Ref<Image> image = AddGraphic<Image>(canvasNode_, "Image", {100, 50});
    const struct {
        const char* what;
        float threshold;
        bool withSprite;
        bool hit;
    } cases[] = {
        {"threshold 0 accepts a clear pixel", 0.0f, true, true},
        {"no sprite accepts", 0.5f, false, true},
        {"no sprite accepts even above 1", 1.5f, false, true},
        {"above 1 refuses", 1.5f, true, false},
        {"a clear pixel is refused", 0.5f, true, false},
    };
    for (const auto& c : cases) {
        image->sprite(c.withSprite ? clear : Ref<Sprite>());
        image->alphaHitTestMinimumThreshold(c.threshold);
        EXPECT_EQ(HitsAt(*image, 0, 0), c.hit) << c.what;
    }
    image->eventAlphaThreshold(0.75f);
    EXPECT_FLOAT_EQ(image->alphaHitTestMinimumThreshold(), 0.25f);
}

TEST_F(ImageHitTestTest, SimpleMapsProportionallyAcrossWhatIsDrawn)
{
    // Left half clear, right half opaque.
    Ref<Sprite> sprite = Sprite::Create(Columns({false, false, true, true}, 4), {0, 0, 4, 4}, {0.5f, 0.5f});
    Ref<Image> image = ImageWith(sprite, Image::Type::Simple, {100, 50});
    EXPECT_FALSE(HitsAt(*image, -40, 0));
    EXPECT_TRUE(HitsAt(*image, 40, 0));
    // Kept aspect: the square is drawn over -25..25 only.
    image->preserveAspect(true);
    EXPECT_TRUE(HitsAt(*image, 20, 0));
    EXPECT_FALSE(HitsAt(*image, -20, 0));
    EXPECT_FALSE(HitsAt(*image, 40, 0));  // opaque texel, but nothing drawn there
    // Filled maps the whole drawing rectangle, whatever the amount.
    image->type(Image::Type::Filled);
    image->fillAmount(0.1f);
    EXPECT_TRUE(HitsAt(*image, 20, 0));
}

TEST_F(ImageHitTestTest, SlicedStretchesTheCentreAndTiledRepeatsIt)
{
    // 300 x 30: borders over -150..-140 and 140..150, the centre over 280
    // units; the tiles are 10 wide. Texel 12.5 is clear, 17.5 opaque.
    const struct {
        const char* what;
        Image::Type type;
        float x;
        bool hit;
    } cases[] = {
        {"left border", Image::Type::Sliced, -145, true},
        {"a quarter into the stretched centre", Image::Type::Sliced, -70, false},
        {"three quarters into the stretched centre", Image::Type::Sliced, 70, true},
        {"close to the border in the stretched centre", Image::Type::Sliced, -132.5f, false},
        {"left border, tiled", Image::Type::Tiled, -145, true},
        {"three quarters into the first tile", Image::Type::Tiled, -132.5f, true},
        {"a quarter into the first tile", Image::Type::Tiled, -137.5f, false},
        {"a quarter into the eleventh tile", Image::Type::Tiled, -37.5f, false},
        {"three quarters into the eleventh tile", Image::Type::Tiled, -32.5f, true},
    };
    for (const auto& c : cases) {
        Ref<Image> image = ImageWith(SlicedSprite(), c.type, {300, 30});
        EXPECT_EQ(HitsAt(*image, c.x, 0), c.hit) << c.what;
    }
}

TEST_F(ImageHitTestTest, AnUndrawnCentreTakesNoHits)
{
    Ref<Image> image = ImageWith(SlicedSprite(), Image::Type::Tiled, {300, 30});
    image->fillCenter(false);
    EXPECT_FALSE(HitsAt(*image, -132.5f, 0));   // centre cell
    EXPECT_TRUE(HitsAt(*image, -132.5f, -10));  // bottom border row, centre column
    EXPECT_FALSE(HitsAt(*image, 0, 20));        // outside the rect
}

TEST_F(ImageHitTestTest, AnUnreadableTextureIsLoggedAndAccepts)
{
    Ref<Texture2D> texture = Columns({false, false}, 2);
    texture->Name("Atlas");
    Ref<Image> image = ImageWith(Sprite::Create(texture, {0, 0, 2, 2}, {0.5f, 0.5f}), Image::Type::Simple, {100, 50});
    texture->Apply(true);
    LogCapture log;
    EXPECT_TRUE(HitsAt(*image, 0, 0));
    const std::vector<LogEntry> entries = log.Entries();
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].level, LogLevel::Error);
    EXPECT_EQ(entries[0].message,
              "Using alphaHitTestMinimumThreshold greater than 0 on Image whose sprite texture cannot be read. "
              "Texture 'Atlas' is not readable: its pixels are no longer kept in memory Also make sure to disable "
              "sprite packing for this sprite.");
}

}  // namespace
}  // namespace Engine::UI
