/*
 * Pins the text formats of the handshake: strict Base64, 64-bit keys written as Base64 of their
 * little-endian bytes, decimal integers and lines split at newlines. The helpers under test report
 * bad input by throwing std::runtime_error, so the tables here pair accepted texts with their
 * values and rejected ones with that exception.
 */
#include "network/stable/handshake_text.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

namespace {

using namespace HandshakeText;

std::vector<uint8_t> Bytes(std::string_view text) { return {text.begin(), text.end()}; }

TEST(HandshakeText, Base64StandardVectorsRoundTrip)
{
    // The last row holds bytes above 0x7F whose 6-bit groups are 62, 63, 63, 62, so it covers both
    // non-alphanumeric symbols.
    const std::pair<std::string_view, std::string_view> cases[] = {
        {"", ""},         {"f", "Zg=="},         {"fo", "Zm8="},         {"foo", "Zm9v"},
        {"foob", "Zm9vYg=="}, {"fooba", "Zm9vYmE="}, {"foobar", "Zm9vYmFy"}, {"\xfb\xff\xfe", "+//+"},
    };
    for (const auto& [plain, encoded] : cases) {
        EXPECT_EQ(EncodeBase64(Bytes(plain)), encoded);
        EXPECT_EQ(DecodeBase64(encoded), Bytes(plain)) << encoded;
    }
}

TEST(HandshakeText, Base64RejectsAnythingNotStrict)
{
    // Covers missing or excess padding, whitespace, the URL-safe symbols and data after the
    // padding.
    for (std::string_view bad : {"Zg", "Zg=", "Zm9v ", " Zm9v", "Zm-v", "Zm_v", "Z===", "====", "Zg==Zg==", "Zm9\n"}) {
        EXPECT_THROW(DecodeBase64(bad), std::runtime_error) << bad;
    }
}

TEST(HandshakeText, KeysAreTwelveCharactersOfLittleEndianBytes)
{
    // Eight bytes fill two groups of three and leave two over, hence 12 characters ending in one
    // "=".
    EXPECT_EQ(EncodeKey(5), "BQAAAAAAAAA=");
    EXPECT_EQ(DecodeKey("BQAAAAAAAAA="), 5u);
    EXPECT_EQ(DecodeKey(EncodeKey(0xFFFFFFFFFFFFFFC4ULL)), 0xFFFFFFFFFFFFFFC4ULL);
    // Longer keys use their first 8 bytes.
    EXPECT_EQ(DecodeKey(EncodeBase64(std::vector<uint8_t>{7, 0, 0, 0, 0, 0, 0, 0, 9, 9})), 7u);
    // Caught by hand because the message is compared too; two "=" in 12 characters leave only 7
    // bytes.
    try {
        DecodeKey("BQAAAAAAAA==");
        FAIL() << "7 bytes accepted";
    } catch (const std::runtime_error& error) {
        EXPECT_STREQ(error.what(), "Handshake key is shorter than 8 bytes.");
    }
}

TEST(HandshakeText, IntegersAcceptBlanksAndSignAndCheckTheRange)
{
    // A value counts only when its flag is true; otherwise the parser must throw.
    struct Case {
        std::string_view text;
        bool int32Ok;
        int32_t int32Value;
        bool uint32Ok;
        uint32_t uint32Value;
    };
    // Rows around each limit show where the two types part: 2147483648 fits only the unsigned one,
    // 4294967296 neither, and "-0" is accepted by both.
    const Case cases[] = {
        {"0", true, 0, true, 0},
        {"200", true, 200, true, 200},
        {" 42\r", true, 42, true, 42},
        {"+7", true, 7, true, 7},
        {"-5", true, -5, false, 0},
        {"-0", true, 0, true, 0},
        {"2147483647", true, INT32_MAX, true, 2147483647u},
        {"-2147483648", true, INT32_MIN, false, 0},
        {"2147483648", false, 0, true, 2147483648u},
        {"4294967295", false, 0, true, UINT32_MAX},
        {"4294967296", false, 0, false, 0},
        {"99999999999999999999999999", false, 0, false, 0},
        {"", false, 0, false, 0},
        {"   ", false, 0, false, 0},
        {"-", false, 0, false, 0},
        {"12a", false, 0, false, 0},
        {"1 2", false, 0, false, 0},
        {"0x10", false, 0, false, 0},
        {"+-1", false, 0, false, 0},
    };
    for (const Case& c : cases) {
        if (c.int32Ok) {
            EXPECT_EQ(ParseInt32(c.text), c.int32Value) << c.text;
        } else {
            EXPECT_THROW(ParseInt32(c.text), std::runtime_error) << c.text;
        }
        if (c.uint32Ok) {
            EXPECT_EQ(ParseUInt32(c.text), c.uint32Value) << c.text;
        } else {
            EXPECT_THROW(ParseUInt32(c.text), std::runtime_error) << c.text;
        }
    }
}

TEST(HandshakeText, SplitKeepsEmptyLines)
{
    EXPECT_EQ(SplitLines("a\nb"), (std::vector<std::string_view>{"a", "b"}));
    // Three separators give four pieces, so a trailing newline yields a final empty line.
    EXPECT_EQ(SplitLines("a\n\nb\n"), (std::vector<std::string_view>{"a", "", "b", ""}));
    EXPECT_EQ(SplitLines(""), (std::vector<std::string_view>{""}));
}

}  // namespace
