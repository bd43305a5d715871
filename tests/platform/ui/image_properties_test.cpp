// Image's properties, dirty marks, native size, layout sizes, materials
// and textures, and the after-deserialize repair.

#include "platform/ui/image.h"

#include <cmath>
#include <functional>
#include <limits>

#include "platform/render/texture_2d.h"
#include "tests/platform/ui/ui_test_scene.h"

namespace Engine::UI {
namespace {

using Testing::UITest;

// Writes the stored fill amount as a deserializer would, unchecked.
class DeserializedImage : public Image {
    ENGINE_TYPE(DeserializedImage, "Tests.UI.DeserializedImage", Image)

public:
    DeserializedImage() = default;
    // Writes the field directly and so skips the clamp that the fillAmount setter applies, which
    // lets a test store -2 or NaN.
    void StoredFillAmount(float amount) { m_FillAmount = amount; }
};

// Every test starts from one 100 x 50 image on the canvas that has already been through a frame.
// Getters such as activeSprite, pixelsPerUnit and the layout sizes answer right after a setter,
// while what the canvas renderer holds is checked only after another StepFrame.
class ImagePropertiesTest : public UITest {
protected:
    ImagePropertiesTest() : image_(AddGraphic<Image>(canvasNode_, "Image", {100, 50})) { player_.StepFrame(); }

    // Each call creates a new sprite on a new 64 x 32 texture, so passing a second one to the
    // image counts as a change even with equal arguments. The border is given as left, bottom,
    // right, top.
    static Ref<Sprite> MakeSprite(float pixelsPerUnit = 100, const Vector4& border = {})
    {
        return Sprite::Create(NewObject<Texture2D>(64, 32), {0, 0, 64, 32}, {0.5f, 0.5f}, pixelsPerUnit, border);
    }

    // A snapshot of running totals; only the difference between two snapshots says what a setter
    // marked.
    struct Marks {
        int32_t layout;
        int32_t vertices;
        int32_t material;
    };
    Marks MarksOf() const
    {
        return {image_->layoutDirtyCount(), image_->verticesDirtyCount(), image_->materialDirtyCount()};
    }

    Ref<Image> image_;
};

// All cases share one image and keep what earlier ones set, so each value has to differ from the
// stored one when its turn comes. The override case passes the sprite that is already active and
// still expects marks, which shows that the setter compares with the stored override and not with
// the active sprite.
TEST_F(ImagePropertiesTest, SettersMarkWhatTheyChangeAndOnlyOnAChange)
{
    const Ref<Sprite> sprite = MakeSprite();
    const struct {
        const char* what;
        std::function<void(Image&)> set;
        Marks added;  // for the first set; a second identical set adds nothing
    } cases[] = {
        {"sprite", [&](Image& i) { i.sprite(sprite); }, {1, 1, 1}},
        {"override sprite", [&](Image& i) { i.overrideSprite(sprite); }, {1, 1, 1}},
        {"type", [](Image& i) { i.type(Image::Type::Tiled); }, {0, 1, 0}},
        {"preserve aspect", [](Image& i) { i.preserveAspect(true); }, {0, 1, 0}},
        {"fill centre", [](Image& i) { i.fillCenter(false); }, {0, 1, 0}},
        {"fill method", [](Image& i) { i.fillMethod(FillMethod::Vertical); }, {0, 1, 0}},
        {"fill amount", [](Image& i) { i.fillAmount(0.5f); }, {0, 1, 0}},
        {"fill clockwise", [](Image& i) { i.fillClockwise(false); }, {0, 1, 0}},
        {"fill origin", [](Image& i) { i.fillOrigin(2); }, {0, 1, 0}},
        {"hit-test threshold", [](Image& i) { i.alphaHitTestMinimumThreshold(0.5f); }, {0, 0, 0}},
    };
    for (const auto& c : cases) {
        const Marks before = MarksOf();
        // Called twice and measured once: the total must equal the marks of a single change, so
        // the repeat added none.
        c.set(*image_);
        c.set(*image_);
        const Marks after = MarksOf();
        EXPECT_EQ(after.layout - before.layout, c.added.layout) << c.what;
        EXPECT_EQ(after.vertices - before.vertices, c.added.vertices) << c.what;
        EXPECT_EQ(after.material - before.material, c.added.material) << c.what;
    }
    EXPECT_EQ(image_->fillOrigin(), 2);  // a new method does not reset the origin
}

// NaN is stored as 0. Kept as it is, it would compare unequal even to itself, and setting it again
// would look like a change each time.
TEST_F(ImagePropertiesTest, FillAmountIsClampedBeforeItIsCompared)
{
    const struct {
        float set;
        float stored;
    } cases[] = {{-0.5f, 0.0f}, {3.0f, 1.0f}, {0.25f, 0.25f}, {std::numeric_limits<float>::quiet_NaN(), 0.0f}};
    for (const auto& c : cases) {
        image_->fillAmount(c.set);
        EXPECT_EQ(image_->fillAmount(), c.stored) << c.set;
    }
    image_->fillAmount(1.0f);
    const int32_t marks = image_->verticesDirtyCount();
    image_->fillAmount(7.0f);  // clamps to the stored 1: no change
    EXPECT_EQ(image_->verticesDirtyCount(), marks);
}

TEST_F(ImagePropertiesTest, TheOverrideSpriteIsTheActiveOneWhileSet)
{
    const Ref<Sprite> own = MakeSprite();
    const Ref<Sprite> over = MakeSprite(100, {1, 0, 0, 0});
    image_->sprite(own);
    EXPECT_EQ(image_->activeSprite(), own);
    EXPECT_FALSE(image_->hasBorder());
    image_->overrideSprite(over);
    EXPECT_EQ(image_->activeSprite(), over);
    EXPECT_TRUE(image_->hasBorder());
    // The test still holds its reference and nobody clears the override, yet the image falls back
    // to its own sprite.
    DestroyImmediate(over);  // destroyed counts as none
    EXPECT_EQ(image_->activeSprite(), own);
}

TEST_F(ImagePropertiesTest, PixelsPerUnitIsTheSpritesOverTheCanvasReference)
{
    EXPECT_EQ(image_->pixelsPerUnit(), 1.0f);  // 100 / 100 without a sprite
    image_->sprite(MakeSprite(200));
    EXPECT_EQ(image_->pixelsPerUnit(), 2.0f);
    canvas_->referencePixelsPerUnit(50);
    EXPECT_EQ(image_->pixelsPerUnit(), 4.0f);
    for (float unusable : {0.0f, -50.0f, std::numeric_limits<float>::quiet_NaN()}) {
        // The sprite has 200 pixels per unit, so a result of 1 shows that an unusable reference
        // drops the ratio altogether; falling back to a reference of 100 would give 2.
        canvas_->referencePixelsPerUnit(unusable);
        EXPECT_EQ(image_->pixelsPerUnit(), 1.0f) << unusable;
    }
}

TEST_F(ImagePropertiesTest, NativeSizeIsTheSpriteInUnitsWithTheAnchorsTogether)
{
    Ref<RectTransform> rect = RectOf(image_->Node());
    rect->anchorMin({0.25f, 0.25f});
    rect->anchorMax({0.75f, 1});
    image_->SetNativeSize();  // no sprite: nothing
    // The anchors set above are still apart, so the call without a sprite left the rect transform
    // alone.
    EXPECT_TRUE(rect->anchorMax().Equals({0.75f, 1}));

    image_->sprite(MakeSprite(200));
    const int32_t layoutMarks = image_->layoutDirtyCount();
    image_->SetNativeSize();
    // The upper anchor moves onto the lower one. With the anchors together the size no longer
    // depends on the parent: 64 and 32 pixels at 200 / 100 = 2 pixels per unit give 32 x 16.
    EXPECT_TRUE(rect->anchorMax().Equals({0.25f, 0.25f}));
    EXPECT_FLOAT_EQ(rect->rect().width, 32);
    EXPECT_FLOAT_EQ(rect->rect().height, 16);
    EXPECT_GT(image_->layoutDirtyCount(), layoutMarks);
}

TEST_F(ImagePropertiesTest, LayoutSizesFollowTheTypeAndTheSprite)
{
    EXPECT_EQ(image_->preferredWidth(), 0.0f);  // no sprite
    // At 2 pixels per unit the 64 x 32 sprite prefers 32 x 16. Sliced and Tiled need only their
    // borders: (6 + 10) / 2 = 8 wide and (2 + 4) / 2 = 3 high.
    image_->sprite(MakeSprite(200, {6, 2, 10, 4}));
    const struct {
        Image::Type type;
        float preferredWidth;
        float preferredHeight;
    } cases[] = {
        {Image::Type::Simple, 32, 16},
        {Image::Type::Filled, 32, 16},
        {Image::Type::Sliced, 8, 3},  // the border minimum, 16 x 6 pixels
        {Image::Type::Tiled, 8, 3},
    };
    for (const auto& c : cases) {
        image_->type(c.type);
        EXPECT_FLOAT_EQ(image_->preferredWidth(), c.preferredWidth) << static_cast<int>(c.type);
        EXPECT_FLOAT_EQ(image_->preferredHeight(), c.preferredHeight) << static_cast<int>(c.type);
        // The remaining layout values are the same for every type.
        EXPECT_EQ(image_->minWidth(), 0.0f);
        EXPECT_EQ(image_->minHeight(), 0.0f);
        EXPECT_EQ(image_->flexibleWidth(), -1.0f);
        EXPECT_EQ(image_->flexibleHeight(), -1.0f);
        EXPECT_EQ(image_->layoutPriority(), 0);
    }
}

TEST_F(ImagePropertiesTest, TextureAndMaterialComeFromTheSprite)
{
    EXPECT_EQ(image_->mainTexture(), Texture2D::whiteTexture());
    EXPECT_EQ(image_->material(), Canvas::GetDefaultCanvasMaterial());

    Ref<Sprite> sprite = MakeSprite();
    Ref<Texture2D> alpha = NewObject<Texture2D>(64, 32);
    // An alpha texture on the sprite is what switches the image from the default canvas material
    // to the ETC1 one, as long as no material of its own is set.
    sprite->associatedAlphaSplitTexture(alpha);
    image_->sprite(sprite);
    player_.StepFrame();
    EXPECT_EQ(image_->mainTexture(), sprite->texture());
    EXPECT_EQ(image_->material(), Image::defaultETC1GraphicMaterial());
    EXPECT_EQ(Image::defaultETC1GraphicMaterial(), Canvas::GetETC1SupportedCanvasMaterial());
    Ref<CanvasRenderer> renderer = image_->canvasRenderer();
    EXPECT_EQ(renderer->texture(), sprite->texture());
    EXPECT_EQ(renderer->alphaTexture(), alpha);
    EXPECT_EQ(renderer->GetMaterial(0), Image::defaultETC1GraphicMaterial());

    // A sprite without an alpha texture takes the previous one's away.
    image_->sprite(MakeSprite());
    // The renderer gets its textures and material during the frame, so the old alpha texture can
    // be seen to go only after this step.
    player_.StepFrame();
    EXPECT_FALSE(renderer->alphaTexture());
    EXPECT_EQ(renderer->GetMaterial(0), Canvas::GetDefaultCanvasMaterial());

    Ref<Material> own = NewObject<Material>();
    // A material set on the image wins over the one chosen from the sprite, and the getter returns
    // it without a frame step.
    image_->material(own);
    EXPECT_EQ(image_->material(), own);
}

// Linear methods have origins 0 and 1, radial ones 0 to 3. An origin outside the range goes back
// to 0 and is not clamped to the nearest end: 4 with Radial180 becomes 0, not 3.
TEST_F(ImagePropertiesTest, DeserializingRepairsTheOriginAndTheAmount)
{
    const struct {
        FillMethod method;
        int32_t origin;
        int32_t repaired;
    } cases[] = {
        {FillMethod::Horizontal, 1, 1}, {FillMethod::Horizontal, 2, 0}, {FillMethod::Vertical, -1, 0},
        {FillMethod::Radial90, 3, 3},   {FillMethod::Radial180, 4, 0},  {FillMethod::Radial360, -2, 0},
    };
    for (const auto& c : cases) {
        image_->fillMethod(c.method);
        // The setter stores the origin unchecked, so it can plant a bad value; the repair happens
        // only in AfterDeserialize.
        image_->fillOrigin(c.origin);
        ComponentCallbacks::AfterDeserialize(*image_);
        EXPECT_EQ(image_->fillOrigin(), c.repaired) << static_cast<int>(c.method) << " " << c.origin;
    }
    // The amount needs the subclass, because the public setter would already have clamped it and
    // left nothing to repair.
    Ref<DeserializedImage> stored = AddGraphic<DeserializedImage>(canvasNode_, "Stored");
    const struct {
        float stored;
        float repaired;
    } amounts[] = {{-2.0f, 0.0f}, {5.0f, 1.0f}, {std::numeric_limits<float>::quiet_NaN(), 0.0f}, {0.5f, 0.5f}};
    for (const auto& a : amounts) {
        stored->StoredFillAmount(a.stored);
        ComponentCallbacks::AfterDeserialize(*stored);
        EXPECT_EQ(stored->fillAmount(), a.repaired) << a.stored;
    }
}

}  // namespace
}  // namespace Engine::UI
