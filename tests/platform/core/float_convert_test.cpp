/*
 * Pins down float-to-integer conversion where a plain C++ cast is undefined: NaN, infinities and
 * values outside the target range. In-range values are truncated toward zero and NaN gives 0.
 * Beyond the range, FloatToInt32 gives the minimum on both sides, while FloatToInt32Saturating and
 * FloatToInt64 clamp to the nearer bound.
 */
#include "platform/core/float_convert.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

namespace Engine {
namespace {

constexpr int32_t kMin32 = std::numeric_limits<int32_t>::min();
constexpr int32_t kMax32 = std::numeric_limits<int32_t>::max();
constexpr int64_t kMin64 = std::numeric_limits<int64_t>::min();
constexpr int64_t kMax64 = std::numeric_limits<int64_t>::max();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// Usable in constant expressions, so misuse shows at compile time too.
static_assert(FloatToInt32(-1.9f) == -1);
static_assert(FloatToInt64(2.5) == 2);

// One row serves both 32-bit functions; their answers differ only for values above the range.
struct Case {
    double value;
    int32_t truncated;   // FloatToInt32
    int32_t saturated;   // FloatToInt32Saturating
};

TEST(FloatConvert, Int32ConversionsOfEdgeValues)
{
    const Case cases[] = {
        {0.0, 0, 0},
        {-0.0, 0, 0},
        {1.9, 1, 1},
        {-1.9, -1, -1},
        {kNaN, 0, 0},
        {kInf, kMin32, kMax32},
        {-kInf, kMin32, kMin32},
        {2147483520.0, 2147483520, 2147483520},  // the largest float below 2^31
        {2147483648.0, kMin32, kMax32},          // 2^31: first value out of range
        {-2147483648.0, kMin32, kMin32},         // -2^31 is in range
        {3e9, kMin32, kMax32},
        {-3e9, kMin32, kMin32},
        {1e30, kMin32, kMax32},
    };
    for (const Case& c : cases) {
        // Each row is tried as float and as double, so the table holds only values whose answer
        // survives the narrowing.
        auto asFloat = static_cast<float>(c.value);
        EXPECT_EQ(FloatToInt32(asFloat), c.truncated) << c.value;
        EXPECT_EQ(FloatToInt32Saturating(asFloat), c.saturated) << c.value;
        EXPECT_EQ(FloatToInt32(c.value), c.truncated) << c.value;
        EXPECT_EQ(FloatToInt32Saturating(c.value), c.saturated) << c.value;
    }
}

TEST(FloatConvert, DoubleInputIsNotNarrowedToFloatFirst)
{
    // Truncation comes before the range matters, so this value fits although it is above the
    // maximum. As a float it would round up to 2^31 and give kMin32.
    EXPECT_EQ(FloatToInt32(2147483647.9), kMax32);
    EXPECT_EQ(FloatToInt32(16777217.0), 16777217);  // not representable as float
    EXPECT_EQ(FloatToInt32(-2147483648.9), kMin32);
    // Rounded to float this would be -2^31 and give a result one lower.
    EXPECT_EQ(FloatToInt32Saturating(-2147483647.9), -2147483647);
}

TEST(FloatConvert, Int64TruncatesAndSaturates)
{
    struct Int64Case {
        double value;
        int64_t expected;
    };
    // Doubles just below 2^63 are 1024 apart, so kMax64 itself is not a double and converts to
    // 2^63. An upper range check must therefore exclude 2^63 itself.
    const Int64Case cases[] = {
        {123.9, 123},
        {-123.9, -123},
        {kNaN, 0},
        {kInf, kMax64},
        {-kInf, kMin64},
        {9223372036854775808.0, kMax64},   // 2^63
        {-9223372036854775808.0, kMin64},  // -2^63 is in range
        {9223372036854774784.0, 9223372036854774784},  // the largest double below 2^63
        {1e19, kMax64},
        {-1e19, kMin64},
    };
    for (const Int64Case& c : cases) EXPECT_EQ(FloatToInt64(c.value), c.expected) << c.value;
    // 1e10 is 9765625 * 2^10, which a float holds exactly, so an exact result can be expected.
    EXPECT_EQ(FloatToInt64(1e10f), 10000000000);
    EXPECT_EQ(FloatToInt64(-std::numeric_limits<float>::infinity()), kMin64);
}

}  // namespace
}  // namespace Engine
