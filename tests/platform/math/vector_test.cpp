/*
 * Pins the arithmetic of the three vector types and the conversions between them. Checks on whole
 * vectors mostly go through IsExactly, because operator== on Vector2 and Vector3 accepts nearby
 * values and would hide a small error. The Vector3 operations run from a table that names the
 * failing row, while the Vector2 and Vector4 tests state their checks one after another. Separate
 * tests cover the tolerance of ==, the bounds checks of operator[] and the implicit conversions.
 */
#include <gtest/gtest.h>

#include <stdexcept>

#include "platform/math/vector2.h"
#include "platform/math/vector3.h"
#include "platform/math/vector4.h"
#include "tests/platform/math/math_printers.h"

namespace Engine {
namespace {

using MathTesting::IsExactly;

// One row of the operations table. The actual value is computed while the table is built, so the
// expressions have already run when the loop starts comparing, and name serves just the failure
// message.
struct Vector3Case {
    const char* name;
    Vector3 actual;
    Vector3 expected;
};

TEST(Vector3Test, Operations) {
    const Vector3 a(1.0f, 2.0f, 3.0f);
    const Vector3 b(4.0f, -5.0f, 6.0f);
    // Built outside the table because the compound operators change their left side, and a has to
    // keep its value for the other rows. The result is (1 + 4) * 2 = 10, (2 - 5) * 2 = -6 and (3 +
    // 6) * 2 = 18.
    Vector3 compound = a;
    compound += b;
    compound *= 2.0f;
    // Cross works out as (2*6 - 3*(-5), 3*4 - 1*6, 1*(-5) - 2*4) = (27, 6, -13). The two
    // normalized rows bracket the length cut-off: 2e-5 still becomes a unit vector, while (5e-6,
    // 5e-6, 0) is about 7.1e-6 long and gives zero.
    const Vector3Case cases[] = {
        {"a + b", a + b, {5.0f, -3.0f, 9.0f}},
        {"a - b", a - b, {-3.0f, 7.0f, -3.0f}},
        {"-a", -a, {-1.0f, -2.0f, -3.0f}},
        {"a * 2", a * 2.0f, {2.0f, 4.0f, 6.0f}},
        {"2 * a", 2.0f * a, {2.0f, 4.0f, 6.0f}},
        {"a / 2", a / 2.0f, {0.5f, 1.0f, 1.5f}},
        {"(a += b) *= 2", compound, {10.0f, -6.0f, 18.0f}},
        {"Cross", Vector3::Cross(a, b), {27.0f, 6.0f, -13.0f}},
        {"Cross(Right, Up) is Forward", Vector3::Cross(Vector3::Right, Vector3::Up), Vector3::Forward},
        {"Normalize", Vector3::Normalize({0.0f, 3.0f, 4.0f}), {0.0f, 0.6f, 0.8f}},
        {"normalized just above 1e-5", Vector3(2e-5f, 0.0f, 0.0f).normalized(), Vector3::Right},
        {"normalized below 1e-5 is zero", Vector3(5e-6f, 5e-6f, 0.0f).normalized(), Vector3::Zero},
        {"Lerp", Vector3::Lerp(Vector3::Zero, {2.0f, 4.0f, 8.0f}, 0.5f), {1.0f, 2.0f, 4.0f}},
        {"Lerp clamps above", Vector3::Lerp(a, b, 1.5f), b},
        {"Lerp clamps below", Vector3::Lerp(a, b, -1.0f), a},
        {"LerpUnclamped", Vector3::LerpUnclamped(Vector3::Zero, {2.0f, 4.0f, 8.0f}, 1.5f), {3.0f, 6.0f, 12.0f}},
        {"Min", Vector3::Min({1.0f, 5.0f, -2.0f}, {3.0f, -1.0f, 0.0f}), {1.0f, -1.0f, -2.0f}},
        {"Max", Vector3::Max({1.0f, 5.0f, -2.0f}, {3.0f, -1.0f, 0.0f}), {3.0f, 5.0f, 0.0f}},
        {"Scale", Vector3::Scale(a, {2.0f, 3.0f, 4.0f}), {2.0f, 6.0f, 12.0f}},
    };
    for (const Vector3Case& c : cases) {
        // The rows share one assertion, so without this trace a failure would not tell which
        // expression was wrong.
        SCOPED_TRACE(c.name);
        EXPECT_THAT(c.actual, IsExactly(c.expected));
    }
    EXPECT_EQ(Vector3::Dot(a, b), 12.0f);
    // The inputs have whole-number lengths, such as 4 + 9 + 36 = 49 with root 7, so exact float
    // comparison is possible.
    EXPECT_EQ(Vector3(2.0f, 3.0f, 6.0f).magnitude(), 7.0f);
    EXPECT_EQ(Vector3::SqrMagnitude({2.0f, 3.0f, 6.0f}), 49.0f);
    EXPECT_EQ(Vector3::Distance({1.0f, 2.0f, 3.0f}, {4.0f, 6.0f, 3.0f}), 5.0f);

    Vector3 inPlace(0.0f, 0.0f, -3.0f);
    // The member Normalize changes the object itself, unlike the static one in the table, which
    // returns its result.
    inPlace.Normalize();
    EXPECT_THAT(inPlace, IsExactly(Vector3::Back));
}

TEST(Vector3Test, EqualityIsSquaredDistanceBelowOneE10) {
    // Each component is below 1e-5 but the squared distance is 1.08e-10.
    EXPECT_FALSE(Vector3(6e-6f, 6e-6f, 6e-6f) == Vector3::Zero);
    // The squared difference is 8.1e-11, under the limit of 1e-10; the next line's 1.1e-5 squares
    // to 1.21e-10 and is over it.
    EXPECT_TRUE(Vector3(9e-6f, 0.0f, 0.0f) == Vector3::Zero);
    EXPECT_FALSE(Vector3(1.1e-5f, 0.0f, 0.0f) == Vector3::Zero);
    // Floats near 100 lie about 7.6e-6 apart, so these x values are neighbours and their squared
    // difference of about 5.8e-11 passes.
    EXPECT_TRUE(Vector3(100.0f, 200.0f, 300.0f) == Vector3(100.000008f, 200.0f, 300.0f));
    // Equals is stricter than ==: it refuses the very value that == accepted as zero above.
    EXPECT_FALSE(Vector3(9e-6f, 0.0f, 0.0f).Equals(Vector3::Zero));
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Comparisons with NaN are false, so a vector holding one does not equal even an identical
    // vector.
    EXPECT_FALSE(Vector3(nan, 0.0f, 0.0f) == Vector3(nan, 0.0f, 0.0f));
}

TEST(Vector3Test, IndexAccess) {
    Vector3 v(1.0f, 2.0f, 3.0f);
    v[2] = 7.0f;
    EXPECT_EQ(v[0], 1.0f);
    EXPECT_EQ(v[1], 2.0f);
    EXPECT_EQ(v.z, 7.0f);
    EXPECT_THROW(v[3], std::out_of_range);
    EXPECT_THROW(v[-1], std::out_of_range);
    try {
        // The cast selects indexing on a const vector, which has to check its bounds just as the
        // mutable access above does.
        static_cast<const Vector3&>(v)[3];
        FAIL() << "no exception";
    } catch (const std::out_of_range& error) {
        EXPECT_STREQ(error.what(), "Invalid Vector3 index!");
    }
    EXPECT_THROW(Vector2()[2], std::out_of_range);
    EXPECT_EQ(Vector4(1.0f, 2.0f, 3.0f, 4.0f)[3], 4.0f);
    EXPECT_THROW(Vector4()[4], std::out_of_range);
}

TEST(Vector2Test, Operations) {
    const Vector2 a(3.0f, -4.0f);
    const Vector2 b(2.0f, 8.0f);
    EXPECT_THAT(a + b, IsExactly(Vector2(5.0f, 4.0f)));
    EXPECT_THAT(a - b, IsExactly(Vector2(1.0f, -12.0f)));
    // Vector2 multiplies and divides component-wise as well as by scalars.
    EXPECT_THAT(a * b, IsExactly(Vector2(6.0f, -32.0f)));
    EXPECT_THAT(a / b, IsExactly(Vector2(1.5f, -0.5f)));
    EXPECT_THAT(a * 0.5f, IsExactly(Vector2(1.5f, -2.0f)));
    EXPECT_EQ(a.magnitude(), 5.0f);
    EXPECT_EQ(Vector2::Dot(a, b), -26.0f);
    EXPECT_EQ(Vector2::Distance(a, Vector2::Zero), 5.0f);
    EXPECT_THAT(a.normalized(), IsExactly(Vector2(0.6f, -0.8f)));
    EXPECT_THAT(Vector2(1e-6f, 0.0f).normalized(), IsExactly(Vector2::Zero));
    // A factor of 2 is clamped to 1, so the result is b itself and not a point beyond it.
    EXPECT_THAT(Vector2::Lerp(a, b, 2.0f), IsExactly(b));
    EXPECT_THAT(Vector2::Min(a, b), IsExactly(Vector2(2.0f, -4.0f)));
    EXPECT_THAT(Vector2::Max(a, b), IsExactly(Vector2(3.0f, 8.0f)));
    EXPECT_TRUE(Vector2(1.0f, 1.0f) == Vector2(1.000005f, 1.0f));
}

TEST(Vector4Test, Operations) {
    const Vector4 a(1.0f, 2.0f, 3.0f, 4.0f);
    const Vector4 b(-1.0f, 0.0f, 1.0f, 2.0f);
    EXPECT_THAT(a + b, IsExactly(Vector4(0.0f, 2.0f, 4.0f, 6.0f)));
    EXPECT_THAT(a - b, IsExactly(Vector4(2.0f, 2.0f, 2.0f, 2.0f)));
    EXPECT_THAT(a / 2.0f, IsExactly(Vector4(0.5f, 1.0f, 1.5f, 2.0f)));
    EXPECT_EQ(Vector4::Dot(a, b), 10.0f);
    EXPECT_EQ(Vector4(1.0f, 1.0f, 1.0f, 1.0f).magnitude(), 2.0f);
    EXPECT_THAT(Vector4(0.0f, 0.0f, 0.0f, 5.0f).normalized(), IsExactly(Vector4(0.0f, 0.0f, 0.0f, 1.0f)));
    // Halfway between the two vectors, for example (1 + -1) / 2 = 0 in x and (4 + 2) / 2 = 3 in w.
    EXPECT_THAT(Vector4::LerpUnclamped(a, b, 0.5f), IsExactly(Vector4(0.0f, 1.0f, 2.0f, 3.0f)));
    EXPECT_THAT(Vector4::Scale(a, b), IsExactly(Vector4(-1.0f, 0.0f, 3.0f, 8.0f)));
}

TEST(VectorConversionTest, DropOrZeroTheMissingComponents) {
    const Vector3 v3(1.0f, 2.0f, 3.0f);
    // Copy initialization compiles just for implicit conversions, so making one of them explicit
    // would break this test at build time.
    const Vector2 fromV3 = v3;
    EXPECT_THAT(fromV3, IsExactly(Vector2(1.0f, 2.0f)));
    const Vector3 fromV2 = Vector2(4.0f, 5.0f);
    EXPECT_THAT(fromV2, IsExactly(Vector3(4.0f, 5.0f, 0.0f)));
    // Widening fills w with 0, not 1, so a caller that needs a homogeneous point has to set w
    // itself.
    const Vector4 fromV3To4 = v3;
    EXPECT_THAT(fromV3To4, IsExactly(Vector4(1.0f, 2.0f, 3.0f, 0.0f)));
    const Vector4 v4(6.0f, 7.0f, 8.0f, 9.0f);
    const Vector3 fromV4 = v4;
    const Vector2 fromV4To2 = v4;
    EXPECT_THAT(fromV4, IsExactly(Vector3(6.0f, 7.0f, 8.0f)));
    EXPECT_THAT(fromV4To2, IsExactly(Vector2(6.0f, 7.0f)));
    EXPECT_THAT(Vector3(1.0f, 2.0f), IsExactly(Vector3(1.0f, 2.0f, 0.0f)));
}

}  // namespace
}  // namespace Engine
