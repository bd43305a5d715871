/*
 * Fixes the conventions of the 4x4 matrix: storage by column, column vectors on the right, and
 * view space looking down -z. Expected matrices are written as rows through FromRows, then
 * compared exactly with Equals or within a tolerance by ExpectNear. Exact checks are used where
 * the arithmetic has no rounding or where two routes must round alike. The tests move from layout
 * and indexing to products, transforms, inverses, projections and equality.
 */
#include "platform/math/matrix4x4.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "tests/platform/math/math_printers.h"

namespace Engine {
namespace {

using MathTesting::IsExactly;
using MathTesting::IsNear;

// Builds a matrix from rows as written on paper.
Matrix4x4 FromRows(const Vector4& row0, const Vector4& row1, const Vector4& row2, const Vector4& row3) {
    // The constructor takes columns, so the rows go in as columns and the transpose puts them
    // right.
    return Matrix4x4(row0, row1, row2, row3).transpose();
}

// Compares column by column, and the trace adds the column number because the matcher reports only
// a Vector4.
void ExpectNear(const Matrix4x4& actual, const Matrix4x4& expected, float tolerance) {
    for (int column = 0; column < 4; ++column) {
        SCOPED_TRACE("column " + std::to_string(column));
        EXPECT_THAT(actual.GetColumn(column), IsNear(expected.GetColumn(column), tolerance));
    }
}

TEST(Matrix4x4Test, LayoutIsColumnMajorWithTranslationInColumn3) {
    const Matrix4x4 m = Matrix4x4::TRS({1.0f, 2.0f, 3.0f}, Quaternion::Identity, Vector3::One);
    EXPECT_EQ(m.m03, 1.0f);
    EXPECT_EQ(m.m13, 2.0f);
    EXPECT_EQ(m.m23, 3.0f);
    // Arguments are row, then column, and the flat index is row + 4 * column: (1, 3) is element
    // 13, and the translation's x is element 12.
    EXPECT_EQ(m(1, 3), 2.0f);
    EXPECT_EQ(m[12], 1.0f);
    EXPECT_EQ(m[13], 2.0f);
    EXPECT_THAT(m.GetColumn(3), IsExactly(Vector4(1.0f, 2.0f, 3.0f, 1.0f)));
    EXPECT_THAT(m.GetRow(0), IsExactly(Vector4(1.0f, 0.0f, 0.0f, 1.0f)));

    const Matrix4x4 rows = FromRows({1, 2, 3, 4}, {5, 6, 7, 8}, {9, 10, 11, 12}, {13, 14, 15, 16});
    EXPECT_EQ(rows.m01, 2.0f);
    EXPECT_EQ(rows.m10, 5.0f);
    // Flat index 1 is row 1 of column 0, hence 5 and not the 2 that follows 1 on paper.
    EXPECT_EQ(rows[1], 5.0f);
    EXPECT_EQ(rows(3, 2), 15.0f);
    EXPECT_THAT(rows.transpose().GetRow(1), IsExactly(Vector4(2.0f, 6.0f, 10.0f, 14.0f)));

    Matrix4x4 edited = Matrix4x4::Identity;
    edited.SetRow(2, {1.0f, 2.0f, 3.0f, 4.0f});
    // Runs after SetRow and overwrites the 1 it put in column 0, so row 2 ends as 9, 2, 3, 4.
    edited.SetColumn(0, {9.0f, 9.0f, 9.0f, 9.0f});
    edited(3, 3) = 5.0f;
    EXPECT_TRUE(edited.Equals(FromRows({9, 0, 0, 0}, {9, 1, 0, 0}, {9, 2, 3, 4}, {9, 0, 0, 5})));
}

TEST(Matrix4x4Test, BadIndicesThrow) {
    Matrix4x4 m;
    EXPECT_THROW(m.GetColumn(4), std::out_of_range);
    EXPECT_THROW(m.GetRow(-1), std::out_of_range);
    EXPECT_THROW(m.SetColumn(4, Vector4::One), std::out_of_range);
    // Row and column need separate checks: row 4 of column 0 works out as flat index 4, which is a
    // valid element of column 1.
    EXPECT_THROW(m(4, 0), std::out_of_range);
    EXPECT_THROW(m(0, -1), std::out_of_range);
    EXPECT_THROW(m[16], std::out_of_range);
    // EXPECT_THROW checks only the type, so the message needs a try block. FAIL records the
    // failure and returns from the test if nothing was thrown.
    try {
        m.GetRow(4);
        FAIL() << "no exception";
    } catch (const std::out_of_range& error) {
        EXPECT_STREQ(error.what(), "Invalid row index!");
    }
}

TEST(Matrix4x4Test, ProductAppliesTheRightOperandFirst) {
    const Matrix4x4 translate = Matrix4x4::Translate({1.0f, 0.0f, 0.0f});
    const Matrix4x4 scale = Matrix4x4::Scale({2.0f, 2.0f, 2.0f});
    const Vector3 p(1.0f, 1.0f, 1.0f);
    // Scaling first takes x from 1 to 2, and the move makes it 3. In the other order the move
    // gives 2 and scaling makes it 4.
    EXPECT_THAT((translate * scale).MultiplyPoint(p), IsExactly(Vector3(3.0f, 2.0f, 2.0f)));
    EXPECT_THAT((scale * translate).MultiplyPoint(p), IsExactly(Vector3(4.0f, 2.0f, 2.0f)));

    const Matrix4x4 a = FromRows({1, 2, 0, 0}, {0, 1, 0, 3}, {0, 0, 1, 0}, {1, 0, 0, 1});
    const Matrix4x4 b = FromRows({2, 0, 0, 1}, {0, 3, 0, 0}, {1, 0, 1, 0}, {0, 0, 0, 1});
    // Row 1 of a is (0, 1, 0, 3), so row 1 of the product is row 1 of b plus three times row 3 of
    // b: (0, 3, 0, 3).
    EXPECT_TRUE((a * b).Equals(FromRows({2, 6, 0, 1}, {0, 3, 0, 3}, {1, 0, 1, 0}, {2, 0, 0, 2})));
    EXPECT_TRUE((Matrix4x4::Identity * a).Equals(a));
    EXPECT_THAT(a * Vector4(1.0f, 1.0f, 1.0f, 1.0f), IsExactly(Vector4(3.0f, 4.0f, 1.0f, 2.0f)));
}

TEST(Matrix4x4Test, PointsVectorsAndPerspectiveDivide) {
    const Matrix4x4 m = Matrix4x4::TRS({5.0f, 6.0f, 7.0f}, Quaternion::Identity, {2.0f, 3.0f, 4.0f});
    EXPECT_THAT(m.MultiplyPoint3x4({1.0f, 1.0f, 1.0f}), IsExactly(Vector3(7.0f, 9.0f, 11.0f)));
    EXPECT_THAT(m.MultiplyPoint({1.0f, 1.0f, 1.0f}), IsExactly(Vector3(7.0f, 9.0f, 11.0f)));
    // A direction takes rotation and scale but no translation.
    EXPECT_THAT(m.MultiplyVector({1.0f, 1.0f, 1.0f}), IsExactly(Vector3(2.0f, 3.0f, 4.0f)));

    // w = z: MultiplyPoint divides by it, MultiplyPoint3x4 ignores the row.
    Matrix4x4 projective = Matrix4x4::Identity;
    projective.m32 = 1.0f;
    projective.m33 = 0.0f;
    // The bottom row (0, 0, 1, 0) makes w equal to z, here 2, so (2, 4, 2) becomes (1, 2, 1).
    EXPECT_THAT(projective.MultiplyPoint({2.0f, 4.0f, 2.0f}), IsExactly(Vector3(1.0f, 2.0f, 1.0f)));
    EXPECT_THAT(projective.MultiplyPoint3x4({2.0f, 4.0f, 2.0f}), IsExactly(Vector3(2.0f, 4.0f, 2.0f)));
}

TEST(Matrix4x4Test, TrsMatchesRotatingTheScaledPoint) {
    const Quaternion rotation = Quaternion::Euler(10.0f, 20.0f, 30.0f);
    const Vector3 position(1.0f, -2.0f, 3.0f);
    const Vector3 point(0.5f, 4.0f, -1.5f);
    // With unit scale the matrix and the quaternion round identically.
    EXPECT_THAT(Matrix4x4::TRS(position, rotation, Vector3::One).MultiplyPoint3x4(point),
                IsExactly(rotation * point + position));
    // Exact equality holds only while the matrix and the quaternion product evaluate their terms
    // in the same way. Reordering the arithmetic in one of them can break this without being wrong
    // mathematically.
    EXPECT_THAT(Matrix4x4::Rotate(rotation).MultiplyVector(point), IsExactly(rotation * point));

    // A scale other than one is rounded into the matrix entries before the point is applied, so
    // the two routes agree only within a tolerance.
    const Vector3 scale(2.0f, 0.5f, 3.0f);
    EXPECT_THAT(Matrix4x4::TRS(position, rotation, scale).MultiplyPoint3x4(point),
                IsNear(rotation * Vector3::Scale(scale, point) + position, 1e-5f));
    // The determinant is the product of the scales, 2 * 0.5 * 3 = 3; rotation and translation do
    // not change it.
    EXPECT_NEAR(Matrix4x4::TRS(position, rotation, scale).determinant(), 3.0f, 1e-5f);
}

TEST(Matrix4x4Test, Inverse) {
    // Scale (2, 4, 8) then move by (1, 2, 3): every step is exact in float.
    const Matrix4x4 affine = Matrix4x4::TRS({1.0f, 2.0f, 3.0f}, Quaternion::Identity, {2.0f, 4.0f, 8.0f});
    // The inverse undoes the move after the scale, so its translation is -1/2, -2/4 and -3/8.
    EXPECT_TRUE(affine.inverse().Equals(
        FromRows({0.5f, 0, 0, -0.5f}, {0, 0.25f, 0, -0.5f}, {0, 0, 0.125f, -0.375f}, {0, 0, 0, 1})));

    // A general matrix (bottom row not 0 0 0 1) with determinant 119.
    const Matrix4x4 general = FromRows({2, 0, 0, 1}, {1, 3, 0, 0}, {0, 1, 4, 0}, {0, 0, 1, 5});
    // Only two terms of the expansion are non-zero: the diagonal 2 * 3 * 4 * 5 = 120, minus the
    // product of the four ones.
    EXPECT_EQ(general.determinant(), 119.0f);
    const float d = 119.0f;
    // Each entry is a cofactor over 119. As a check, row 0 of the matrix times column 0 here is (2
    // * 60 - 1) / 119 = 1.
    ExpectNear(general.inverse(),
               FromRows({60 / d, -1 / d, 3 / d, -12 / d}, {-20 / d, 40 / d, -1 / d, 4 / d},
                        {5 / d, -10 / d, 30 / d, -1 / d}, {-1 / d, 2 / d, -6 / d, 24 / d}),
               1e-7f);
    ExpectNear(general * general.inverse(), Matrix4x4::Identity, 1e-6f);

    const Matrix4x4 trs = Matrix4x4::TRS({4.0f, -5.0f, 6.0f}, Quaternion::Euler(15.0f, 75.0f, -40.0f),
                                         {1.5f, 0.5f, 2.0f});
    const Vector3 p(1.0f, 2.0f, 3.0f);
    EXPECT_THAT(trs.inverse().MultiplyPoint(trs.MultiplyPoint(p)), IsNear(p, 1e-5f));
}

TEST(Matrix4x4Test, SingularInverseIsZero) {
    // Row 1 is twice row 0, so the determinant is exactly 0. Inverting then returns the zero
    // matrix instead of throwing or producing infinities.
    const Matrix4x4 singular = FromRows({1, 2, 3, 4}, {2, 4, 6, 8}, {0, 1, 0, 1}, {1, 0, 0, 1});
    EXPECT_EQ(singular.determinant(), 0.0f);
    EXPECT_TRUE(singular.inverse().Equals(Matrix4x4::Zero));
    EXPECT_TRUE(Matrix4x4::Scale({1.0f, 0.0f, 1.0f}).inverse().Equals(Matrix4x4::Zero));
}

TEST(Matrix4x4Test, ProjectionsMapTheViewVolumeToMinusOneToOne) {
    // View space looks down -z; near maps to clip z -1 and far to 1.
    const Matrix4x4 perspective = Matrix4x4::Perspective(90.0f, 2.0f, 1.0f, 101.0f);
    // This row makes w equal to -z, the distance in front of the viewer, which is what the divide
    // needs.
    EXPECT_EQ(perspective.m32, -1.0f);
    EXPECT_EQ(perspective.m33, 0.0f);
    // With a 90 degree vertical angle the half-height equals the distance, and aspect 2 doubles
    // the half-width. At distance 1 the near corner is (2, 1), and at distance 101 the far edge is
    // at x = 202.
    EXPECT_THAT(perspective.MultiplyPoint({2.0f, 1.0f, -1.0f}), IsNear(Vector3(1.0f, 1.0f, -1.0f), 1e-6f));
    EXPECT_THAT(perspective.MultiplyPoint({-202.0f, 0.0f, -101.0f}), IsNear(Vector3(-1.0f, 0.0f, 1.0f), 1e-5f));

    // Near and far are positive distances, although the visible z values are negative. The middle
    // depth, (0.5 + 10.5) / 2 = 5.5, maps to 0.
    const Matrix4x4 ortho = Matrix4x4::Ortho(-2.0f, 2.0f, -1.0f, 1.0f, 0.5f, 10.5f);
    EXPECT_THAT(ortho.MultiplyPoint({2.0f, 1.0f, -0.5f}), IsNear(Vector3(1.0f, 1.0f, -1.0f), 1e-6f));
    EXPECT_THAT(ortho.MultiplyPoint({-2.0f, -1.0f, -10.5f}), IsNear(Vector3(-1.0f, -1.0f, 1.0f), 1e-6f));
    EXPECT_THAT(ortho.MultiplyPoint({0.0f, 0.0f, -5.5f}), IsNear(Vector3(0.0f, 0.0f, 0.0f), 1e-6f));
}

TEST(Matrix4x4Test, EqualityIsApproximatePerColumn) {
    const Matrix4x4 m = Matrix4x4::TRS({1.0f, 2.0f, 3.0f}, Quaternion::Euler(0.0f, 30.0f, 0.0f), Vector3::One);
    Matrix4x4 nudged = m;
    // This element is 0 for a pure yaw, so the small step is stored and not rounded away. That
    // lets Equals see a change that == accepts.
    nudged.m12 += 1e-6f;
    EXPECT_TRUE(m == nudged);
    EXPECT_FALSE(m.Equals(nudged));
    nudged.m12 += 1e-4f;
    EXPECT_FALSE(m == nudged);
}

}  // namespace
}  // namespace Engine
