/*
 * Pins the exact text that numbers, bools, enums and composite patterns turn into. Most tests walk
 * a table of inputs and stream the expected text or the pattern on failure, which identifies the
 * failing row. The composite tables go through both TryFormatWithArgs, which reports a bad pattern
 * as nullopt, and FormatWithArgs, which falls back to the pattern itself. A small enum with
 * registered names supplies the enum cases.
 */
#include "platform/core/text_format.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace TextFormatTest {
// The signed base and the negative enumerator let the tests cover a minus sign both in the name
// lookup and in the decimal fallback.
enum class Phase : int8_t { Idle = 0, Running = 1, Failed = -1 };
}  // namespace TextFormatTest

// Stands at global scope, outside both namespaces, so the enum is spelled out in full. Just these
// three values get names; a cast such as Phase 42 has none and prints as its number.
ENGINE_ENUM_NAMES(TextFormatTest::Phase, {TextFormatTest::Phase::Idle, "Idle"},
                  {TextFormatTest::Phase::Running, "Running"}, {TextFormatTest::Phase::Failed, "Failed"})

namespace Engine {
namespace {

using TextFormatTest::Phase;

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr double kInfinity = std::numeric_limits<double>::infinity();

// The switch points are pinned from both sides: 0.0001 stays plain while 1e-05 becomes 1E-05, and
// 1e14 stays plain while 1e15 becomes 1E+15. The exponent carries a sign and at least two digits.
TEST(TextFormat, FloatDefaultTextIsShortestRoundTripWithExponentBeyondMinus5To14)
{
    struct Case {
        float value;
        const char* text;
    };
    // Shortest round trip means the fewest digits that read back as the same float. The float
    // nearest to 123456790 is really 123456792, but the eight digits 12345679 identify it, so a
    // zero fills the last place.
    const Case cases[] = {
        {1e-05f, "1E-05"},          {0.0001f, "0.0001"},       {0.00012f, "0.00012"},
        {2.5f, "2.5"},              {3.0f, "3"},               {-2.5f, "-2.5"},
        {0.1f, "0.1"},              {1.0f / 3.0f, "0.33333334"}, {123456790.0f, "123456790"},
        {1e14f, "100000000000000"}, {1e15f, "1E+15"},          {1.5e-7f, "1.5E-07"},
        {3.4028235e38f, "3.4028235E+38"}, {-0.0f, "-0"},       {0.0f, "0"},
        {kNaN, "NaN"},              {std::numeric_limits<float>::infinity(), "Infinity"},
        {-std::numeric_limits<float>::infinity(), "-Infinity"},
    };
    for (const Case& c : cases) EXPECT_EQ(FormatFloat(c.value), c.text) << c.text;
}

TEST(TextFormat, DoubleDefaultTextUsesTheSameExponentRule)
{
    struct Case {
        double value;
        const char* text;
    };
    // 123456789012345 has exponent 14 and stays plain, while 1.2345678e15 has exponent 15 and does
    // not. 5e-324 and 1.7976931348623157e308 are the smallest and largest positive finite doubles.
    const Case cases[] = {
        {1e15, "1E+15"},
        {123456789012345.0, "123456789012345"},
        {1.2345678e15, "1.2345678E+15"},
        {1e-5, "1E-05"},
        {0.0001, "0.0001"},
        {0.1, "0.1"},
        {1.0 / 3.0, "0.3333333333333333"},
        {5e-324, "5E-324"},
        {1.7976931348623157e308, "1.7976931348623157E+308"},
        {-1e100, "-1E+100"},
        {-0.0, "-0"},
        {-kInfinity, "-Infinity"},
    };
    for (const Case& c : cases) EXPECT_EQ(FormatDouble(c.value), c.text) << c.text;
}

// The order of the two roundings shows in the first row: going straight to two decimals would give
// 2.67. The sign depends on the rounded result, so -0.001 loses its minus while -0.125 keeps it.
TEST(TextFormat, FixedRoundsToSevenSignificantDigitsThenHalfAwayFromZero)
{
    struct Case {
        float value;
        int decimals;
        const char* text;
    };
    const Case cases[] = {
        {2739.2f / 1024, 2, "2.68"},  // 2.67499995 -> 2.675000 -> 2.68
        {1152.0f / 1024, 2, "1.13"},  // exact tie 1.125
        {0.125f, 2, "0.13"},
        {-0.125f, 2, "-0.13"},
        {-2.5f, 0, "-3"},
        {0.5f, 0, "1"},
        {0.4f, 0, "0"},
        {-0.001f, 2, "0.00"},         // rounds to zero: no sign
        {-0.0f, 2, "0.00"},
        {0.99999988f, 2, "1.00"},     // carry into a new integer digit
        {1234567.5f, 0, "1234568"},   // exact tie at the 8th digit goes away from zero
        {1234566.5f, 0, "1234567"},
        {1.1f, 10, "1.1000000000"},   // beyond 7 digits only zeros
        {1e20f, 2, "100000000000000000000.00"},
        {1e-10f, 3, "0.000"},
        {kNaN, 2, "NaN"},
        {-std::numeric_limits<float>::infinity(), 2, "-Infinity"},
    };
    for (const Case& c : cases) EXPECT_EQ(FormatFixed(c.value, c.decimals), c.text) << c.text;
}

TEST(TextFormat, FixedDoubleRoundsToFifteenSignificantDigits)
{
    EXPECT_EQ(FormatFixed(1.005, 2), "1.01");  // 1.00499999999999989... -> 1.00500000000000
    // The carry runs through all the nines and adds a fourth integer digit.
    EXPECT_EQ(FormatFixed(999.995, 2), "1000.00");
    EXPECT_EQ(FormatFixed(1.1, 17), "1.10000000000000000");
    // As a double the sum is 0.30000000000000004. The 4 is the 17th significant digit, so rounding
    // to fifteen removes it, and the sixteenth decimal is filled with a zero.
    EXPECT_EQ(FormatFixed(0.1 + 0.2, 16), "0.3000000000000000");
    EXPECT_EQ(FormatFixed(-1e-9, 4), "0.0000");
    EXPECT_EQ(FormatFixed(5120.0, 2), "5120.00");
}

TEST(TextFormat, FixedRejectsDecimalsOutsideZeroTo99)
{
    // The two bounds are tried through different overloads, the lower one with a float and the
    // upper one with a double.
    EXPECT_THROW(FormatFixed(1.0f, -1), std::out_of_range);
    EXPECT_THROW(FormatFixed(1.0, 100), std::out_of_range);
    // 99 is the largest accepted count: one integer digit, the point and 99 decimals make 101
    // characters.
    EXPECT_EQ(FormatFixed(1.0, 99).size(), 101u);
}

TEST(TextFormat, BoolText)
{
    EXPECT_EQ(FormatBool(true), "True");
    EXPECT_EQ(FormatBool(false), "False");
}

// Shared by the passing and the failing table. In the failing one expected is nullptr and is not
// read, since the results are compared with nullopt and with the pattern.
struct FormatCase {
    const char* pattern;
    std::vector<FormatArg> args;
    const char* expected;
};

TEST(TextFormat, CompositeFormatPlaceholdersAlignmentAndSpecs)
{
    // An empty optional, a default FormatArg, nullptr and a null char pointer must all print as
    // empty text and not count as a failure.
    std::optional<std::string> none;
    std::optional<std::string> some = "x";
    const std::string text = "s";
    // "{{{0}}}" reads as an escaped brace, the placeholder {0} and another escaped brace, which
    // gives {5}. A positive width pads on the left, a negative one on the right, and longer text
    // is not cut. After the colon a comma means digit grouping, not alignment. A # prints nothing
    // for a zero that is not needed, so 0 gives empty text and 0.5 gives .5, while a 0 forces a
    // digit, so 5 under "00" gives 05.
    const FormatCase cases[] = {
        {"(S{0})", {3}, "(S3)"},
        {"{1}-{0}-{1}", {"a", "b"}, "b-a-b"},
        {"{{{0}}} {{}}", {5}, "{5} {}"},
        {"[{0}]", {FormatArg()}, "[]"},
        {"[{0}]", {nullptr}, "[]"},
        {"[{0}]", {none}, "[]"},
        {"[{0}]", {some}, "[x]"},
        {"[{0}]", {static_cast<const char*>(nullptr)}, "[]"},
        {"{0,4}|", {"ab"}, "  ab|"},
        {"{0,-4}|", {""}, "    |"},
        {"{0,-4}|", {"toolong"}, "toolong|"},
        {"{0, 5}|{0 ,-2}|{0 }", {"x"}, "    x|x |x"},
        {"{0,3}", {"一"}, "  一"},  // alignment counts code points
        {"{0} {1} {2}", {true, 'c', text}, "True c s"},
        {"{0} {1} {2} {3}", {int8_t{-5}, uint8_t{200}, int16_t{-300}, uint16_t{65535}}, "-5 200 -300 65535"},
        {"{0} {1}", {std::numeric_limits<int64_t>::min(), std::numeric_limits<uint64_t>::max()},
         "-9223372036854775808 18446744073709551615"},
        {"{0} {1}", {0.1f, 0.1}, "0.1 0.1"},
        {"{0:0.00}{1}", {2739.2f / 1024, "MB"}, "2.68MB"},
        {"{0:0.00}", {5120.0}, "5120.00"},
        {"{0:F2} {0:f1} {0:F}", {2.25}, "2.25 2.3 2.25"},
        {"{0:F2}", {0.125}, "0.13"},
        {"{0:F0}", {-0.4f}, "0"},
        {"{0:F2}", {5}, "5.00"},
        {"{0:D3} {1:D3} {0:D} {2:d1}", {7, -7, 1234}, "007 -007 7 1234"},
        {"{0:N0} {1:N2} {2:N}", {1234567, -1234.5, 999.999}, "1,234,567 -1,234.50 1,000.00"},
        {"{0:#,##0}|{1:#,##0.00}", {1234, 0.5}, "1,234|0.50"},
        {"{0:0.##}|{1:0.##}|{2:0.0#}", {2.5, 2.0, 2.0}, "2.5|2|2.0"},
        {"{0:#}|{1:#.##}|{2:00}|{3:0}", {0, 0.5, 5, 2.5}, "|.5|05|3"},
        {"{0:0.00}", {-0.001}, "0.00"},
        {"{0:F2}|{1:0.0}", {kNaN, -kInfinity}, "NaN|-Infinity"},
        {"{0:F2} {1:0.0}", {"text", false}, "text False"},  // texts and bools ignore the spec
        {"{0} {1} {2:D}", {Phase::Running, static_cast<Phase>(42), Phase::Failed}, "Running 42 -1"},
        {"{0} {0:D} {0:N0}", {FormatArg::BigInteger("-123456789012345678901234567890")},
         "-123456789012345678901234567890 -123456789012345678901234567890 -123,456,789,012,345,678,901,234,567,890"},
        {"{0:D5}", {FormatArg::BigInteger("0042")}, "00042"},
        {"no placeholders", {}, "no placeholders"},
    };
    for (const FormatCase& c : cases) {
        std::optional<std::string> text = TryFormatWithArgs(c.pattern, c.args);
        // Must be an ASSERT, because the next line dereferences the optional, which is undefined
        // when it is empty.
        ASSERT_TRUE(text.has_value()) << c.pattern;
        EXPECT_EQ(*text, c.expected) << c.pattern;
        EXPECT_EQ(FormatWithArgs(c.pattern, c.args), c.expected) << c.pattern;
    }
}

TEST(TextFormat, PatternsThatCannotBeAppliedGiveNulloptAndFormatReturnsThemUnchanged)
{
    // The rows fall into a few groups: an index with no argument, unbalanced braces, a malformed
    // index or width, a spec that is not accepted, and a spec that does not fit its value. D2
    // shows the last group: it works for integers but fails for 1.5 and NaN, and F2 fails for an
    // enum.
    const FormatCase cases[] = {
        {"{1}", {1}, nullptr},           {"{", {1}, nullptr},          {"}", {1}, nullptr},
        {"a}b", {1}, nullptr},           {"{0", {1}, nullptr},         {"{a}", {1}, nullptr},
        {"{}", {1}, nullptr},            {"{-1}", {1}, nullptr},       {"{ 0}", {1}, nullptr},
        {"{0,}", {1}, nullptr},          {"{0,x}", {1}, nullptr},      {"{0:F2", {1}, nullptr},
        {"{0:F{2}}", {1}, nullptr},      {"{0,1000000}", {1}, nullptr}, {"{1000000}", {1}, nullptr},
        {"{0:D2}", {1.5}, nullptr},      {"{0:X}", {255}, nullptr},    {"{0:F100}", {1.0}, nullptr},
        {"{0:0.0.0}", {1.0}, nullptr},   {"{0:0%}", {1.0}, nullptr},   {"{0:0,}", {1.0}, nullptr},
        {"{0:,0}", {1.0}, nullptr},      {"{0:0.0,0}", {1.0}, nullptr}, {"{0:.}", {1.0}, nullptr},
        {"{0:D2}", {kNaN}, nullptr},     {"{0:F2}", {Phase::Idle}, nullptr},
        {"{0:N0}", {FormatArg::BigInteger("12a")}, nullptr},
        {"{0}", {}, nullptr},
    };
    for (const FormatCase& c : cases) {
        EXPECT_EQ(TryFormatWithArgs(c.pattern, c.args), std::nullopt) << c.pattern;
        // A bad pattern must still yield visible text, with no placeholder replaced.
        EXPECT_EQ(FormatWithArgs(c.pattern, c.args), c.pattern) << c.pattern;
    }
}

TEST(TextFormat, VariadicFormAcceptsArgumentsDirectly)
{
    const std::string unit = "KB";
    EXPECT_EQ(Format("{0:0.00}{1}", 1152.0f / 1024, unit), "1.13KB");
    EXPECT_EQ(Format("{0}", Phase::Idle), "Idle");
    // The empty optional prints as nothing, so just the space and the 4 remain.
    EXPECT_EQ(Format("{0} {1}", std::optional<int>(), std::optional<int>(4)), " 4");
    EXPECT_EQ(Format("plain"), "plain");
    // One argument means index 0 is the only one available. Format hides the failure by returning
    // the pattern, while TryFormat reports the same kind of mistake as nullopt two lines below.
    EXPECT_EQ(Format("{2}", 1), "{2}");
    EXPECT_EQ(TryFormat("{0}-{1}", 1, "two"), "1-two");
    EXPECT_EQ(TryFormat("{0}-{1}", 1), std::nullopt);
}

TEST(TextFormat, EnumNameGivesTheNameOrTheDecimalValue)
{
    EXPECT_EQ(EnumName(Phase::Idle), "Idle");
    EXPECT_EQ(EnumName(Phase::Failed), "Failed");
    EXPECT_EQ(EnumName(static_cast<Phase>(-3)), "-3");  // int8 prints as a number, not a character
    // 65 is the character code of A, so printing the int8_t as a character would show up here as a
    // letter.
    EXPECT_EQ(EnumName(static_cast<Phase>(65)), "65");
}

}  // namespace
}  // namespace Engine
