/*
 * Runs tables of texts through the integer parsers, each of which has a form that returns an
 * optional and a form that throws. ExpectParses puts every row through both, because the optional
 * form reports all failures as empty and only the exception type tells bad syntax from a value out
 * of range. The int32_t table covers the accepted syntax in depth; the other widths mainly check
 * their limits and, for unsigned types, the sign.
 */
#include "platform/core/number_parse.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <limits>
#include <optional>
#include <string>

namespace Engine {
namespace {

// Overflow means that the syntax was right but the value does not fit, so a text with both
// problems counts as BadFormat.
enum class Outcome { Value, BadFormat, Overflow };

template <class T>
struct ParseCase {
    std::string text;
    Outcome outcome;
    // Read only for Outcome::Value, so failure rows leave it out.
    T value = 0;
};

// Checks one table against both forms of a parser, so that they agree on
// every input.
template <class T>
void ExpectParses(std::optional<T> (*tryParse)(std::string_view), T (*parseOrThrow)(std::string_view),
                  std::initializer_list<ParseCase<T>> cases)
{
    for (const ParseCase<T>& c : cases) {
        // Names the row in a failure message, since all tables share the assertion lines below.
        SCOPED_TRACE("text \"" + c.text + "\"");
        std::optional<T> parsed = tryParse(c.text);
        switch (c.outcome) {
        case Outcome::Value:
            // Must be an ASSERT because the next line dereferences the optional, which is
            // undefined when it is empty. A failure returns from the helper, so the remaining rows
            // of that table are not checked.
            ASSERT_TRUE(parsed.has_value());
            EXPECT_EQ(*parsed, c.value);
            EXPECT_EQ(parseOrThrow(c.text), c.value);
            break;
        case Outcome::BadFormat:
            EXPECT_EQ(parsed, std::nullopt);
            EXPECT_THROW(parseOrThrow(c.text), FormatException);
            break;
        case Outcome::Overflow:
            EXPECT_EQ(parsed, std::nullopt);
            EXPECT_THROW(parseOrThrow(c.text), OverflowException);
            break;
        }
    }
}

TEST(NumberParse, Int32AcceptsOnlyWhiteSpaceSignAndDigits)
{
    // Size is judged by value and not by length: the 22-character text with leading zeros is still
    // the maximum. The minimum has no positive counterpart, so "-2147483648" parses while
    // "2147483648" overflows, and a parser cannot simply read an int32_t and negate it. The last
    // row is already too large when its "x" is reached, so scanning has to go on to the end before
    // an overflow is reported.
    ExpectParses<int32_t>(&ParseInt32, &ParseInt32OrThrow,
                          {
                              {"42", Outcome::Value, 42},
                              {" \t42\r\n", Outcome::Value, 42},
                              {"\v\f7 ", Outcome::Value, 7},
                              {"+7", Outcome::Value, 7},
                              {"-0", Outcome::Value, 0},
                              {"007", Outcome::Value, 7},
                              {"2147483647", Outcome::Value, std::numeric_limits<int32_t>::max()},
                              {"-2147483648", Outcome::Value, std::numeric_limits<int32_t>::min()},
                              {"0000000000002147483647", Outcome::Value, std::numeric_limits<int32_t>::max()},
                              {"2147483648", Outcome::Overflow},
                              {"-2147483649", Outcome::Overflow},
                              {"99999999999999999999999", Outcome::Overflow},
                              {"", Outcome::BadFormat},
                              {"   ", Outcome::BadFormat},
                              {"-", Outcome::BadFormat},
                              {"+-1", Outcome::BadFormat},
                              {"- 1", Outcome::BadFormat},
                              {"12ab", Outcome::BadFormat},
                              {"1 2", Outcome::BadFormat},
                              {"0x10", Outcome::BadFormat},
                              {"1.0", Outcome::BadFormat},
                              {"\xef\xbc\x91", Outcome::BadFormat},  // full-width digit one
                              {"99999999999999999999x", Outcome::BadFormat},  // junk is judged before size
                          });
}

TEST(NumberParse, OtherWidthsUseTheirOwnRange)
{
    // Each limit is paired with its neighbour one step outside, which catches a bound that is off
    // by one or a result cut down from a wider type.
    ExpectParses<int16_t>(&ParseInt16, &ParseInt16OrThrow,
                          {
                              {"32767", Outcome::Value, 32767},
                              {"-32768", Outcome::Value, -32768},
                              {"32768", Outcome::Overflow},
                              {"-32769", Outcome::Overflow},
                          });
    // 2^63 overflows here, yet the same digits with a minus sign are the valid minimum, so the
    // sign has to be known when the limit is checked.
    ExpectParses<int64_t>(&ParseInt64, &ParseInt64OrThrow,
                          {
                              {"9223372036854775807", Outcome::Value, std::numeric_limits<int64_t>::max()},
                              {"-9223372036854775808", Outcome::Value, std::numeric_limits<int64_t>::min()},
                              {"9223372036854775808", Outcome::Overflow},
                          });
    ExpectParses<uint16_t>(&ParseUInt16, &ParseUInt16OrThrow,
                           {
                               {"65535", Outcome::Value, 65535},
                               {"65536", Outcome::Overflow},
                           });
    // A minus sign is valid syntax for unsigned types too, but only zero fits: "-0" and "-000"
    // give 0, while "-1" is Overflow and not BadFormat. A lone "-" has no digits and stays a
    // format error.
    ExpectParses<uint32_t>(&ParseUInt32, &ParseUInt32OrThrow,
                           {
                               {"4294967295", Outcome::Value, 4294967295u},
                               {"+1", Outcome::Value, 1},
                               {"-0", Outcome::Value, 0},
                               {"-000", Outcome::Value, 0},
                               {"-1", Outcome::Overflow},
                               {"4294967296", Outcome::Overflow},
                               {"-", Outcome::BadFormat},
                           });
    // The second text is 2^64, which would wrap to 0 in uint64_t arithmetic, so the overflow has
    // to be caught before or as the last digit is added.
    ExpectParses<uint64_t>(&ParseUInt64, &ParseUInt64OrThrow,
                           {
                               {"18446744073709551615", Outcome::Value, std::numeric_limits<uint64_t>::max()},
                               {"18446744073709551616", Outcome::Overflow},
                           });
}

TEST(NumberParse, ThrowingFormsCarryFixedMessages)
{
    try {
        // 40000 is well formed but above 32767, so it takes the overflow path, whose message names
        // the target type.
        ParseInt16OrThrow("40000");
        // Without this line a parser that did not throw would skip the handler and let the test
        // pass.
        FAIL() << "no exception";
    } catch (const OverflowException& error) {
        EXPECT_STREQ(error.what(), "Value was either too large or too small for an Int16.");
    }
    try {
        ParseUInt32OrThrow("abc");
        // Catching by the base class also checks the inheritance that handlers for
        // std::invalid_argument depend on.
        FAIL() << "no exception";
    } catch (const std::invalid_argument& error) {  // FormatException is an invalid argument
        EXPECT_STREQ(error.what(), "Input string was not in a correct format.");
    }
}

}  // namespace
}  // namespace Engine
