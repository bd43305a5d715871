// ImageEx: its own sliced-and-filled mode against hand-computed vertices
// (the texture-line correction kept as written, infinities included), the
// properties it shares with the standard image, the nested-population
// check, and no allocation in steady rebuilds of every mode.

#include "common/image_ex.h"

#include <cmath>
#include <limits>
#include <vector>

#include "platform/core/exceptions.h"
#include "platform/render/texture_2d.h"
#include "tests/platform/ui/image_quads.h"
#include "tests/platform/ui/ui_test_scene.h"
#include "tests/support/allocation_counter/allocation_counter.h"

namespace {

using Engine::NewObject;
using Engine::Ref;
using Engine::Sprite;
using Engine::Texture2D;
using Engine::Vector2;
using Engine::Vector4;
using Engine::UI::FillMethod;
using Engine::UI::VertexHelper;
using Engine::UI::Testing::ExpectQuad;
using Engine::UI::Testing::MeshQuad;
using Engine::UI::Testing::QuadsOf;

constexpr float kInfinity = std::numeric_limits<float>::infinity();

// Populates itself while holding the shared scratch arrays, as a nested
// rebuild would.
class NestedImageEx : public ImageEx {
    ENGINE_TYPE(NestedImageEx, "Tests.Common.NestedImageEx", ImageEx)

public:
    NestedImageEx() = default;
    // held takes the scratch arrays first, so a mode that needs them finds them in use and throws;
    // unwinding releases held again.
    void PopulateInsideAnotherPopulation(VertexHelper& buffer)
    {
        ScratchScope held;
        OnPopulateMesh(buffer);
    }
};

class ImageExTest : public Engine::UI::Testing::UITest {
protected:
    // 60 x 20 pixels, 20-pixel left and right borders: uv lines 0, 1/3, 2/3, 1.
    static Ref<Sprite> BarSprite(const Vector4& border = {20, 0, 20, 0})
    {
        // The border is given as left, bottom, right, top; with a zero bottom and top the outer
        // rows of the nine-slice have no height.
        return Sprite::Create(NewObject<Texture2D>(60, 20), {0, 0, 60, 20}, {0.5f, 0.5f}, 100, border);
    }

    // A SlicedFilled horizontal bar of `width` x 20 at the canvas centre.
    template <class Image = ImageEx>
    Ref<Image> Bar(float width, float amount, int32_t origin = 0, const Vector4& border = {20, 0, 20, 0})
    {
        // The frame step at the end builds the mesh, so callers can read vertices at once. Origin
        // 0 fills from the left, 1 from the right. The bar is 20 high around y = 0, and x runs
        // from -width / 2 to width / 2.
        Ref<Image> image = AddGraphic<Image>(canvasNode_, "Bar", {width, 20});
        image->sprite(BarSprite(border));
        image->type(ImageEx::Type::SlicedFilled);
        image->fillMethod(FillMethod::Horizontal);
        image->fillOrigin(origin);
        image->fillAmount(amount);
        player_.StepFrame();
        return image;
    }

    // The middle row's three cells (quads 1, 4, 7: column by column).
    static std::vector<MeshQuad> MiddleRow(const std::vector<MeshQuad>& quads)
    {
        EXPECT_EQ(quads.size(), 9u);
        // An empty result lets the caller's size assertion stop the test instead of indexing past
        // the end.
        if (quads.size() != 9) return {};
        return {quads[1], quads[4], quads[7]};
    }
};

TEST_F(ImageExTest, EnumerationsAndDefaultsAreTheGivenOnes)
{
    EXPECT_EQ(static_cast<int>(ImageEx::Type::Simple), 0);
    EXPECT_EQ(static_cast<int>(ImageEx::Type::Tiled), 2);
    EXPECT_EQ(static_cast<int>(ImageEx::Type::SlicedFilled), 4);
    EXPECT_EQ(static_cast<int>(ImageEx::FillMethod::Radial360), 4);
    EXPECT_EQ(static_cast<int>(ImageEx::Origin90::BottomRight), 3);
    EXPECT_EQ(static_cast<int>(ImageEx::Origin180::Left), 1);
    EXPECT_EQ(static_cast<int>(ImageEx::Origin360::Right), 1);
    EXPECT_EQ(static_cast<int>(ImageEx::OriginVertical::Top), 1);
    Ref<ImageEx> image = AddGraphic<ImageEx>(canvasNode_, "Image");
    EXPECT_EQ(image->type(), ImageEx::Type::Simple);
    EXPECT_FALSE(image->preserveAspect());
    EXPECT_TRUE(image->fillCenter());
    EXPECT_EQ(image->fillMethod(), FillMethod::Radial360);
    EXPECT_EQ(image->fillAmount(), 1.0f);
    EXPECT_TRUE(image->fillClockwise());
    EXPECT_EQ(image->fillOrigin(), 0);
    EXPECT_EQ(image->alphaHitTestMinimumThreshold(), 0.0f);
}

TEST_F(ImageExTest, FillAmountIsClampedAndRebuildsOnlyOnAChange)
{
    Ref<ImageEx> image = Bar(200, 0.5f);
    const int32_t meshes = image->canvasRenderer()->meshSetCount();
    image->fillAmount(-0.5f);
    EXPECT_EQ(image->fillAmount(), 0.0f);
    image->fillAmount(3.0f);
    EXPECT_EQ(image->fillAmount(), 1.0f);
    player_.StepFrame();
    // Two changes before one frame share a single rebuild.
    EXPECT_EQ(image->canvasRenderer()->meshSetCount(), meshes + 1);
    image->fillAmount(1.0f);
    image->fillAmount(2.0f);  // clamps to the stored value
    player_.StepFrame();
    EXPECT_EQ(image->canvasRenderer()->meshSetCount(), meshes + 1);
}

// The -1.5 of the right border comes from moving its end line from 100 to 0. That is 80 short of
// the cell's left edge at 80, and the cell is 20 wide: 0.5 + (1 - 0.5) * (0 - 80) / 20 = -1.5. The
// 0.5 is the centre's already corrected right uv, so one column's result feeds the next.
TEST_F(ImageExTest, HalfFilledFromTheLeftCutsTheCellsAtTheMiddle)
{
    // 200 wide from x = -100: lines -100, -80, 80, 100; the fill ends at 0.
    const std::vector<MeshQuad> row = MiddleRow(QuadsOf(*Bar(200, 0.5f)));
    ASSERT_EQ(row.size(), 3u);
    ExpectQuad(row[0], {{-100, -10}, {-80, 10}, {0, 0}, {1 / 3.0f, 1}}, "left border");
    // The centre's right uv at (100 - 20) / (180 - 20) of the inner span.
    ExpectQuad(row[1], {{-80, -10}, {0, 10}, {1 / 3.0f, 0}, {0.5f, 1}}, "cut centre");
    // The right border has no width; its uv follows the correction as written.
    ExpectQuad(row[2], {{0, -10}, {0, 10}, {0.5f, 0}, {-1.5f, 1}}, "vanished right border");
}

TEST_F(ImageExTest, FilledFromTheRightTheLeftBorderVanishesFirst)
{
    const std::vector<MeshQuad> row = MiddleRow(QuadsOf(*Bar(200, 0.5f, 1)));
    ASSERT_EQ(row.size(), 3u);
    // The same correction, mirrored: the left line moves to 0, which is 80 past the border's right
    // edge at -80, giving 0.5 + 0.5 * 80 / 20 = 2.5.
    ExpectQuad(row[0], {{0, -10}, {0, 10}, {2.5f, 0}, {0.5f, 1}}, "vanished left border");
    ExpectQuad(row[1], {{0, -10}, {80, 10}, {0.5f, 0}, {2 / 3.0f, 1}}, "cut centre");
    ExpectQuad(row[2], {{80, -10}, {100, 10}, {2 / 3.0f, 0}, {1, 1}}, "right border");
}

TEST_F(ImageExTest, AnEmptyFillCollapsesEveryColumnOntoTheOriginEdge)
{
    // A fill of 0 puts the end line on the left edge at -100, and the lines beyond it are pulled
    // back to it.
    const std::vector<MeshQuad> quads = QuadsOf(*Bar(200, 0.0f));
    ASSERT_EQ(quads.size(), 9u);  // still emitted, with zero width
    for (const MeshQuad& quad : quads) {
        EXPECT_EQ(quad.min.x, -100.0f);
        EXPECT_EQ(quad.max.x, -100.0f);
    }
}

TEST_F(ImageExTest, WithoutACentreEightCellsAreDrawn)
{
    Ref<ImageEx> image = Bar(200, 0.5f);
    image->fillCenter(false);
    player_.StepFrame();
    EXPECT_EQ(image->canvasRenderer()->GetMesh()->vertexCount(), 32);
}

TEST_F(ImageExTest, ZeroAreaCellsKeepTheirInfiniteUVs)
{
    // 40 wide with 20-unit borders: the centre column has no width even
    // uncut (lines -20, 0, 0, 20), and the correction divides by it.
    const std::vector<MeshQuad> row = MiddleRow(QuadsOf(*Bar(40, 0.25f)));
    ASSERT_EQ(row.size(), 3u);
    // Half of the 20-wide left border stays, so half of its uv span: 1/3 / 2 = 1/6.
    ExpectQuad(row[0], {{-20, -10}, {-10, 10}, {0, 0}, {1 / 6.0f, 1}}, "cut left border");
    EXPECT_EQ(row[1].min.x, -10.0f);
    EXPECT_EQ(row[1].max.x, -10.0f);
    EXPECT_FLOAT_EQ(row[1].uvMin.x, 1 / 6.0f);
    // The fill ends at -20 + 10 = -10. The centre's line at 0 is moved back by 10 across a width
    // of 0, so 1/6 + (2/3 - 1/6) * -10 / 0 is minus infinity; the next column starts from that and
    // stays there. Exact comparison works on infinities, where a difference of the two would be
    // NaN.
    EXPECT_EQ(row[1].uvMax.x, -kInfinity);
    EXPECT_EQ(row[2].uvMin.x, -kInfinity);
    EXPECT_EQ(row[2].uvMax.x, -kInfinity);
}

TEST_F(ImageExTest, FullOrRadialFillsDrawTheUncutNineSlice)
{
    Ref<ImageEx> sliced = AddGraphic<ImageEx>(canvasNode_, "Sliced", {200, 20});
    sliced->sprite(BarSprite());
    sliced->type(ImageEx::Type::Sliced);
    player_.StepFrame();
    const std::vector<MeshQuad> expected = QuadsOf(*sliced);
    ASSERT_EQ(expected.size(), 9u);

    Ref<ImageEx> full = Bar(200, 1.0f);
    Ref<ImageEx> radial = Bar(200, 0.3f);
    // The 0.3 would cut a horizontal bar, but a radial method leaves the cells of this mode uncut.
    radial->fillMethod(FillMethod::Radial360);
    player_.StepFrame();
    for (const Ref<ImageEx>& image : {full, radial}) {
        const std::vector<MeshQuad> quads = QuadsOf(*image);
        ASSERT_EQ(quads.size(), 9u);
        for (size_t i = 0; i < 9; ++i) ExpectQuad(quads[i], expected[i], "cell");
    }
}

TEST_F(ImageExTest, WithoutABorderTheWholeSpriteIsDrawnWhateverTheFill)
{
    Ref<ImageEx> image = Bar(200, 0.2f, 0, {});
    // Keeping the sprite's 3:1 shape would shrink the 200 x 20 bar to 60 x 20, from -30 to 30; the
    // quad below still spans the full width.
    image->preserveAspect(true);  // not applied either
    player_.StepFrame();
    const std::vector<MeshQuad> quads = QuadsOf(*image);
    ASSERT_EQ(quads.size(), 1u);
    ExpectQuad(quads[0], {{-100, -10}, {100, 10}, {0, 0}, {1, 1}}, "whole sprite");
}

TEST_F(ImageExTest, ThePreferredWidthIsTheWholeSprite)
{
    Ref<ImageEx> image = Bar(200, 0.5f);
    EXPECT_FLOAT_EQ(image->preferredWidth(), 60);
    image->type(ImageEx::Type::Sliced);
    EXPECT_FLOAT_EQ(image->preferredWidth(), 40);  // the borders' minimum
}

TEST_F(ImageExTest, TheHitTestRulesComeInTheGivenOrder)
{
    Ref<ImageEx> image = AddGraphic<ImageEx>(canvasNode_, "Image", {200, 20});
    image->alphaHitTestMinimumThreshold(2.0f);
    // {400, 300} is the centre of the canvas. A threshold above 1 rejects the point once there is
    // a sprite, but the missing sprite is asked about first and accepts.
    EXPECT_TRUE(image->IsRaycastLocationValid({400, 300}, {}));  // no sprite before "above 1"
    image->sprite(BarSprite());
    EXPECT_FALSE(image->IsRaycastLocationValid({400, 300}, {}));
    image->alphaHitTestMinimumThreshold(0.0f);
    EXPECT_TRUE(image->IsRaycastLocationValid({400, 300}, {}));
}

TEST_F(ImageExTest, ASlicedFilledImageIsHitLikeASlicedOne)
{
    // Opaque borders, clear centre; the fill is not considered.
    Ref<Texture2D> texture = NewObject<Texture2D>(60, 20, Engine::TextureFormat::RGBAFloat);
    std::vector<Engine::Color> pixels;
    for (int y = 0; y < 20; ++y) {
        for (int x = 0; x < 60; ++x) pixels.push_back(x < 20 || x >= 40 ? Engine::Color::White : Engine::Color::Clear);
    }
    texture->SetPixels(pixels);
    Ref<ImageEx> image = Bar(200, 0.1f);
    // This replaces Bar's sprite by one with the same size and borders over the painted texture;
    // the fill of 0.1 still ends at x = -80.
    image->sprite(Sprite::Create(texture, {0, 0, 60, 20}, {0.5f, 0.5f}, 100, {20, 0, 20, 0}));
    image->alphaHitTestMinimumThreshold(0.5f);
    // Local x is -90, 10 units into the 20-wide border, so texel column 10 is read, which is
    // opaque.
    EXPECT_TRUE(image->IsRaycastLocationValid({400 - 90, 300}, {}));   // left border
    // Local x 0 is half way through the 160-wide centre, so column 20 + 20 / 2 = 30, which is
    // clear.
    EXPECT_FALSE(image->IsRaycastLocationValid({400 + 0, 300}, {}));   // stretched clear centre
    // Column 50, opaque. The bar is not filled this far, so a test that respected the fill would
    // say no.
    EXPECT_TRUE(image->IsRaycastLocationValid({400 + 90, 300}, {}));   // right border, past the fill
}

TEST_F(ImageExTest, APopulationInsideAnotherOneIsRefused)
{
    Ref<NestedImageEx> image = Bar<NestedImageEx>(200, 0.5f);
    VertexHelper buffer;
    // These four modes use the shared scratch arrays; each must refuse rather than overwrite data
    // in use by the outer population.
    for (ImageEx::Type type : {ImageEx::Type::SlicedFilled, ImageEx::Type::Sliced, ImageEx::Type::Tiled,
                               ImageEx::Type::Filled}) {
        image->type(type);
        EXPECT_THROW(image->PopulateInsideAnotherPopulation(buffer), Engine::InvalidOperationException)
            << static_cast<int>(type);
    }
    image->type(ImageEx::Type::Simple);  // Simple needs no scratch
    EXPECT_NO_THROW(image->PopulateInsideAnotherPopulation(buffer));
    // The scope was released: an ordinary rebuild still works.
    image->type(ImageEx::Type::SlicedFilled);
    player_.StepFrame();
    EXPECT_EQ(image->canvasRenderer()->GetMesh()->vertexCount(), 36);
}

TEST_F(ImageExTest, SteadyRebuildsOfEveryModeAllocateNothing)
{
    std::vector<Ref<ImageEx>> images;
    const ImageEx::Type types[] = {ImageEx::Type::Simple, ImageEx::Type::Sliced, ImageEx::Type::Tiled,
                                   ImageEx::Type::Filled, ImageEx::Type::SlicedFilled};
    const Ref<Sprite> sprite = BarSprite({20, 5, 20, 5});
    for (int i = 0; i < 20; ++i) {
        Ref<ImageEx> image = AddGraphic<ImageEx>(canvasNode_, "Image", {200, 40});
        image->sprite(sprite);
        // Five modes over twenty images give four of each. Five is odd, so the parity of i
        // alternates within a mode and each gets both fill methods.
        image->type(types[i % 5]);
        image->fillMethod(i % 2 == 0 ? FillMethod::Radial360 : FillMethod::Horizontal);
        images.push_back(image);
    }
    bool high = false;
    // The amount has to differ from the last one, since setting the stored value again rebuilds
    // nothing; hence the switch between 0.7 and 0.3.
    auto refill = [&] {
        high = !high;
        for (const Ref<ImageEx>& image : images) image->fillAmount(high ? 0.7f : 0.3f);
        player_.StepFrame();
    };
    // Warm-up rounds: buffers may still grow here, outside the count.
    for (int i = 0; i < 3; ++i) refill();
    EXPECT_EQ(::Testing::CountAllocations([&] {
                  for (int i = 0; i < 100; ++i) refill();
              }),
              0);
    // Three warm-up rounds and 100 counted ones. The front image is Simple, so a changed fill
    // amount triggers a rebuild even in a mode that does not cut by it.
    EXPECT_EQ(images.front()->canvasRenderer()->meshSetCount(), 103);  // rebuilt every frame
}

}  // namespace
