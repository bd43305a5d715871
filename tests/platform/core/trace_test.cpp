/*
 * Checks the JSON lines that Trace::Record emits, read back from a TraceCapture in memory and from
 * a file sink on disk. Whole lines are compared, which also fixes the order of the keys.
 */
#include "platform/core/trace.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <unistd.h>

namespace Engine {
namespace {

TEST(Trace, RecordsKindThenFieldsInOrderWithDistinctNullAndEmpty)
{
    TraceCapture capture;
    Trace::Record("quit");
    Trace::Record("label", {{"node", "Info"}, {"text", "加载中"}, {"visible", true}, {"count", 3}});
    Trace::Record("pref", {{"key", "k"}, {"value", std::optional<std::string>{}}, {"empty", ""}, {"f", 0.5f}});
    EXPECT_EQ(capture.Lines(), (std::vector<std::string>{
                                   R"({"kind":"quit"})",
                                   R"({"kind":"label","node":"Info","text":"加载中","visible":true,"count":3})",
                                   R"({"kind":"pref","key":"k","value":null,"empty":"","f":0.5})",
                               }));
}

TEST(Trace, InvalidUtf8IsReplacedNotFatal)
{
    TraceCapture capture;
    // The literal is split after \xFF because a hex escape swallows all hex digits that follow,
    // and b is one.
    Trace::Record("host", {{"text", std::string_view("a\xFF" "b")}});
    ASSERT_EQ(capture.Lines().size(), 1u);
    EXPECT_EQ(capture.Lines()[0], "{\"kind\":\"host\",\"text\":\"a\xEF\xBF\xBD" "b\"}");
}

TEST(Trace, FileSinkWritesOneLinePerRecord)
{
    // The process id keeps test runs at the same time apart, and the remove below clears any
    // leftover file.
    auto path = std::filesystem::temp_directory_path() / ("trace_test_" + std::to_string(::getpid()) + ".jsonl");
    std::filesystem::remove(path);
    int id = Trace::AddFileSink(path.string());
    Trace::Record("a", {{"n", 1}});
    Trace::Record("b");
    Trace::RemoveSink(id);
    Trace::Record("after-removal");
    // Reading after RemoveSink also proves that the sink is detached: the third record must not be
    // in the file.
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_EQ(text.str(), "{\"kind\":\"a\",\"n\":1}\n{\"kind\":\"b\"}\n");
    std::filesystem::remove(path);
    EXPECT_THROW(Trace::AddFileSink("/nonexistent-dir/t.jsonl"), std::runtime_error);
}

}  // namespace
}  // namespace Engine
