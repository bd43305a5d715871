/*
 * Runs the launcher's text lookup against small JSON tables stored as the patch_lang_json
 * resource. The tables are keyed by source text, and TEXT, FormatText and PatchLangDic share the
 * one that is loaded. A table that loads is kept for later lookups, while a missing or unreadable
 * one is tried again on the next call. PatchLangDic throws on unreadable data, whereas TEXT logs
 * the error and returns its key.
 */
#include "launcher/patch_lang_tool.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "platform/core/log.h"
#include "tests/launcher/launcher_test_support.h"

namespace {

class PatchLangToolTest : public LauncherTesting::LauncherTest {};

struct LookupCase {
    const char* key;
    const char* expected;
};

TEST_F(PatchLangToolTest, LooksUpTheSimplifiedChineseEntry)
{
    // The byte order mark sits in an ordinary literal because a raw string would not turn the
    // escapes into bytes. Each entry after the first misses in its own way: no ChineseSimplified
    // member, an empty text, a null entry, a null text, and a "$type" key that is skipped although
    // its entry is well formed.
    folder_.WriteText("patch_lang_json", "\xEF\xBB\xBF" R"({
        "重试": {"ChineseSimplified": "Retry", "English": "Again"},
        "退出游戏": {"English": "Quit"},
        "连接错误": {"ChineseSimplified": ""},
        "提示": null,
        "发现新内容": {"ChineseSimplified": null},
        "$type": {"ChineseSimplified": "ignored"}
    })");
    // A miss returns the key, not an empty text. The entry that has only "Quit" under English also
    // comes back as its key, so no other language is used instead.
    const LookupCase cases[] = {
        {"重试", "Retry"},           {"退出游戏", "退出游戏"}, {"连接错误", "连接错误"},
        {"提示", "提示"},            {"发现新内容", "发现新内容"}, {"not in the table", "not in the table"},
        {"$type", "$type"},
    };
    for (const LookupCase& c : cases) {
        SCOPED_TRACE(c.key);
        EXPECT_EQ(PatchLangTool::TEXT(c.key), c.expected);
    }
}

TEST_F(PatchLangToolTest, LoadsOnceAndLogsTheDeviceLanguage)
{
    Engine::Application::Configure([&] {
        auto options = LauncherTesting::OptionsWithFolders(folder_.Root(), "1.2.0");
        // English is only logged: the lookups below still return the ChineseSimplified text.
        options.language = Engine::SystemLanguage::English;
        return options;
    }());
    folder_.WriteText("patch_lang_json", R"({"重试": {"ChineseSimplified": "Retry"}})");
    Engine::LogCapture log;
    EXPECT_EQ(PatchLangTool::TEXT("重试"), "Retry");
    EXPECT_EQ(PatchLangTool::TEXT("重试"), "Retry");
    // Two lookups but one line, so the second was served from the table already loaded.
    EXPECT_THAT(log.Messages(Engine::LogLevel::Info), ::testing::ElementsAre("  SetLang  English"));
}

TEST_F(PatchLangToolTest, MissingTableRetriesOnEveryCall)
{
    Engine::LogCapture log;
    EXPECT_EQ(PatchLangTool::PatchLangDic(), nullptr);
    EXPECT_EQ(PatchLangTool::TEXT("重试"), "重试");
    // One line from PatchLangDic and one from TEXT: a missing table is not remembered, which is
    // why the file written next is found without any reset.
    EXPECT_EQ(log.Count(Engine::LogLevel::Info, "  SetLang  ChineseSimplified"), 2);

    folder_.WriteText("patch_lang_json", R"({"重试": {"ChineseSimplified": "Retry"}})");
    EXPECT_EQ(PatchLangTool::TEXT("重试"), "Retry");
}

TEST_F(PatchLangToolTest, UnreadableTableRaisesFromTheTableButNotFromText)
{
    // In order: broken syntax, an entry that is not an object, a text that is an array, and a root
    // that is not an object.
    const std::string bad[] = {"{not json", R"({"重试": "Retry"})", R"({"重试": {"ChineseSimplified": ["x"]}})",
                               R"(["重试"])"};
    for (const std::string& text : bad) {
        SCOPED_TRACE(text);
        folder_.WriteText("patch_lang_json", text);
        EXPECT_THROW(PatchLangTool::PatchLangDic(), NativeScripts::JsonReadError);
        // Capturing starts after the throwing call, so the single error counted below belongs to
        // TEXT.
        Engine::LogCapture log;
        EXPECT_EQ(PatchLangTool::TEXT("重试"), "重试");
        EXPECT_EQ(log.Count(Engine::LogLevel::Error, "patch_lang_json"), 1);
    }
    // The lock was released: a good table loads afterwards.
    folder_.WriteText("patch_lang_json", R"({"重试": {"ChineseSimplified": "Retry"}})");
    EXPECT_EQ(PatchLangTool::TEXT("重试"), "Retry");
}

TEST_F(PatchLangToolTest, ConcurrentLookupsShareTheLoadedTable)
{
    folder_.WriteText("patch_lang_json", R"({"重试": {"ChineseSimplified": "Retry"}})");
    // Loaded before the threads start, so that they can compare pointers and prove they share this
    // very object, not just an equal one.
    const auto table = PatchLangTool::PatchLangDic();
    ASSERT_NE(table, nullptr);
    std::vector<std::thread> readers;
    std::atomic<int> matches = 0;
    for (int i = 0; i < 4; ++i) {
        readers.emplace_back([&] {
            for (int j = 0; j < 100; ++j) {
                if (PatchLangTool::TEXT("重试") == "Retry" && PatchLangTool::PatchLangDic() == table) ++matches;
            }
        });
    }
    for (auto& reader : readers) reader.join();
    EXPECT_EQ(matches.load(), 400);
}

TEST_F(PatchLangToolTest, FormatTextFallsBackToTheSourcePattern)
{
    const std::string prompt = "前方发现{0}新内容，马上更新吗？\n您当前不在WiFi网络环境。";
    // The second translation asks for argument {1} when only {0} is supplied, so formatting it
    // fails and the source pattern is formatted instead, with one warning. The \n inside the raw
    // string is a JSON escape; once parsed it equals the real newline in prompt.
    folder_.WriteText("patch_lang_json",
                      R"({"good {0}": {"ChineseSimplified": "fine {0}"}, "前方发现{0}新内容，马上更新吗？\n您当前不在WiFi网络环境。": {"ChineseSimplified": "bad {1}"}})");
    EXPECT_EQ(PatchLangTool::FormatText("good {0}", "12.50MB"), "fine 12.50MB");
    Engine::LogCapture log;
    EXPECT_EQ(PatchLangTool::FormatText(prompt, "12.50MB"), "前方发现12.50MB新内容，马上更新吗？\n您当前不在WiFi网络环境。");
    EXPECT_EQ(log.Count(Engine::LogLevel::Warning), 1);
}

}  // namespace
