/*
 * Checks the scalar math helpers against fixed results, with most of the weight on edge cases:
 * NaN, ties, empty ranges, subnormals and integer overflow. Plain helpers share one table, while
 * NaN handling, tolerance and integer conversion have tests of their own. Comparisons are exact,
 * so the expected values are the precise floats the helpers must return.
 */
#include "platform/math/mathf.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>

namespace Engine {
namespace {

// NaN is unequal to itself, so a result that should be NaN is checked with std::isnan; EXPECT_EQ
// against this constant would fail.
const float kNaN = std::numeric_limits<float>::quiet_NaN();

TEST(MathfTest, ConstantsAreTheEngineFloats) {
    EXPECT_EQ(Mathf::Deg2Rad, 0.017453292f);
    EXPECT_EQ(Mathf::Rad2Deg, 57.29578f);
    EXPECT_EQ(Mathf::PI, 3.14159274f);
    // This is the smallest positive subnormal, not the gap between 1 and the next float that
    // std::numeric_limits calls epsilon. Halving it therefore gives 0.
    EXPECT_EQ(Mathf::Epsilon, 1.401298e-45f);
    EXPECT_GT(Mathf::Epsilon, 0.0f);
    EXPECT_EQ(Mathf::Epsilon / 2.0f, 0.0f);
    EXPECT_EQ(Mathf::MaxValue, 3.40282347e+38f);
    // The most negative finite float, unlike std::numeric_limits<float>::min(), which is a small
    // positive number.
    EXPECT_EQ(Mathf::MinValue, -3.40282347e+38f);
}

// The helper has already run when a row is built, so the loop only compares stored results.
struct ScalarCase {
    const char* name;
    float actual;
    float expected;
};

TEST(MathfTest, ScalarHelpers) {
    // Some rows worth tracing: InverseLerp reversed is (12.5 - 20) / (10 - 20) = 0.75, and an
    // empty range gives 0 where the plain formula would divide 0 by 0. Repeat brings -0.5 up by
    // one length to 1.5, where Fmod would keep the minus sign. PingPong has a period of twice the
    // length, so 5 with length 2 is the same as 1. Sign treats 0 as positive but NaN as negative.
    const ScalarCase cases[] = {
        {"Clamp above", Mathf::Clamp(5.0f, 0.0f, 3.0f), 3.0f},
        {"Clamp below", Mathf::Clamp(-1.0f, 0.0f, 3.0f), 0.0f},
        {"Clamp inside", Mathf::Clamp(2.0f, 0.0f, 3.0f), 2.0f},
        {"Clamp01 above", Mathf::Clamp01(1.5f), 1.0f},
        {"Clamp01 below", Mathf::Clamp01(-0.5f), 0.0f},
        {"Clamp01 inside", Mathf::Clamp01(0.25f), 0.25f},
        {"Lerp", Mathf::Lerp(0.0f, 10.0f, 0.25f), 2.5f},
        {"Lerp clamps t above", Mathf::Lerp(0.0f, 10.0f, 2.0f), 10.0f},
        {"Lerp clamps t below", Mathf::Lerp(4.0f, 10.0f, -1.0f), 4.0f},
        {"LerpUnclamped", Mathf::LerpUnclamped(0.0f, 10.0f, 2.0f), 20.0f},
        {"InverseLerp", Mathf::InverseLerp(10.0f, 20.0f, 15.0f), 0.5f},
        {"InverseLerp clamps", Mathf::InverseLerp(10.0f, 20.0f, 25.0f), 1.0f},
        {"InverseLerp reversed", Mathf::InverseLerp(20.0f, 10.0f, 12.5f), 0.75f},
        {"InverseLerp empty range", Mathf::InverseLerp(5.0f, 5.0f, 5.0f), 0.0f},
        {"Repeat", Mathf::Repeat(5.5f, 2.0f), 1.5f},
        {"Repeat negative", Mathf::Repeat(-0.5f, 2.0f), 1.5f},
        {"PingPong rising", Mathf::PingPong(1.5f, 2.0f), 1.5f},
        {"PingPong falling", Mathf::PingPong(3.0f, 2.0f), 1.0f},
        {"PingPong second lap", Mathf::PingPong(5.0f, 2.0f), 1.0f},
        {"MoveTowards step", Mathf::MoveTowards(0.0f, 10.0f, 3.0f), 3.0f},
        {"MoveTowards arrives", Mathf::MoveTowards(0.0f, 10.0f, 20.0f), 10.0f},
        {"MoveTowards down", Mathf::MoveTowards(5.0f, 0.0f, 2.0f), 3.0f},
        {"Sign zero", Mathf::Sign(0.0f), 1.0f},
        {"Sign negative", Mathf::Sign(-2.0f), -1.0f},
        {"Sign NaN", Mathf::Sign(kNaN), -1.0f},
        {"Abs", Mathf::Abs(-2.5f), 2.5f},
        {"Sqrt", Mathf::Sqrt(6.25f), 2.5f},
        {"Fmod", Mathf::Fmod(7.5f, 2.0f), 1.5f},
        {"Fmod keeps the dividend's sign", Mathf::Fmod(-7.5f, 2.0f), -1.5f},
        {"Sin 0", Mathf::Sin(0.0f), 0.0f},
        {"Cos 0", Mathf::Cos(0.0f), 1.0f},
        {"Round half to even down", Mathf::Round(2.5f), 2.0f},
        {"Round half to even up", Mathf::Round(3.5f), 4.0f},
        {"Round negative half", Mathf::Round(-2.5f), -2.0f},
        {"Round", Mathf::Round(2.6f), 3.0f},
    };
    for (const ScalarCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.actual, c.expected);
    }
}

// A comparison with NaN is false, so a choice of the form "first if it compares better, else
// second" ends at the second argument. The order of arguments therefore matters, unlike with
// std::fmin and std::fmax, which prefer the number.
TEST(MathfTest, MinAndMaxReturnTheSecondArgumentWhenEitherIsNaN) {
    EXPECT_EQ(Mathf::Min(1.0f, 2.0f), 1.0f);
    EXPECT_EQ(Mathf::Max(1.0f, 2.0f), 2.0f);
    EXPECT_EQ(Mathf::Min(kNaN, 1.0f), 1.0f);
    EXPECT_TRUE(std::isnan(Mathf::Min(1.0f, kNaN)));
    EXPECT_EQ(Mathf::Max(kNaN, 1.0f), 1.0f);
    EXPECT_TRUE(std::isnan(Mathf::Max(1.0f, kNaN)));
    EXPECT_EQ(Mathf::Min(int32_t{-3}, int32_t{2}), -3);
    EXPECT_EQ(Mathf::Max(int32_t{-3}, int32_t{2}), 2);
}

// NaN is neither below the minimum nor above the maximum, so clamping leaves it alone. Callers
// that need a number must handle it themselves, as the byte colour conversion does by giving 0.
TEST(MathfTest, ClampPassesNaNThrough) {
    EXPECT_TRUE(std::isnan(Mathf::Clamp(kNaN, 0.0f, 1.0f)));
    EXPECT_TRUE(std::isnan(Mathf::Clamp01(kNaN)));
}

TEST(MathfTest, ApproximatelyIsRelativeAndTolerantNearZero) {
    EXPECT_TRUE(Mathf::Approximately(1.0f, 1.0f + 1e-7f));
    EXPECT_FALSE(Mathf::Approximately(1.0f, 1.00001f));
    // The tolerance grows with the values: a gap of 0.5 at one million is a ratio of 5e-7 and
    // passes, while a gap of 2 is 2e-6 and fails.
    EXPECT_TRUE(Mathf::Approximately(1000000.0f, 1000000.5f));
    EXPECT_FALSE(Mathf::Approximately(1000000.0f, 1000002.0f));
    // Near zero the floor is 8 * Epsilon, a subnormal.
    EXPECT_TRUE(Mathf::Approximately(0.0f, Mathf::Epsilon * 7.0f));
    // Tiny as it is, 1e-40 is thousands of times larger than the floor of about 1.1e-44.
    EXPECT_FALSE(Mathf::Approximately(0.0f, 1e-40f));
    EXPECT_FALSE(Mathf::Approximately(kNaN, kNaN));
}

TEST(MathfTest, ToIntRoundsAndMapsOutOfRangeToIntMin) {
    // Ties go to the even integer here too: 2.5 gives 2 and -3.5 gives -4.
    EXPECT_EQ(Mathf::RoundToInt(2.5f), 2);
    EXPECT_EQ(Mathf::RoundToInt(-3.5f), -4);
    EXPECT_EQ(Mathf::FloorToInt(-1.5f), -2);
    EXPECT_EQ(Mathf::CeilToInt(1.2f), 2);
    // The largest float below 2^31; the next one up is already out of range.
    EXPECT_EQ(Mathf::RoundToInt(2147483520.0f), 2147483520);
    // Here INT32_MIN is the true answer, so a caller cannot take that value alone as a sign of
    // overflow.
    EXPECT_EQ(Mathf::RoundToInt(-2147483648.0f), std::numeric_limits<int32_t>::min());
    // Out of range (either way) and infinities give INT32_MIN, NaN gives 0.
    EXPECT_EQ(Mathf::FloorToInt(1e10f), std::numeric_limits<int32_t>::min());
    // INT32_MAX converted to float rounds up to this same 2^31, so an upper limit in float has to
    // be exclusive. Casting an out-of-range float directly would be undefined behaviour.
    EXPECT_EQ(Mathf::RoundToInt(2147483648.0f), std::numeric_limits<int32_t>::min());
    EXPECT_EQ(Mathf::CeilToInt(-1e10f), std::numeric_limits<int32_t>::min());
    EXPECT_EQ(Mathf::FloorToInt(Mathf::Infinity), std::numeric_limits<int32_t>::min());
    EXPECT_EQ(Mathf::FloorToInt(kNaN), 0);
}

}  // namespace
}  // namespace Engine
