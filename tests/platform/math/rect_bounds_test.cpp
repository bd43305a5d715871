/*
 * Covers the 2D rectangle, stored as a corner and a size, and the 3D box, stored as a centre and
 * half-sizes. Many of the checks concern setters, because moving one derived edge must change two
 * stored values to keep the opposite edge still. The two types also treat their borders
 * differently: the rectangle leaves out its upper edges, while the box includes all its faces.
 * Coordinates are mostly small binary fractions, so the derived values can be compared exactly.
 */
#include <gtest/gtest.h>

#include "platform/math/bounds.h"
#include "platform/math/rect.h"
#include "tests/platform/math/math_printers.h"

namespace Engine {
namespace {

using MathTesting::IsExactly;

TEST(RectTest, DerivedEdgesAndSetters) {
    const Rect r(1.0f, 2.0f, 3.0f, 4.0f);
    EXPECT_EQ(r.xMin(), 1.0f);
    EXPECT_EQ(r.yMin(), 2.0f);
    EXPECT_EQ(r.xMax(), 4.0f);
    EXPECT_EQ(r.yMax(), 6.0f);
    EXPECT_THAT(r.center(), IsExactly(Vector2(2.5f, 4.0f)));
    EXPECT_THAT(r.size(), IsExactly(Vector2(3.0f, 4.0f)));
    EXPECT_THAT(r.position(), IsExactly(Vector2(1.0f, 2.0f)));
    EXPECT_THAT(r.max(), IsExactly(Vector2(4.0f, 6.0f)));
    // MinMaxRect takes two corners where the constructor takes a corner and a size, so the width
    // is 4 - 1 = 3.
    EXPECT_EQ(Rect::MinMaxRect(1.0f, 2.0f, 4.0f, 6.0f), r);
    EXPECT_EQ(Rect(Vector2(1.0f, 2.0f), Vector2(3.0f, 4.0f)), r);

    Rect edited = r;
    // Moving the left edge from 1 to 0 also widens the rectangle from 3 to 4; the edits below
    // continue from this state.
    edited.xMin(0.0f);  // the right edge stays at 4
    EXPECT_EQ(edited, Rect(0.0f, 2.0f, 4.0f, 4.0f));
    edited.yMin(5.0f);  // the top edge stays at 6
    EXPECT_EQ(edited, Rect(0.0f, 5.0f, 4.0f, 1.0f));
    // The upper setters change only the size: with x at 0 the width becomes 10, and with y at 5
    // the height becomes 9 - 5 = 4.
    edited.xMax(10.0f);
    edited.yMax(9.0f);
    EXPECT_EQ(edited, Rect(0.0f, 5.0f, 10.0f, 4.0f));
    edited.center({0.0f, 0.0f});  // the size stays
    EXPECT_EQ(edited, Rect(-5.0f, -2.0f, 10.0f, 4.0f));
    // Setting the size keeps the corner and setting the position keeps the size, so these two
    // calls do not disturb each other.
    edited.size({1.0f, 1.0f});
    edited.position({7.0f, 8.0f});
    EXPECT_EQ(edited, Rect(7.0f, 8.0f, 1.0f, 1.0f));
}

// A point and whether the rectangle should contain it.
struct ContainsCase {
    const char* name;
    Vector2 point;
    bool inside;
};

// The lower edges belong to the rectangle and the upper ones do not. With rectangles side by side,
// a point on the shared edge then falls in just one of them.
TEST(RectTest, ContainsIsHalfOpen) {
    const Rect r(1.0f, 2.0f, 3.0f, 4.0f);
    const ContainsCase cases[] = {
        {"lower-left corner", {1.0f, 2.0f}, true},
        {"left edge", {1.0f, 4.0f}, true},
        {"bottom edge", {2.0f, 2.0f}, true},
        {"inside near the top right", {3.999f, 5.999f}, true},
        {"right edge", {4.0f, 3.0f}, false},
        {"top edge", {2.0f, 6.0f}, false},
        {"upper-right corner", {4.0f, 6.0f}, false},
        {"left of it", {0.999f, 3.0f}, false},
        {"below it", {2.0f, 1.999f}, false},
    };
    for (const ContainsCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(r.Contains(c.point), c.inside);
    }
    // A 3D point is tested by its x and y.
    EXPECT_TRUE(r.Contains(Vector3(2.0f, 3.0f, 100.0f)));
    // With width -2 the right edge is at -1, and no x is both at least 1 and below -1. The point
    // lies between the two edges and is still outside.
    EXPECT_FALSE(Rect(1.0f, 1.0f, -2.0f, 2.0f).Contains({0.0f, 1.5f}));
}

TEST(RectTest, OverlapsNeedsSharedInterior) {
    const Rect r(0.0f, 0.0f, 2.0f, 2.0f);
    EXPECT_TRUE(r.Overlaps(Rect(1.0f, 1.0f, 2.0f, 2.0f)));
    // A rectangle wholly inside another overlaps it, whichever of the two is asked.
    EXPECT_TRUE(r.Overlaps(Rect(0.5f, 0.5f, 0.5f, 0.5f)));
    EXPECT_TRUE(Rect(0.5f, 0.5f, 0.5f, 0.5f).Overlaps(r));
    // The comparison is strict: the second rectangle starts at x = 2, exactly where the first
    // ends, so they share no area.
    EXPECT_FALSE(r.Overlaps(Rect(2.0f, 0.0f, 1.0f, 1.0f)));  // touching edges
    EXPECT_FALSE(r.Overlaps(Rect(0.0f, -1.0f, 2.0f, 1.0f)));
    EXPECT_FALSE(r.Overlaps(Rect(3.0f, 3.0f, 1.0f, 1.0f)));
}

TEST(BoundsTest, CentreExtentsAndCorners) {
    // The constructor takes a centre and the full size, while the stored extents are half of that.
    Bounds b({1.0f, 2.0f, 3.0f}, {2.0f, 4.0f, 6.0f});
    EXPECT_THAT(b.extents, IsExactly(Vector3(1.0f, 2.0f, 3.0f)));
    EXPECT_THAT(b.size(), IsExactly(Vector3(2.0f, 4.0f, 6.0f)));
    EXPECT_THAT(b.min(), IsExactly(Vector3(0.0f, 0.0f, 0.0f)));
    EXPECT_THAT(b.max(), IsExactly(Vector3(2.0f, 4.0f, 6.0f)));

    b.SetMinMax({-1.0f, -1.0f, -1.0f}, {3.0f, 1.0f, 1.0f});
    // The centre is the midpoint, (-1 + 3) / 2 = 1, and the extent is half the distance, 2.
    EXPECT_THAT(b.center, IsExactly(Vector3(1.0f, 0.0f, 0.0f)));
    EXPECT_THAT(b.extents, IsExactly(Vector3(2.0f, 1.0f, 1.0f)));
    // Keeping min at -1 while max goes to 5 shifts the centre to 2 and raises the x extent to 3.
    b.max({5.0f, 1.0f, 1.0f});  // min stays
    EXPECT_THAT(b.min(), IsExactly(Vector3(-1.0f, -1.0f, -1.0f)));
    EXPECT_THAT(b.center, IsExactly(Vector3(2.0f, 0.0f, 0.0f)));
    b.size({2.0f, 2.0f, 2.0f});  // centre stays
    // The new extent of 1 around the centre at x = 2 puts min at 1.
    EXPECT_THAT(b.min(), IsExactly(Vector3(1.0f, -1.0f, -1.0f)));
}

TEST(BoundsTest, EncapsulateGrowsToHoldPointsAndBoxes) {
    // Start from a point, as a rectangle-tree measurement does from its first corner.
    Bounds b(Vector3(1.0f, 1.0f, 0.0f), Vector3::Zero);
    // Each axis grows separately: x stretches up to 3 and y down to -1, and the starting point
    // becomes a corner of the box.
    b.Encapsulate(Vector3(3.0f, -1.0f, 0.0f));
    EXPECT_THAT(b.min(), IsExactly(Vector3(1.0f, -1.0f, 0.0f)));
    EXPECT_THAT(b.max(), IsExactly(Vector3(3.0f, 1.0f, 0.0f)));
    b.Encapsulate(Vector3(2.0f, 0.0f, 0.0f));  // already inside: no change
    EXPECT_THAT(b.center, IsExactly(Vector3(2.0f, 0.0f, 0.0f)));
    EXPECT_THAT(b.extents, IsExactly(Vector3(1.0f, 1.0f, 0.0f)));

    // The added box spans (-1, -1, 4) to (1, 1, 6). The union takes the lower min and the higher
    // max per axis, so z runs from the old 0 to the new 6.
    b.Encapsulate(Bounds({0.0f, 0.0f, 5.0f}, {2.0f, 2.0f, 2.0f}));
    EXPECT_THAT(b.min(), IsExactly(Vector3(-1.0f, -1.0f, 0.0f)));
    EXPECT_THAT(b.max(), IsExactly(Vector3(3.0f, 1.0f, 6.0f)));
}

// Size 2 puts the faces at -1 and 1, and points on them count as inside, unlike on the upper edges
// of a rectangle.
TEST(BoundsTest, ContainsIncludesTheFaces) {
    const Bounds b(Vector3::Zero, {2.0f, 2.0f, 2.0f});
    EXPECT_TRUE(b.Contains(Vector3::Zero));
    EXPECT_TRUE(b.Contains({1.0f, 1.0f, 1.0f}));
    EXPECT_TRUE(b.Contains({-1.0f, 0.0f, 1.0f}));
    EXPECT_FALSE(b.Contains({1.0001f, 0.0f, 0.0f}));
    EXPECT_FALSE(b.Contains({0.0f, 0.0f, -1.5f}));
}

TEST(BoundsTest, EqualityIsApproximate) {
    const Bounds b(Vector3::One, Vector3::One);
    EXPECT_TRUE(b == Bounds(Vector3(1.000001f, 1.0f, 1.0f), Vector3::One));
    // A size difference of 0.001 is stored as 0.0005 in the extents, which is still too much for
    // the approximate comparison.
    EXPECT_FALSE(b == Bounds(Vector3::One, Vector3(1.001f, 1.0f, 1.0f)));
}

}  // namespace
}  // namespace Engine
