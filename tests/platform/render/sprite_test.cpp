/*
 * Checks how a sprite turns pixel rects, borders, padding and pivot into texture coordinates and a
 * mesh in units. Create takes a plain rect of the texture, while CreatePacked also takes the
 * trimmed area in an atlas and its offset within the sprite. Both refuse bad input by throwing, as
 * does OverrideGeometry, which replaces the generated quad.
 */
#include "platform/render/sprite.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>

#include "platform/core/exceptions.h"
#include "platform/engine/testing/test_player.h"

namespace Engine {
namespace {

class SpriteTest : public ::testing::Test {
protected:
    TestPlayer player_;
    // Width and height differ so that dividing by the wrong one shows up. Members are built in
    // declaration order, so the player exists before the texture.
    Ref<Texture2D> texture_ = NewObject<Texture2D>(200, 100);
};

TEST_F(SpriteTest, APlainSpriteMapsItsRectAndBordersIntoTheTexture)
{
    Ref<Sprite> sprite = Sprite::Create(texture_, {20, 10, 100, 50}, {0.5f, 0.5f}, 50, {10, 5, 20, 15});
    EXPECT_FALSE(sprite->packed());
    EXPECT_EQ(sprite->textureRect(), sprite->rect());
    EXPECT_TRUE(sprite->padding().Equals({0, 0, 0, 0}));
    // The rect spans x 20 to 120 of 200 and y 10 to 60 of 100. The inner coordinates move in by
    // the borders, ordered left, bottom, right, top: x 20 + 10 = 30 to 120 - 20 = 100, and y 10 +
    // 5 = 15 to 60 - 15 = 45.
    EXPECT_TRUE(sprite->outerUV().Equals({0.1f, 0.1f, 0.6f, 0.6f}));
    EXPECT_TRUE(sprite->innerUV().Equals({30 / 200.0f, 15 / 100.0f, 100 / 200.0f, 45 / 100.0f}));
    EXPECT_TRUE(sprite->minSize().Equals({30, 20}));
    EXPECT_TRUE(sprite->pivot().Equals({50, 25}));
    // Its own mesh: the rect's corners around the pivot, in units.
    ASSERT_EQ(sprite->vertices().size(), 4u);
    // The pivot is at pixel (50, 25), so the lower left corner is (-50, -25) from it, or (-1,
    // -0.5) at 50 pixels per unit.
    EXPECT_TRUE(sprite->vertices()[0].Equals({-1.0f, -0.5f}));
    EXPECT_TRUE(sprite->vertices()[2].Equals({1.0f, 0.5f}));
    EXPECT_EQ(sprite->triangles(), (std::vector<uint16_t>{0, 1, 2, 2, 3, 0}));
}

TEST_F(SpriteTest, APackedSpriteCountsItsTrimmedStripsAsPadding)
{
    // A 40 x 40 sprite whose visible 30 x 20 pixels sit at (100, 50) of the
    // atlas, 4 from its left and 6 from its bottom edge.
    Ref<Sprite> sprite = Sprite::CreatePacked(texture_, {0, 0, 40, 40}, {100, 50, 30, 20}, {4, 6}, {0.5f, 0.5f},
                                              100, {10, 3, 10, 10});
    EXPECT_TRUE(sprite->packed());
    // What the trimmed area leaves over counts as padding: 40 - 4 - 30 = 6 on the right and 40 - 6
    // - 20 = 14 on top.
    EXPECT_TRUE(sprite->padding().Equals({4, 6, 6, 14}));
    // The visible area covers x 100 to 130 and y 50 to 70. For the inner coordinates below, the
    // left border adds 10 - 4 = 6, giving 106, and the right takes 10 - 6 = 4, giving 126. The
    // bottom and top borders, 3 and 10, are thinner than their padding of 6 and 14, so those lines
    // stay at 50 and 70.
    EXPECT_TRUE(sprite->outerUV().Equals({0.5f, 0.5f, 0.65f, 0.7f}));
    // Border lines sit border - padding inside the texture rect; a border
    // thinner than the padding clamps to the texture rect's edge.
    EXPECT_TRUE(sprite->innerUV().Equals({106 / 200.0f, 50 / 100.0f, 126 / 200.0f, 70 / 100.0f}));
}

TEST_F(SpriteTest, AZeroSizeSpriteOnAZeroSizeTextureHasFiniteUVs)
{
    Ref<Sprite> sprite = Sprite::Create(NewObject<Texture2D>(0, 0), {0, 0, 0, 0}, {0.5f, 0.5f});
    const Vector4 outer = sprite->outerUV();
    const Vector4 inner = sprite->innerUV();
    for (float value : {outer.x, outer.y, outer.z, outer.w, inner.x, inner.y, inner.z, inner.w}) {
        // Dividing by a texture size of zero would give NaN or infinity, and neither compares
        // equal to 0.
        EXPECT_EQ(value, 0.0f);
    }
}

TEST_F(SpriteTest, BadValuesAreRefusedWhenTheSpriteIsMade)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    // The rows hold callables because the exception has to be thrown inside EXPECT_THROW; calling
    // Create while building the table would end the test at the first row.
    const struct {
        const char* what;
        std::function<void()> make;
    } cases[] = {
        {"no texture",
         [] {
             Sprite::Create({}, {0, 0, 1, 1}, {});
         }},
        {"NaN rect",
         [&] {
             Sprite::Create(texture_, {0, 0, nan, 1}, {});
         }},
        {"infinite border",
         [&] {
             Sprite::Create(texture_, {0, 0, 1, 1}, {}, 100, {inf, 0, 0, 0});
         }},
        {"negative size",
         [&] {
             Sprite::Create(texture_, {10, 10, -1, 1}, {});
         }},
        {"negative border",
         [&] {
             Sprite::Create(texture_, {0, 0, 10, 10}, {}, 100, {0, -1, 0, 0});
         }},
        {"zero pixels per unit",
         [&] {
             Sprite::Create(texture_, {0, 0, 10, 10}, {}, 0);
         }},
        {"rect outside the texture",
         [&] {
             // The rect ends at x = 150 + 60 = 210, beyond the texture's width of 200.
             Sprite::Create(texture_, {150, 0, 60, 10}, {});
         }},
        {"packed pixels outside the rect",
         [&] {
             // The area would fit the texture, but with its offset it reaches x = 4 + 8 = 12 in a
             // sprite 10 wide.
             Sprite::CreatePacked(texture_, {0, 0, 10, 10}, {0, 0, 8, 8}, {4, 0}, {});
         }},
        {"vertex outside the rect",
         [&] {
             Sprite::Create(texture_, {0, 0, 10, 10}, {})->OverrideGeometry({{0, 0}, {11, 0}, {0, 10}}, {0, 1, 2});
         }},
        {"triangle without its vertex",
         [&] {
             // Three vertices allow the indices 0 to 2, so 3 has nothing to refer to.
             Sprite::Create(texture_, {0, 0, 10, 10}, {})->OverrideGeometry({{0, 0}, {10, 0}, {0, 10}}, {0, 1, 3});
         }},
    };
    for (const auto& bad : cases) {
        EXPECT_THROW(bad.make(), ArgumentException) << bad.what;
    }
}

TEST_F(SpriteTest, OverriddenGeometryIsKeptInMeshUnitsAroundThePivot)
{
    Ref<Sprite> sprite = Sprite::Create(texture_, {0, 0, 100, 50}, {0, 0}, 50);
    // Vertices are given in pixels of the rect and stored in units from the pivot, here the lower
    // left corner: (50, 50) becomes (1, 1) at 50 pixels per unit.
    sprite->OverrideGeometry({{0, 0}, {50, 50}, {100, 0}}, {0, 1, 2});
    ASSERT_EQ(sprite->vertices().size(), 3u);
    EXPECT_TRUE(sprite->vertices()[1].Equals({1.0f, 1.0f}));
    EXPECT_TRUE(sprite->vertices()[2].Equals({2.0f, 0.0f}));
    EXPECT_EQ(sprite->triangles(), (std::vector<uint16_t>{0, 1, 2}));
}

}  // namespace
}  // namespace Engine
