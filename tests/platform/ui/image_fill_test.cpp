// The shared filled-quad geometry (fill_geometry.h) on its own, as the
// image graphics and the world-space bar use it: the drawing rectangle
// (0, 0)-(4, 1) textured with (0, 0)-(1, 1) unless a case says otherwise.

#include "platform/ui/fill_geometry.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace Engine::UI {
namespace {

struct Kept {
    FillQuad xy;
    FillQuad uv;
};

std::vector<Kept> Fill(FillMethod method, int32_t origin, bool clockwise, float amount,
                       const Vector4& drawing = {0, 0, 4, 1}, const Vector4& uvRect = {0, 0, 1, 1})
{
    FillQuad xy;
    FillQuad uv;
    std::vector<Kept> kept;
    GenerateFilledQuads(drawing, uvRect, method, origin, clockwise, amount, xy, uv,
                        [&](const FillQuad& quadXy, const FillQuad& quadUv) { kept.push_back({quadXy, quadUv}); });
    return kept;
}

// Corners in quad order: lower-left, upper-left, upper-right, lower-right.
void ExpectCorners(const FillQuad& actual, const std::vector<Vector2>& expected, const char* what)
{
    ASSERT_EQ(expected.size(), 4u);
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_NEAR(actual[i].x, expected[i].x, 1e-5f) << what << ", corner " << i;
        EXPECT_NEAR(actual[i].y, expected[i].y, 1e-5f) << what << ", corner " << i;
    }
}

constexpr float kTan22_5 = 0.41421356f;  // tan(22.5 degrees): a quarter of a right angle

TEST(ImageFillTest, LinearFillsCutPositionsAndTextureAlike)
{
    const struct {
        const char* what;
        FillMethod method;
        int32_t origin;
        float amount;
        std::vector<Vector2> xy;
        std::vector<Vector2> uv;
    } cases[] = {
        {"left quarter", FillMethod::Horizontal, 0, 0.25f, {{0, 0}, {0, 1}, {1, 1}, {1, 0}},
         {{0, 0}, {0, 1}, {0.25f, 1}, {0.25f, 0}}},
        {"right quarter", FillMethod::Horizontal, 1, 0.25f, {{3, 0}, {3, 1}, {4, 1}, {4, 0}},
         {{0.75f, 0}, {0.75f, 1}, {1, 1}, {1, 0}}},
        {"bottom half", FillMethod::Vertical, 0, 0.5f, {{0, 0}, {0, 0.5f}, {4, 0.5f}, {4, 0}},
         {{0, 0}, {0, 0.5f}, {1, 0.5f}, {1, 0}}},
        {"top half", FillMethod::Vertical, 1, 0.5f, {{0, 0.5f}, {0, 1}, {4, 1}, {4, 0.5f}},
         {{0, 0.5f}, {0, 1}, {1, 1}, {1, 0.5f}}},
        {"a sliver at 0.001", FillMethod::Horizontal, 0, 0.001f, {{0, 0}, {0, 1}, {0.004f, 1}, {0.004f, 0}},
         {{0, 0}, {0, 1}, {0.001f, 1}, {0.001f, 0}}},
        {"above 1 stretches", FillMethod::Horizontal, 0, 2.0f, {{0, 0}, {0, 1}, {8, 1}, {8, 0}},
         {{0, 0}, {0, 1}, {2, 1}, {2, 0}}},
    };
    for (const auto& c : cases) {
        const std::vector<Kept> kept = Fill(c.method, c.origin, true, c.amount);
        ASSERT_EQ(kept.size(), 1u) << c.what;
        ExpectCorners(kept[0].xy, c.xy, c.what);
        ExpectCorners(kept[0].uv, c.uv, c.what);
    }
}

TEST(ImageFillTest, TooLittleOrNoNumberKeepsNothing)
{
    for (FillMethod method : {FillMethod::Horizontal, FillMethod::Radial90, FillMethod::Radial360}) {
        EXPECT_TRUE(Fill(method, 0, true, 0.0009f).empty());
        EXPECT_TRUE(Fill(method, 0, true, std::numeric_limits<float>::quiet_NaN()).empty());
        EXPECT_TRUE(Fill(method, 0, true, -1.0f).empty());
    }
}

TEST(ImageFillTest, RadialFillsSweepAroundTheirOrigin)
{
    // Unit square, so the corner positions double as texture coordinates.
    const Vector4 unit{0, 0, 1, 1};
    const struct {
        const char* what;
        FillMethod method;
        int32_t origin;
        bool clockwise;
        float amount;
        std::vector<std::vector<Vector2>> quads;
    } cases[] = {
        // Around the lower-left corner: clockwise from the left edge,
        // counter-clockwise from the bottom edge, 22.5 degrees each.
        {"radial 90 clockwise", FillMethod::Radial90, 0, true, 0.25f,
         {{{0, 0}, {0, 1}, {kTan22_5, 1}, {kTan22_5, 1}}}},
        {"radial 90 counter-clockwise", FillMethod::Radial90, 0, false, 0.25f,
         {{{0, 0}, {1, kTan22_5}, {1, kTan22_5}, {1, 0}}}},
        {"radial 90 almost full", FillMethod::Radial90, 0, false, 0.9995f, {{{0, 0}, {0, 1}, {1, 1}, {1, 0}}}},
        // From the bottom centre, clockwise: the left half first.
        {"radial 180 half", FillMethod::Radial180, 0, true, 0.5f, {{{0, 0}, {0, 1}, {0.5f, 1}, {0.5f, 0}}}},
        {"radial 180 from the left, counter-clockwise", FillMethod::Radial180, 1, false, 0.5f,
         {{{0, 0}, {0, 0.5f}, {1, 0.5f}, {1, 0}}}},
        // From the bottom, clockwise: the two left quarters whole.
        {"radial 360 half", FillMethod::Radial360, 0, true, 0.5f,
         {{{0, 0}, {0, 0.5f}, {0.5f, 0.5f}, {0.5f, 0}}, {{0, 0.5f}, {0, 1}, {0.5f, 1}, {0.5f, 0.5f}}}},
        // From the top, counter-clockwise: the two left quarters as well.
        {"radial 360 from the top, counter-clockwise", FillMethod::Radial360, 2, false, 0.5f,
         {{{0, 0}, {0, 0.5f}, {0.5f, 0.5f}, {0.5f, 0}}, {{0, 0.5f}, {0, 1}, {0.5f, 1}, {0.5f, 0.5f}}}},
        {"an unknown method keeps nothing", static_cast<FillMethod>(5), 0, true, 0.5f, {}},
        {"an unknown method at 1 keeps the quad", static_cast<FillMethod>(5), 0, true, 1.0f,
         {{{0, 0}, {0, 1}, {1, 1}, {1, 0}}}},
    };
    for (const auto& c : cases) {
        const std::vector<Kept> kept = Fill(c.method, c.origin, c.clockwise, c.amount, unit, unit);
        ASSERT_EQ(kept.size(), c.quads.size()) << c.what;
        for (size_t i = 0; i < kept.size(); ++i) {
            ExpectCorners(kept[i].xy, c.quads[i], c.what);
            ExpectCorners(kept[i].uv, c.quads[i], c.what);
        }
    }
}

// Shoelace area of a kept quad (a cut quad may fold two corners together).
float Area(const FillQuad& quad)
{
    float twice = 0.0f;
    for (size_t i = 0; i < 4; ++i) {
        const Vector3& a = quad[i];
        const Vector3& b = quad[(i + 1) % 4];
        twice += a.x * b.y - b.x * a.y;
    }
    return std::fabs(twice) * 0.5f;
}

float KeptArea(FillMethod method, int32_t origin, bool clockwise, float amount)
{
    const Vector4 unit{0, 0, 1, 1};
    float area = 0.0f;
    for (const Kept& kept : Fill(method, origin, clockwise, amount, unit, unit)) area += Area(kept.xy);
    return area;
}

TEST(ImageFillTest, ARadialFillAndTheOppositeFillOfTheRestCoverTheQuadOnce)
{
    // From every origin: what a clockwise fill of a leaves is exactly what a
    // counter-clockwise fill of 1 - a covers, and more fill covers more.
    for (FillMethod method : {FillMethod::Radial90, FillMethod::Radial180, FillMethod::Radial360}) {
        for (int32_t origin = 0; origin < 4; ++origin) {
            float previous = 0.0f;
            for (float amount : {0.1f, 0.3f, 0.5f, 0.7f, 0.9f}) {
                const float clockwise = KeptArea(method, origin, true, amount);
                EXPECT_NEAR(clockwise + KeptArea(method, origin, false, 1.0f - amount), 1.0f, 1e-5f)
                    << static_cast<int>(method) << " origin " << origin << " amount " << amount;
                EXPECT_GT(clockwise, previous) << static_cast<int>(method) << " origin " << origin;
                previous = clockwise;
            }
        }
    }
}

TEST(ImageFillTest, RadialCutKeepsUvsInStepWithPositions)
{
    // A quad whose texture rectangle differs from its positions: the cut
    // lands at the same fractions of each.
    FillQuad xy{{{0, 0, 0}, {0, 2, 0}, {2, 2, 0}, {2, 0, 0}}};
    FillQuad uv{{{0.5f, 0.5f, 0}, {0.5f, 1, 0}, {1, 1, 0}, {1, 0.5f, 0}}};
    ASSERT_TRUE(RadialCut(xy, uv, 0.25f, false, 0));
    EXPECT_NEAR(xy[1].y, 2 * kTan22_5, 1e-5f);
    EXPECT_NEAR(uv[1].y, 0.5f + 0.5f * kTan22_5, 1e-5f);
    EXPECT_FALSE(RadialCut(xy, uv, 0.0009f, false, 0));
}

TEST(ImageFillTest, ACornerOutsideTheQuadCountsModuloFour)
{
    FillQuad xy{{{0, 0, 0}, {0, 1, 0}, {1, 1, 0}, {1, 0, 0}}};
    FillQuad uv = xy;
    FillQuad xyRef = xy;
    FillQuad uvRef = uv;
    ASSERT_TRUE(RadialCut(xy, uv, 0.3f, true, -1));
    ASSERT_TRUE(RadialCut(xyRef, uvRef, 0.3f, true, 3));
    for (size_t i = 0; i < 4; ++i) EXPECT_TRUE(xy[i].Equals(xyRef[i])) << i;
}

}  // namespace
}  // namespace Engine::UI
