#include "platform/core/utf8.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/support/allocation_counter/allocation_counter.h"

namespace Engine {
namespace {

struct DecodeCase {
    // Becomes part of the test's name through the lambda at the end of the suite, so it must be
    // unique and made of letters and digits.
    const char* name;
    std::string bytes;
    std::u32string expected;
};

class Utf8Decode : public ::testing::TestWithParam<DecodeCase> {};

TEST_P(Utf8Decode, ReplacesEachMaximalInvalidSubsequence)
{
    const DecodeCase& c = GetParam();
    EXPECT_EQ(DecodeUtf8(c.bytes), c.expected);
    std::u32string reused = U"left over from an earlier decode";
    DecodeUtf8(c.bytes, reused);
    EXPECT_EQ(reused, c.expected);
    EXPECT_EQ(SanitizeUtf8(c.bytes), EncodeUtf8(c.expected));
    // No case holds a literal U+FFFD, so a replacement means invalid input.
    const bool valid = c.expected.find(kReplacementCharacter) == std::u32string::npos;
    EXPECT_EQ(IsValidUtf8(c.bytes), valid);
}

constexpr char32_t R = kReplacementCharacter;

// One replacement stands for the longest run that could still begin a valid character. E2 82
// before A is such a run and gives a single R. In E0 80 AF the 80 may not follow E0, so each of
// the three bytes gives its own R.
INSTANTIATE_TEST_SUITE_P(
    Cases, Utf8Decode,
    ::testing::Values(
        DecodeCase{"Ascii", "abc", U"abc"},
        DecodeCase{"Empty", "", U""},
        DecodeCase{"LongAsciiRun", std::string(37, 'x'), std::u32string(37, U'x')},
        DecodeCase{"TwoThreeFourBytes", "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80", U"\u00E9\u20AC\U0001F600"},
        DecodeCase{"LargestCodePoint", "\xF4\x8F\xBF\xBF", U"\U0010FFFF"},
        DecodeCase{"TruncatedThreeByteBeforeAscii", "\xE2\x82" "A", {R, U'A'}},
        DecodeCase{"OverlongTwoByte", "\xC0\xAF", {R, R}},
        DecodeCase{"OverlongThreeByte", "\xE0\x80\xAF", {R, R, R}},
        DecodeCase{"OverlongFourByte", "\xF0\x80\x80\x80", {R, R, R, R}},
        DecodeCase{"Surrogate", "\xED\xA0\x80", {R, R, R}},
        DecodeCase{"AboveLargestCodePoint", "\xF4\x90\x80\x80", {R, R, R, R}},
        DecodeCase{"LoneContinuation", "\x80", {R}},
        DecodeCase{"InvalidLeadBetweenAscii", "a\xFF" "b", {U'a', R, U'b'}},
        DecodeCase{"TruncatedAtEnd", "\xF0\x9F\x98", {R}},
        DecodeCase{"TruncatedThenValid", "\xE1\x80\xE2\x82\xAC", {R, U'\u20AC'}},
        // The example of the Unicode standard's U+FFFD substitution practice.
        DecodeCase{"StandardExample", "\x61\xF1\x80\x80\xE1\x80\xC2\x62\x80\x63\x80\xBF\x64",
                   {U'a', R, R, R, U'b', R, U'c', R, R, U'd'}}),
    [](const ::testing::TestParamInfo<DecodeCase>& info) { return info.param.name; });

TEST(Utf8, ReplacementCharacterInInputIsValid)
{
    // Validity is judged on the bytes. Searching the decoded text for U+FFFD would wrongly reject
    // this input.
    EXPECT_TRUE(IsValidUtf8("\xEF\xBF\xBD"));
    EXPECT_EQ(DecodeUtf8("\xEF\xBF\xBD"), std::u32string{kReplacementCharacter});
}

TEST(Utf8, EncodeWritesShortestFormsAndReplacesNonCharacters)
{
    EXPECT_EQ(EncodeUtf8(U"A\u00E9\u20AC\U0001F600"), "A\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80");
    // D800 is a surrogate and 110000 lies one past the last code point, so neither has a UTF-8
    // form. They are built from integers because a universal character name cannot express them.
    EXPECT_EQ(EncodeUtf8(std::u32string{char32_t{0xD800}}), "\xEF\xBF\xBD");
    EXPECT_EQ(EncodeUtf8(std::u32string{char32_t{0x110000}}), "\xEF\xBF\xBD");
    std::string out = "x";
    // U+07FF is the last code point that fits in two bytes and U+0800 the first that needs three.
    // The leading x shows that existing text is kept.
    AppendUtf8(out, U'\u07FF');
    AppendUtf8(out, U'\u0800');
    EXPECT_EQ(out, "x\xDF\xBF\xE0\xA0\x80");
}

TEST(Utf8, SanitizeKeepsValidTextUnchanged)
{
    const std::string text = "plain ascii, \xC3\xA9t\xC3\xA9, \xE4\xB8\xAD\xE6\x96\x87";
    EXPECT_EQ(SanitizeUtf8(text), text);
    EXPECT_EQ(DecodeUtf8(EncodeUtf8(DecodeUtf8(text))), DecodeUtf8(text));
}

TEST(Utf8, ValidatesLongAsciiRunsWithASequenceAtEveryOffset)
{
    // The ASCII runs are scanned in blocks of up to 128 bytes: a character
    // or a malformed byte at any offset, in any block or tail, must count.
    for (size_t length : {size_t{1}, size_t{63}, size_t{64}, size_t{127}, size_t{128}, size_t{300}}) {
        for (size_t at = 0; at < length; ++at) {
            std::string text(length, 'a');
            text.replace(at, 1, "\xE2\x82\xAC");
            EXPECT_TRUE(IsValidUtf8(text)) << length << " " << at;
            text[at + 2] = 'b';  // the euro sign cut short: one U+FFFD
            EXPECT_FALSE(IsValidUtf8(text)) << length << " " << at;
            std::string expected(length, 'a');
            expected.replace(at, 1, "\xEF\xBF\xBD" "b");
            EXPECT_EQ(SanitizeUtf8(text), expected) << length << " " << at;
        }
    }
}

TEST(Utf8, ValidUtf8ViewsValidTextAndRepairsTheRest)
{
    std::string repaired = "untouched";
    const std::string valid = std::string(200, 'x') + "\xC3\xA9";
    const std::string_view same = ValidUtf8(valid, repaired);
    EXPECT_EQ(same.data(), valid.data());
    EXPECT_EQ(same.size(), valid.size());
    EXPECT_EQ(repaired, "untouched");

    const std::string_view fixed = ValidUtf8("a\xFF" "b", repaired);
    EXPECT_EQ(fixed, "a\xEF\xBF\xBD" "b");
    EXPECT_EQ(fixed.data(), repaired.data());
}

TEST(Utf8DecodeInto, AReusedListStopsAllocating)
{
    std::u32string codePoints;
    DecodeUtf8("a longer text than any small-string buffer holds", codePoints);
    EXPECT_EQ(Testing::CountAllocations([&] { DecodeUtf8("short \xE2\x82\xAC text", codePoints); }), 0);
    EXPECT_EQ(codePoints, U"short \u20AC text");
}

}  // namespace
}  // namespace Engine
