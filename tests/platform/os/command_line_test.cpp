#include "platform/os/command_line.h"

#include <gtest/gtest.h>

namespace {

using Engine::Os::SplitCommandLine;
using Args = std::vector<std::string>;

struct SplitCase {
    const char* text;
    Args expected;
};

TEST(CommandLine, SplitsByTheQuotingRules)
{
    const SplitCase cases[] = {
        {"", {}},
        {"   \t ", {}},
        {"a b\tc", {"a", "b", "c"}},
        {"  lead  trail  ", {"lead", "trail"}},
        {R"("with space" x)", {"with space", "x"}},
        {R"(a"b c"d)", {"ab cd"}},
        {R"("")", {""}},
        {R"(a "" b)", {"a", "", "b"}},
        {R"(C:\dir\file.txt)", {R"(C:\dir\file.txt)"}},
        {R"("C:\Program Files\Tool\")", {R"(C:\Program Files\Tool")"}},  // \" is a literal quote
        {R"(a\\"b c")", {R"(a\b c)"}},                                      // 2 backslashes: one, then a quote
        {R"(a\\\"b)", {R"(a\"b)"}},                                        // 3 backslashes: one and a quote
        {R"(a\\\\"b c")", {R"(a\\b c)"}},
        {R"(\\server\share)", {R"(\\server\share)"}},                      // no quote after: literal
        {R"("say ""hi""")", {R"(say "hi")"}},                               // doubled quote inside quotes
        {"\"unterminated run", {"unterminated run"}},
        {"line\nbreak", {"line\nbreak"}},
        {"$HOME; rm -rf / | `x` > y", {"$HOME;", "rm", "-rf", "/", "|", "`x`", ">", "y"}},
    };
    for (const SplitCase& c : cases) {
        EXPECT_EQ(SplitCommandLine(c.text), c.expected) << "text: " << c.text;
    }
}

}  // namespace
