/*
 * Pins down how float colours and byte colours convert into each other, and how colour arithmetic
 * behaves. Byte results are compared with ==, while float colours go through IsExactly, so a
 * change in the last bit fails a test. The conversions are checked in both directions, first on
 * chosen values and then over the whole byte range.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "platform/math/color.h"
#include "platform/math/color32.h"
#include "tests/platform/math/math_printers.h"

namespace Engine {
namespace {

using MathTesting::IsExactly;

// One row of the table below. The name goes into the failure trace, since the channel value alone
// would not identify the row.
struct ChannelCase {
    const char* name;
    float channel;
    uint8_t expected;
};

TEST(Color32Test, ChannelsClampScaleAndRoundHalvesToEven) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const ChannelCase cases[] = {
        {"x255 = 0.5", 0.5f / 255.0f, 0},
        {"x255 = 1.5", 1.5f / 255.0f, 2},
        {"x255 = 2.5", 2.5f / 255.0f, 2},
        {"x255 = 127.5", 127.5f / 255.0f, 128},
        {"0.3 (x255 = 76.5 in float)", 0.3f, 76},
        {"0.7 (x255 = 178.5 in float)", 0.7f, 178},
        {"zero", 0.0f, 0},
        {"one", 1.0f, 255},
        {"below zero", -0.5f, 0},
        {"above one", 2.0f, 255},
        {"infinity", std::numeric_limits<float>::infinity(), 255},
        {"NaN", nan, 0},
    };
    for (const ChannelCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Color32::ChannelToByte(c.channel), c.expected);
    }
    // The ties above are exact in float, so the rule, not an error, decides them.
    EXPECT_EQ(1.5f / 255.0f * 255.0f, 1.5f);
    EXPECT_EQ(2.5f / 255.0f * 255.0f, 2.5f);
    // The exact product is slightly above 76.5 and only rounds to 76.5 in float. Scaling in double
    // would keep the excess and give 77, so the arithmetic has to stay in float.
    EXPECT_EQ(0.3f * 255.0f, 76.5f);
}

TEST(Color32Test, ConvertsFromColorAndPrints) {
    const Color32 converted = Color(0.3f, 0.5f, 0.7f, 0.1f);
    // Green is 127.5 and goes up to 128, while alpha is 25.5 and goes up to 26, both being the
    // even choice.
    EXPECT_EQ(converted, Color32(76, 128, 178, 26));
    EXPECT_EQ(converted.ToString(), "RGBA(76, 128, 178, 26)");
    EXPECT_EQ(Color32(0, 255, 7, 100).ToString(), "RGBA(0, 255, 7, 100)");
    EXPECT_EQ(Color32(Color::White), Color32(255, 255, 255, 255));
    EXPECT_EQ(Color32(Color::Clear), Color32(0, 0, 0, 0));
}

TEST(Color32Test, ConvertsToColorByDividingBy255) {
    const Color color = Color32(255, 0, 51, 128);
    EXPECT_THAT(color, IsExactly(Color(1.0f, 0.0f, 0.2f, 0.501960814f)));
    // Every byte survives the round trip.
    for (int value = 0; value <= 255; ++value) {
        // The counter is an int because a uint8_t wraps from 255 to 0, so the loop condition would
        // never become false.
        const auto byte = static_cast<uint8_t>(value);
        const Color32 original(byte, byte, byte, byte);
        // Dividing by 255 adds an error far smaller than half a step, so rounding on the way back
        // finds the same byte.
        EXPECT_EQ(Color32(Color(original)), original) << value;
    }
}

TEST(ColorTest, Operations) {
    const Color a(0.5f, 0.25f, 1.0f, 1.0f);
    const Color b(0.5f, 0.5f, 0.5f, 0.5f);
    EXPECT_THAT(a * b, IsExactly(Color(0.25f, 0.125f, 0.5f, 0.5f)));
    // Scalar operators scale alpha as well and do not clamp, so 1.0 becomes 2.0.
    EXPECT_THAT(a * 2.0f, IsExactly(Color(1.0f, 0.5f, 2.0f, 2.0f)));
    EXPECT_THAT(2.0f * a, IsExactly(Color(1.0f, 0.5f, 2.0f, 2.0f)));
    EXPECT_THAT(a / 2.0f, IsExactly(Color(0.25f, 0.125f, 0.5f, 0.5f)));
    EXPECT_THAT(a + b, IsExactly(Color(1.0f, 0.75f, 1.5f, 1.5f)));
    EXPECT_THAT(a - b, IsExactly(Color(0.0f, -0.25f, 0.5f, 0.5f)));
    EXPECT_THAT(Color::Lerp(Color::Black, Color::White, 0.25f), IsExactly(Color(0.25f, 0.25f, 0.25f, 1.0f)));
    EXPECT_THAT(Color::Lerp(Color::Black, Color::White, 3.0f), IsExactly(Color::White));
    // With t = 2 the result goes past the end colour: alpha runs from 0 through 1 to 2.
    EXPECT_THAT(Color::LerpUnclamped(Color::Clear, Color::Gray, 2.0f), IsExactly(Color(1.0f, 1.0f, 1.0f, 2.0f)));
    EXPECT_THAT(Color(0.1f, 0.2f, 0.3f), IsExactly(Color(0.1f, 0.2f, 0.3f, 1.0f)));
    EXPECT_THAT(Color::Gray, IsExactly(Color(0.5f, 0.5f, 0.5f, 1.0f)));
    EXPECT_THAT(Color::Clear, IsExactly(Color(0.0f, 0.0f, 0.0f, 0.0f)));

    const Vector4 asVector = a;
    EXPECT_THAT(asVector, IsExactly(Vector4(0.5f, 0.25f, 1.0f, 1.0f)));
    EXPECT_THAT(Color(Vector4(1.0f, 2.0f, 3.0f, 4.0f)), IsExactly(Color(1.0f, 2.0f, 3.0f, 4.0f)));

    // Operator == is approximate: a difference of about 0.000005 passes and 0.0001 does not.
    EXPECT_TRUE(a == Color(0.500005f, 0.25f, 1.0f, 1.0f));
    EXPECT_FALSE(a == Color(0.5001f, 0.25f, 1.0f, 1.0f));
}

}  // namespace
}  // namespace Engine
