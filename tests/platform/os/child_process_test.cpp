#include "platform/os/child_process.h"

#include <gtest/gtest.h>

#include <chrono>
#include <system_error>

namespace {

using Engine::Os::ChildProcess;
using Lines = std::vector<std::string>;

TEST(ChildProcess, CollectsNonEmptyLinesOfBothStreamsAndTheExitCode)
{
    ChildProcess child("sh", {"-c", "printf 'a\\nb\\r\\nc\\r\\n\\n\\rd'; printf 'err\\n' >&2; exit 3"});
    EXPECT_EQ(child.Wait(), 3);
    EXPECT_EQ(child.Wait(), 3);
    Lines lines = child.Lines();
    ASSERT_EQ(lines.size(), 5u);
    // The two streams interleave as they arrive; within stdout the order holds.
    Lines out;
    for (const std::string& line : lines) {
        if (line != "err") out.push_back(line);
    }
    EXPECT_EQ(out, (Lines{"a", "b", "c", "d"}));
}

TEST(ChildProcess, PassesArgumentsVerbatimWithoutAShell)
{
    ChildProcess child("printf", {"%s|", "a b", "c\"d", "$HOME", "*", "x;y"});
    EXPECT_EQ(child.Wait(), 0);
    EXPECT_EQ(child.Lines(), (Lines{"a b|c\"d|$HOME|*|x;y|"}));
}

TEST(ChildProcess, AProgramThatCannotStartRaises)
{
    for (const char* file : {"no-such-program-anywhere", "/nonexistent/folder/tool", "/etc"}) {
        EXPECT_THROW(ChildProcess(file, {}), std::system_error) << file;
    }
}

TEST(ChildProcess, ASignalEndingTheChildGivesAnExitCodeAbove128)
{
    ChildProcess child("sh", {"-c", "kill -9 $$"});
    EXPECT_EQ(child.Wait(), 128 + 9);
}

TEST(ChildProcess, DestroyingItUnwaitedEndsTheChildAtOnce)
{
    auto start = std::chrono::steady_clock::now();
    {
        // The grandchild keeps the output pipes open after the child is killed.
        ChildProcess child("sh", {"-c", "sleep 30 & sleep 30"});
    }
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
}

}  // namespace
