/*
 * Checks the GameUtils helpers, from path joining, text dumps and JSON to device facts and calls
 * into the Android host. Helpers that need no player run as plain tests; those that depend on the
 * app, its folders or the host use GameUtilsTest, which has a player running. Host tests first set
 * the answer a Java method shall give, then call the helper and read back the recorded calls. The
 * loaded update info and the SDK support query are shared state, so tests set them before each
 * question that depends on them.
 */
#include "launcher/game_utils.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "launcher/update_info_config.h"
#include "platform/core/log.h"
#include "platform/host/recording_host.h"
#include "tests/launcher/launcher_test_support.h"

namespace {

using NativeScripts::DumpDictionary;
using NativeScripts::DumpList;
using NativeScripts::GameUtils;
using NativeScripts::Json;
using NativeScripts::JsonMember;

class GameUtilsTest : public LauncherTesting::LauncherTest {
protected:
    // Looks up the installed host on each call, so tests that reset and configure the engine again
    // need not hold a reference across the reset.
    Engine::Host::RecordingHost& Host() { return Engine::Host::RecordingHost::Installed(); }
};

TEST(GameUtilsPaths, CombinePath)
{
    // Backslashes become slashes, and one slash on each side of a join is dropped, so "a/" and
    // "/b" give "a/b" but "a//" and "b" keep one extra. An empty part still gets both its
    // separators ("a//b"). Slashes at the outer ends stay, as in "/x/", and no parts give an empty
    // text.
    const std::pair<std::vector<std::string>, std::string> cases[] = {
        {{"a\\b", "c"}, "a/b/c"}, {{"a/", "/b"}, "a/b"},  {{"a/", "b"}, "a/b"},
        {{"a", "/b"}, "a/b"},     {{"x"}, "x"},           {{}, ""},
        {{"a", "", "b"}, "a//b"}, {{"a//", "b"}, "a//b"}, {{"http://h/", "cdn", "Android", "f.json"}, "http://h/cdn/Android/f.json"},
        {{"\\x\\"}, "/x/"},
    };
    for (const auto& [parts, expected] : cases) {
        // CombinePath rewrites the vector it is given, so it gets a copy of the const case data.
        std::vector<std::string> args = parts;
        EXPECT_EQ(GameUtils::CombinePath(args), expected);
    }
}

TEST(GameUtilsPaths, CombinePathChangesTheCallersParts)
{
    // The backslashes are replaced in the caller's own vector, so code that reuses its parts
    // afterwards sees the changed texts.
    std::vector<std::string> args = {"a\\b", "c\\d"};
    GameUtils::CombinePath(args);
    EXPECT_THAT(args, ::testing::ElementsAre("a/b", "c/d"));
}

TEST(GameUtilsFormatting, GetShowUnitByBytes)
{
    // A unit is left only above 1024, so 1024 stays in B and 1048576 is 1024.00KB. MB is the
    // largest unit: 5 * 1024 MB is shown as 5120.00MB. 1152 / 1024 is exactly 1.125 and rounds up
    // to 1.13. With a format, {0} is the number without forced decimals and {1} the unit.
    const std::tuple<float, std::string_view, std::string> cases[] = {
        {0.0f, "", "0.00B"},
        {1024.0f, "", "1024.00B"},
        {1152.0f, "", "1.13KB"},
        {1536.0f, "", "1.50KB"},
        {2739.2f, "", "2.68KB"},
        {1048576.0f, "", "1024.00KB"},
        {13107200.0f, "", "12.50MB"},
        {5.0f * 1024 * 1024 * 1024, "", "5120.00MB"},
        {1536.0f, "{1}:{0}", "KB:1.5"},
    };
    for (const auto& [bytes, format, expected] : cases) {
        EXPECT_EQ(GameUtils::GetShowUnitByBytes(bytes, format), expected) << bytes;
    }
}

TEST(GameUtilsFormatting, DumpLists)
{
    // The closing bracket has a comma only below the top level: depth 0 ends in "]" and depth 1 in
    // "],", indented by four spaces per level.
    EXPECT_EQ(GameUtils::Dump(DumpList{}), "[\n]\n");
    EXPECT_EQ(GameUtils::Dump(DumpList{}, 1), "    [\n    ],\n");
    // A null item becomes an empty text but keeps its line and comma, booleans are written as
    // "True", and strings get no quotes.
    EXPECT_EQ(GameUtils::Dump(DumpList{1, nullptr, true, 0.5, "t", DumpList{2}}),
              "[\n    1,\n    ,\n    True,\n    0.5,\n    t,\n    [\n        2,\n    ],\n]\n");
}

TEST(GameUtilsFormatting, DumpDictionaries)
{
    // Keys are quoted and values are not. A nested list or dictionary opens on the line of its
    // key, so its opening bracket has no indent, while its items and closing bracket are indented
    // as usual.
    const DumpDictionary dictionary = {{"a", 1}, {"b", DumpList{2, 3}}};
    EXPECT_EQ(GameUtils::Dump(dictionary),
              "{\n    \"a\" = 1,\n    \"b\" = [\n        2,\n        3,\n    ],\n}\n");
    const DumpDictionary nested = {{"d", DumpDictionary{{"k", "v"}}}};
    EXPECT_EQ(GameUtils::Dump(nested), "{\n    \"d\" = {\n        \"k\" = v,\n    },\n}\n");
}

TEST(GameUtilsFormatting, DumpLogsOnlyAtTheTopWhenAsked)
{
    Engine::LogCapture log;
    GameUtils::Dump(DumpList{DumpList{1}}, 0, false);
    EXPECT_EQ(log.Count(Engine::LogLevel::Info), 0);
    // The inner list is dumped as part of the outer one. Exactly one message, equal to the whole
    // returned text, shows that the nested level does not log again.
    const std::string text = GameUtils::Dump(DumpList{DumpList{1}}, 0, true);
    EXPECT_THAT(log.Messages(Engine::LogLevel::Info), ::testing::ElementsAre(text));
}

}  // namespace

// Outside any namespace: a free function has an empty declaring type.
[[gnu::noinline]] std::string StackTraceFromHere(int32_t offset, int32_t count)
{
    // Offset 0 has to name this function first, which is why it must keep a frame of its own and
    // not be inlined.
    std::string text = NativeScripts::GameUtils::GetStackTrace(offset, count);
    asm volatile("");  // keeps this frame from becoming a tail call
    return text;
}

namespace {

TEST(GameUtilsDiagnostics, GetStackTrace)
{
    const std::string one = StackTraceFromHere(0, 1);
    // Each frame takes one line ended by a newline, so a count of 1 gives exactly one.
    EXPECT_EQ(std::count(one.begin(), one.end(), '\n'), 1) << one;
    EXPECT_THAT(one, ::testing::StartsWith(":"));  // a free function has no declaring type
    EXPECT_THAT(one, ::testing::HasSubstr("StackTraceFromHere"));
    // An offset beyond the depth of the stack gives an empty text, not an error.
    EXPECT_EQ(StackTraceFromHere(100000, 5), "");
}

TEST_F(GameUtilsTest, DeviceFacts)
{
    EXPECT_EQ(GameUtils::GetDeviceModelKey(), "Android");
    // 1.2.0 is the appVersion that LauncherTest passes to the player by default.
    EXPECT_EQ(GameUtils::GetPlatformLibVersion(), "1.2.0");
    EXPECT_EQ(GameUtils::GetPlatformVersion(), "1.2.0");
    EXPECT_EQ(GameUtils::GetOSVersion(), Engine::Application::OperatingSystem());
    EXPECT_EQ(GameUtils::ProjectPath(), folder_.Root().string());

    // Columns are the state, NetAvailable and IsWifi. Carrier data counts as available but not as
    // wifi.
    const std::tuple<Engine::NetworkReachability, bool, bool> reachability[] = {
        {Engine::NetworkReachability::NotReachable, false, false},
        {Engine::NetworkReachability::ReachableViaCarrierDataNetwork, true, false},
        {Engine::NetworkReachability::ReachableViaLocalAreaNetwork, true, true},
    };
    for (const auto& [state, available, wifi] : reachability) {
        // The state changes while the same player runs, so both helpers must ask for it on every
        // call.
        Engine::Application::InternetReachability(state);
        EXPECT_EQ(GameUtils::NetAvailable(), available);
        EXPECT_EQ(GameUtils::IsWifi(), wifi);
    }
}

TEST_F(GameUtilsTest, FilesAreWrittenAndFound)
{
    const std::string path = (folder_.Root() / "data" / "note.txt").string();
    EXPECT_FALSE(GameUtils::IsFileExist(path));
    GameUtils::WriteAllText(path, "one");
    // The second write replaces the first text instead of appending, and the non-ASCII character
    // must come back unchanged.
    GameUtils::WriteAllText(path, "二");
    EXPECT_TRUE(GameUtils::IsFileExist(path));
    std::ifstream file(path);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(file), {}), "二");
    // The folder "missing" does not exist. WriteAllText does not create parent folders but throws,
    // while "data" was created by ResourcesFolder.
    EXPECT_THROW(GameUtils::WriteAllText((folder_.Root() / "missing" / "x").string(), "x"), std::runtime_error);
}

TEST_F(GameUtilsTest, DiskFreeSizeAsksTheHostStorage)
{
    // 5 * 1048576 + 7 = 5242887 bytes. The helper returns this number exactly, while its log line
    // shows whole megabytes and drops the 7 bytes.
    Host().SetAnswer("android.os.StatFs", "getAvailableBytes",
                     Engine::Host::RecordingHost::Returns(int64_t{5} * 1048576 + 7));
    Engine::LogCapture log;
    EXPECT_EQ(GameUtils::GetDiskFreeSize(), int64_t{5} * 1048576 + 7);
    EXPECT_THAT(log.Messages(Engine::LogLevel::Info), ::testing::ElementsAre("当前磁盘容量：5MB"));
    // The size has to be asked for the external storage directory, not for the root directory.
    ASSERT_EQ(Host().CallsOf("getExternalStorageDirectory").size(), 1u);
    EXPECT_TRUE(Host().CallsOf("getRootDirectory").empty());
}

TEST_F(GameUtilsTest, HostActivityCalls)
{
    Host().SetAnswer(std::string(Engine::Host::kActivityClass), "getOpenUDID",
                     Engine::Host::RecordingHost::Returns(Engine::Host::JavaString("udid-1")));
    EXPECT_EQ(GameUtils::GetOpenUDID(), "udid-1");
    // No answer was set for the country code, so the recording host gives its default.
    EXPECT_EQ(GameUtils::GetCountryCode(), Engine::Host::kDefaultCountryCode);
    EXPECT_TRUE(GameUtils::LaunchLinkDetail(3, "https://x", std::nullopt));
    GameUtils::CopyTextToClipboard(std::nullopt);
    GameUtils::RestartGame();

    const auto link = Host().CallsOf("launchLinkDetail");
    ASSERT_EQ(link.size(), 1u);
    // The JNI signature is part of the contract with the Java side: an int and two strings in, a
    // boolean out. A changed C++ argument type would change it.
    EXPECT_EQ(link[0].call.signature, "(ILjava/lang/String;Ljava/lang/String;)Z");
    // A missing text is passed to Java as null, not as an empty string; the clipboard call below
    // keeps the same rule.
    EXPECT_EQ(Engine::Host::JavaValuesToJson(link[0].call.arguments), R"([3,"https://x",null])");
    const auto clipboard = Host().CallsOf("CopyTextToClipboard");
    ASSERT_EQ(clipboard.size(), 1u);
    EXPECT_EQ(Engine::Host::JavaValuesToJson(clipboard[0].call.arguments), "[null]");
    EXPECT_EQ(Host().CallsOf("reStart").size(), 1u);
}

TEST_F(GameUtilsTest, HostErrorsReachTheCaller)
{
    // The Java exception must come through GetCountryCode as a JavaException and not be turned
    // into a default value.
    Host().SetAnswer(std::string(Engine::Host::kActivityClass), "getCountryCode",
                     Engine::Host::RecordingHost::Throws("java.lang.NoSuchMethodError", "getCountryCode"));
    EXPECT_THROW(GameUtils::GetCountryCode(), Engine::Host::JavaException);
}

TEST_F(GameUtilsTest, LaunchAppDetailOpensTheStoreLinkThenQuits)
{
    // Only a non-empty android_url is opened as a link. An empty or absent one falls back to
    // launchAppDetail.
    const std::pair<std::string, bool> cases[] = {
        {R"({"sdk":{"android_url":"market://details?id=x"}})", true},
        {R"({"sdk":{"android_url":""}})", false},
        {R"({"sdk":{}})", false},
    };
    for (const auto& [info, link] : cases) {
        SCOPED_TRACE(info);
        // Clears what the case before left behind, above all its quit request, which would make
        // the last check pass by itself. The player options then have to be set again before the
        // update info is loaded.
        Engine::ResetEngineForTests();
        Engine::Application::Configure(LauncherTesting::OptionsWithFolders(folder_.Root(), "1.2.0"));
        UpdateInfoConfig::LoadUpdateInfoConfig(info);
        GameUtils::LaunchAppDetail();
        const auto links = Host().CallsOf("launchLinkDetail");
        EXPECT_EQ(links.size(), link ? 1u : 0u);
        EXPECT_EQ(Host().CallsOf("launchAppDetail").size(), link ? 0u : 1u);
        if (link) {
            EXPECT_EQ(Engine::Host::JavaValuesToJson(links[0].call.arguments), R"([0,"market://details?id=x",null])");
        }
        // The app quits after either way of opening the store.
        EXPECT_TRUE(Engine::Application::IsQuitRequested());
    }
}

TEST_F(GameUtilsTest, FeatureSwitchesReadTheSdkObjectLive)
{
    // With no update info loaded, the switches read as off and the texts as absent.
    EXPECT_FALSE(GameUtils::CheckFtueEventState());
    EXPECT_EQ(GameUtils::CheckAgeTip(), std::nullopt);
    UpdateInfoConfig::LoadUpdateInfoConfig(
        R"({"sdk":{"ftueEvent":true,"ageTip":"A","warningTip":"W","gradingTip":"G","customServiceUrl":"U"}})");
    EXPECT_TRUE(GameUtils::CheckFtueEventState());
    EXPECT_EQ(GameUtils::CheckAgeTip(), "A");
    EXPECT_EQ(GameUtils::CheckWarningTip(), "W");
    EXPECT_EQ(GameUtils::CheckGradingTip(), "G");
    EXPECT_EQ(GameUtils::CheckCustomServiceUrl(), "U");
    // Loading again replaces the sdk object, so a value kept from the first load would fail the
    // next check.
    UpdateInfoConfig::LoadUpdateInfoConfig(R"({"sdk":{}})");
    EXPECT_FALSE(GameUtils::CheckFtueEventState());
    EXPECT_EQ(GameUtils::SdkName(), "debug");
}

TEST_F(GameUtilsTest, CustomServerButtonNeedsTheSwitchAndSdkSupport)
{
    struct Case {
        const char* info;
        // The inner optional is the query's own answer, so an installed query that answers nothing
        // differs from no query at all. Only an answer of true shows the button.
        std::optional<std::optional<bool>> support;  // none: no query installed
        bool expected;
    };
    const Case cases[] = {
        {R"({"sdk":{"btnCustomServer":true}})", std::nullopt, false},
        {R"({"sdk":{"btnCustomServer":true}})", std::optional<bool>(), false},
        {R"({"sdk":{"btnCustomServer":true}})", false, false},
        {R"({"sdk":{"btnCustomServer":true}})", true, true},
        {R"({"sdk":{"btnCustomServer":false}})", true, false},
        {R"({"sdk":{}})", true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.info);
        UpdateInfoConfig::LoadUpdateInfoConfig(c.info);
        std::vector<std::string> asked;
        // Tests the outer optional only; an empty inner one still installs a query.
        if (c.support) {
            // The answer is captured by value, but asked by reference, so the query must be
            // replaced before this iteration's vector is used again after its end.
            GameUtils::SetSdkFuncSupportQuery([&asked, answer = *c.support](const std::string& name) {
                asked.push_back(name);
                return answer;
            });
        } else {
            GameUtils::SetSdkFuncSupportQuery(nullptr);
        }
        EXPECT_EQ(GameUtils::CheckCustomServerBtnState(), c.expected);
        // Passes also when nothing was asked, so a helper may skip the query when the switch is
        // off.
        for (const std::string& name : asked) EXPECT_EQ(name, "customServer");
    }
    // The last case leaves a query that refers to a destroyed vector; it must not outlive this
    // test.
    GameUtils::SetSdkFuncSupportQuery(nullptr);
}

// A type with the member kinds the contract tells apart.
struct Account {
    std::optional<std::string> name;             // public field
    std::optional<std::string> secret;           // non-public field
    std::optional<std::string> Level_;           // storage of the read-only property Level
    std::optional<std::string> Computed() const  // read-only, no storage
    {
        return name ? std::optional<std::string>("computed:" + *name) : std::nullopt;
    }
};

}  // namespace

// A specialization has to be declared in a namespace that encloses the template, so the unnamed
// namespace is closed around it. It must also come before the first use of the contract for
// Account.
template <>
struct NativeScripts::JsonContract<Account> {
    static std::vector<JsonMember<Account>> Members()
    {
        using Text = std::optional<std::string>;
        // The order here is the order of the written JSON. The false argument marks a member as
        // non-public, which is read and written only on request. Read-only properties have a
        // getter and no setter.
        return {JsonReadOnlyProperty<Account, Text>("Level", [](const Account& a) { return a.Level_; }),
                JsonReadOnlyProperty<Account, Text>("Computed", [](const Account& a) { return a.Computed(); }),
                JsonField("name", &Account::name), JsonField("secret", &Account::secret, false),
                JsonField("Level_", &Account::Level_, false)};
    }
};

namespace {

TEST(GameUtilsJson, ReadOnlyPropertyIsFilledThroughItsStorage)
{
    // "$type" names another type and is ignored. "Level" has no setter, so its value lands in
    // Level_. "Computed" has no storage: the "x" is dropped, and writing gives "computed:n" from
    // the name.
    const std::string text = R"({"$type":"Other, Evil","Level":"3","Computed":"x","name":"n","secret":"s"})";
    const Account publicOnly = GameUtils::DeserializeObject<Account>(text);
    EXPECT_EQ(publicOnly.Level_, "3");
    EXPECT_EQ(publicOnly.name, "n");
    EXPECT_EQ(publicOnly.secret, std::nullopt);
    EXPECT_EQ(GameUtils::SerializeObject(publicOnly), R"({"Level":"3","Computed":"computed:n","name":"n"})");

    const Account all = GameUtils::DeserializeObject<Account>(text, true);
    EXPECT_EQ(all.secret, "s");
    // With non-public members included, the value 3 is written twice: through the property and
    // through its storage.
    EXPECT_EQ(GameUtils::SerializeObject(all, true),
              R"({"Level":"3","Computed":"computed:n","name":"n","secret":"s","Level_":"3"})");
}

TEST(GameUtilsJson, ReadErrorsReachTheCaller)
{
    // The three texts fail in different ways: cut off, a list where a text is expected, and a
    // number where an object is expected.
    EXPECT_THROW(GameUtils::DeserializeObject<Account>("{"), NativeScripts::JsonReadError);
    EXPECT_THROW(GameUtils::DeserializeObject<Account>(R"({"name":[1]})"), NativeScripts::JsonReadError);
    EXPECT_THROW(GameUtils::DeserializeObject<Account>("3"), NativeScripts::JsonReadError);
}

// Texts nested deeper than the reader's limit are read errors, not a stack
// overflow when the tree is copied or written.
TEST(GameUtilsJson, NestingBeyondTheLimitIsAReadError)
{
    // For example, 2 levels give "[[]]".
    const auto nested = [](int levels) { return std::string(levels, '[') + std::string(levels, ']'); };
    // The limit itself still reads; one level more is the first to fail.
    const std::pair<int, bool> cases[] = {{1, true}, {NativeScripts::kMaxJsonDepth, true},
                                          {NativeScripts::kMaxJsonDepth + 1, false}, {200000, false}};
    for (const auto& [levels, reads] : cases) {
        SCOPED_TRACE(levels);
        if (reads) {
            EXPECT_EQ(GameUtils::SerializeObject(GameUtils::DeserializeObject<Json>(nested(levels))), nested(levels));
        } else {
            EXPECT_THROW(GameUtils::DeserializeObject<Json>(nested(levels)), NativeScripts::JsonReadError);
        }
    }
}

TEST(GameUtilsJson, DictionariesKeepTheirOrder)
{
    using Map = Engine::InsertionOrderedMap<std::string, std::optional<std::string>>;
    // The number 2 is read into a text value and written back as "2". A null entry is kept, while
    // "$id" is taken as metadata and dropped.
    const Map map = GameUtils::DeserializeObject<Map>(R"({"z":"1","a":2,"m":null,"$id":"9"})");
    EXPECT_EQ(GameUtils::SerializeObject(map), R"({"z":"1","a":"2","m":null})");
}

}  // namespace
