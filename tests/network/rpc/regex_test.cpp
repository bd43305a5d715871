/*
 * Pins down how Regex searches, substitutes, caches and fails. Search returns an optional match
 * with its offset and group texts, while ReplaceAll builds a new string from a replacement
 * template. Bad syntax, unknown groups and exhausted matching effort surface as
 * Engine::ArgumentException.
 */
#include "network/rpc/regex.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/core/exceptions.h"

namespace Orvane::Network::Runtime::Rpc {
namespace {

TEST(RegexTest, SearchFindsTheLeftmostMatchAnywhere) {
    const Regex regex(R"(id:(\d+),(x)?name:(\w+))");
    const std::string line = "prefix id:12,name:abc_1 rest";
    const auto match = regex.Search(line);
    ASSERT_TRUE(match.has_value());
    // "prefix " is seven bytes long, so the match starts at offset 7.
    EXPECT_EQ(match->Position(), 7u);
    EXPECT_EQ(match->Group(0), "id:12,name:abc_1");
    EXPECT_EQ(match->Group(1), "12");
    EXPECT_EQ(match->Group(2), "");  // did not take part
    EXPECT_EQ(match->Group(3), "abc_1");
    // The pattern has three groups; a number past them reads as empty instead of throwing.
    EXPECT_EQ(match->Group(9), "");
    EXPECT_FALSE(regex.Search("id:x,name:y").has_value());
    EXPECT_FALSE(regex.Search("").has_value());
}

TEST(RegexTest, ClassesAreAsciiAndAnyByteIsSafe) {
    const Regex word(R"(^(\w+)$)");
    EXPECT_TRUE(word.Search("abc_09").has_value());
    EXPECT_FALSE(word.Search("caf\xC3\xA9").has_value());
    // The explicit length keeps the embedded zero byte and the b after it in the subject.
    EXPECT_FALSE(word.Search(std::string("a\xFF\xFE\0b", 5)).has_value());
}

TEST(RegexTest, ReplaceAllUsesExtendedReplacementSyntax) {
    struct Case {
        const char* pattern;
        const char* subject;
        const char* replacement;
        const char* expected;
    };
    // An unset group inserts nothing, and "$$" yields one dollar, so "$$$$" yields two. The empty
    // pattern matches before a, before b and at the end.
    const Case cases[] = {
        {"a", "banana", "o", "bonono"},
        {"^m_(\\w)", "m_level", "\\u$1", "Level"},
        {"(?<head>\\w)(\\w*)", "ab cd", "${2}${head}", "ba dc"},
        {"(x)?y", "y", "[$1]", "[]"},
        {"\\$", "a$b", "$$$$", "a$$b"},
        {"", "ab", "-", "-a-b-"},
        {"q", "abc", "z", "abc"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Regex(c.pattern).ReplaceAll(c.subject, c.replacement), c.expected) << c.pattern;
    }
}

TEST(RegexTest, ReplaceAllGrowsPastItsFirstGuess) {
    std::string expected;
    // Each of the 1000 input bytes becomes three, so the result needs 3000.
    for (int i = 0; i < 1000; ++i) expected += "bcd";
    EXPECT_EQ(Regex("a").ReplaceAll(std::string(1000, 'a'), "bcd"), expected);
}

TEST(RegexTest, BadPatternsAndReplacementsRaise) {
    EXPECT_THROW(Regex("(unclosed"), Engine::ArgumentException);
    // The pattern itself compiles; the missing group 9 is detected during replacement.
    EXPECT_THROW(Regex("a").ReplaceAll("a", "$9"), Engine::ArgumentException);
    EXPECT_THROW(Regex("a").ReplaceAll("a", "${unclosed"), Engine::ArgumentException);
}

TEST(RegexTest, RunawayMatchingHitsTheLimitInsteadOfHanging) {
    // The final "!" defeats "$", and the nested quantifiers can split 64 letters in exponentially
    // many ways.
    const std::string subject = std::string(64, 'a') + "!";
    EXPECT_THROW(Regex("(a+)+$").Search(subject), Engine::ArgumentException);
}

TEST(RegexTest, CachedSharesOneCompiledPatternPerText) {
    const auto first = Regex::Cached("k(\\d)");
    const auto second = Regex::Cached("k(\\d)");
    EXPECT_EQ(first.get(), second.get());
    EXPECT_EQ(first->ReplaceAll("k1", "$1"), "1");
    EXPECT_THROW(Regex::Cached("("), Engine::ArgumentException);
}

}  // namespace
}  // namespace Orvane::Network::Runtime::Rpc
