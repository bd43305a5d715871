/*
 * Feeds JSON texts to RemoteConfig through the remote_config resource and checks the fields, the
 * log lines and the URLs that result. LoadRemoteConfig fills a shared instance, and the static
 * getters answer from it, so a load has to come before any URL can be built. A text that cannot be
 * read throws and leaves the earlier instance in place, while a missing resource is only logged.
 * URLs are joined from version_base, or else from resource_ip and resource_path, and the file URLs
 * end in a time stamp as their query.
 */
#include "launcher/remote_config.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/core/log.h"
#include "platform/core/windows_file_time.h"
#include "tests/launcher/launcher_test_support.h"

namespace {

using ::testing::MatchesRegex;
using ::testing::Optional;

// The UTF-8 byte order mark, kept apart from the JSON because the raw literals would leave these
// escapes undecoded.
constexpr const char* kBom = "\xEF\xBB\xBF";

class RemoteConfigTest : public LauncherTesting::LauncherTest {
protected:
    // Rewrites the resource and loads again, so one test can run many configurations in turn. A
    // read error passes through to the caller.
    void Load(const std::string& text)
    {
        folder_.WriteText("remote_config", text);
        RemoteConfig::LoadRemoteConfig();
    }
};

// An expected nullopt means the field is absent, which the checks keep apart from a field holding
// an empty text.
struct ReadCase {
    const char* name;
    std::string text;
    std::optional<std::string> resourceIp;
    std::optional<std::string> resourcePath;
    std::optional<std::string> sdk;
};

TEST_F(RemoteConfigTest, ReadsAndNormalisesKeys)
{
    // resource_ip gains a trailing slash if it has none, and resource_path loses a single leading
    // slash, so "//cdn" becomes "/cdn". Scalars turn into text before that step: the number 12
    // ends as "12/". Empty texts stay empty, since adding a slash would make a missing address
    // look like a set one. A key in another case counts only when the exact key is not there.
    const ReadCase cases[] = {
        {"plain", R"({"resource_ip":"http://h:1","resource_path":"/cdn","platform":"Android","sdk":"debug"})",
         "http://h:1/", "cdn", "debug"},
        {"bom", std::string(kBom) + R"({"resource_ip":"http://h/","resource_path":"cdn"})", "http://h/", "cdn",
         std::nullopt},
        {"type names ignored", R"({"$type":"Evil, Evil","$id":"1","resource_ip":"http://h"})", "http://h/",
         std::nullopt, std::nullopt},
        {"numbers and bools as text", R"({"resource_ip":12,"resource_path":true,"sdk":1.5})", "12/", "true", "1.5"},
        {"case-insensitive fallback", R"({"Resource_IP":"http://h","SDK":"x"})", "http://h/", std::nullopt, "x"},
        {"exact key wins", R"({"SDK":"upper","sdk":"lower"})", std::nullopt, std::nullopt, "lower"},
        {"missing keys stay absent", R"({})", std::nullopt, std::nullopt, std::nullopt},
        {"empty values are not normalised", R"({"resource_ip":"","resource_path":""})", "", "", std::nullopt},
        {"null is absent", R"({"resource_ip":null})", std::nullopt, std::nullopt, std::nullopt},
        {"only one leading slash goes", R"({"resource_path":"//cdn"})", std::nullopt, "/cdn", std::nullopt},
    };
    for (const ReadCase& c : cases) {
        SCOPED_TRACE(c.name);
        Load(c.text);
        const auto config = RemoteConfig::GetInstance();
        // An ASSERT, because the lines below dereference the pointer.
        ASSERT_NE(config, nullptr);
        EXPECT_EQ(config->resource_ip, c.resourceIp);
        EXPECT_EQ(config->resource_path, c.resourcePath);
        EXPECT_EQ(config->sdk, c.sdk);
    }
}

TEST_F(RemoteConfigTest, ReadErrorsLeaveThePreviousConfiguration)
{
    Load(R"({"resource_ip":"http://good"})");
    // An object or an array where a scalar belongs, text that is not JSON, roots that are not
    // objects, and an empty text all count as read errors.
    const std::string bad[] = {R"({"resource_ip":{"a":1}})", R"({"sdk":[1]})", "not json", R"(["resource_ip"])",
                               "null", ""};
    for (const std::string& text : bad) {
        SCOPED_TRACE(text);
        folder_.WriteText("remote_config", text);
        EXPECT_THROW(RemoteConfig::LoadRemoteConfig(), NativeScripts::JsonReadError);
        ASSERT_NE(RemoteConfig::GetInstance(), nullptr);
        // The address from the first load, with its added slash, survives every failed load.
        EXPECT_EQ(RemoteConfig::GetWebUrl(), "http://good/");
    }
}

TEST_F(RemoteConfigTest, LogsTheLoad)
{
    Engine::LogCapture log;
    const std::string text = R"({"sdk":"k40"})";
    Load(text);
    // The second line repeats the loaded text verbatim. ElementsAre also fixes the order and rules
    // out further information lines.
    EXPECT_THAT(log.Messages(Engine::LogLevel::Info),
                ::testing::ElementsAre("开始加RemoteConfig", "RemoteConfig加载成功:" + text));
    EXPECT_EQ(RemoteConfig::GetSdkName(), "k40");
}

TEST_F(RemoteConfigTest, MissingResourceLeavesNoConfiguration)
{
    Engine::LogCapture log;
    // Called directly, because Load would create the resource whose absence is tested. Absence
    // does not throw: the SDK name falls back to "debug" and every URL is nullopt.
    RemoteConfig::LoadRemoteConfig();
    EXPECT_THAT(log.Messages(Engine::LogLevel::Info), ::testing::ElementsAre("开始加RemoteConfig", "加载不到RemoteConfig"));
    EXPECT_EQ(RemoteConfig::GetInstance(), nullptr);
    EXPECT_EQ(RemoteConfig::GetSdkName(), "debug");
    EXPECT_EQ(RemoteConfig::GetWebUrl(), std::nullopt);
    EXPECT_EQ(RemoteConfig::GetServerStateUrl(), std::nullopt);
    EXPECT_EQ(RemoteConfig::GetAnnouncementUrl(), std::nullopt);
    EXPECT_EQ(RemoteConfig::GetUpdateInfoUrl(), std::nullopt);
    EXPECT_EQ(RemoteConfig::GetVersionBaseUrl(), std::nullopt);
}

TEST_F(RemoteConfigTest, SdkNameDefaultsToDebugWhenEmpty)
{
    Load(R"({"sdk":""})");
    // An empty name is treated like an absent one, so callers do not receive an empty SDK name.
    EXPECT_EQ(RemoteConfig::GetSdkName(), "debug");
}

// A nullopt expectation means the getter gives up on that URL instead of returning a partial one.
struct UrlCase {
    const char* name;
    std::string config;
    std::optional<std::string> serverState;  // without the query
    std::optional<std::string> announcement;
    std::optional<std::string> updateInfo;
    std::optional<std::string> versionBase;  // has no query
};

TEST_F(RemoteConfigTest, BuildsFileUrls)
{
    const UrlCase cases[] = {
        {"fixture", R"({"resource_ip":"http://127.0.0.1:9/","resource_path":"/cdn","platform":"Android"})",
         "http://127.0.0.1:9/cdn/serverstate.json", "http://127.0.0.1:9/cdn/announcement.json",
         "http://127.0.0.1:9/cdn/Android/updateinfo.json", "http://127.0.0.1:9/cdn/Android"},
        {"root without slash", R"({"resource_ip":"http://h","resource_path":"cdn","platform":"Android"})",
         "http://h/cdn/serverstate.json", "http://h/cdn/announcement.json", "http://h/cdn/Android/updateinfo.json",
         "http://h/cdn/Android"},
        {"path with trailing slash keeps the pattern",
         R"({"resource_ip":"http://h","resource_path":"cdn/","platform":"Android"})", "http://h/cdn//serverstate.json",
         "http://h/cdn//announcement.json", "http://h/cdn/Android/updateinfo.json", "http://h/cdn/Android"},
        {"version base wins",
         R"({"resource_ip":"http://unused","resource_path":"x","version_base":"http://v/base/","platform":"Android"})",
         "http://v/base/serverstate.json", "http://v/base/announcement.json", "http://v/base/Android/updateinfo.json",
         "http://v/base/Android"},
        {"empty version base is absent",
         R"({"resource_ip":"http://h","resource_path":"p","version_base":"","platform":"A"})",
         "http://h/p/serverstate.json", "http://h/p/announcement.json", "http://h/p/A/updateinfo.json", "http://h/p/A"},
        {"no platform", R"({"resource_ip":"http://h","resource_path":"p"})", "http://h/p/serverstate.json",
         "http://h/p/announcement.json", std::nullopt, std::nullopt},
        {"no resource_ip", R"({"resource_path":"p","platform":"A"})", std::nullopt, std::nullopt, std::nullopt,
         std::nullopt},
        {"empty resource_ip", R"({"resource_ip":"","resource_path":"p","platform":"A"})", std::nullopt, std::nullopt,
         std::nullopt, std::nullopt},
        {"no resource_path", R"({"resource_ip":"http://h","platform":"A"})", std::nullopt, std::nullopt, std::nullopt,
         std::nullopt},
        {"version base without platform", R"({"version_base":"http://v"})", "http://v/serverstate.json",
         "http://v/announcement.json", std::nullopt, std::nullopt},
    };
    // Checks the query and cuts it off, since its value changes with the clock. The uses of EXPECT
    // are deliberate in effect: ASSERT would not compile in a lambda that returns a value.
    const auto withQuery = [](const std::optional<std::string>& url) -> std::optional<std::string> {
        if (!url) return std::nullopt;
        const auto query = url->rfind('?');
        EXPECT_NE(query, std::string::npos) << *url;
        // The pattern has to match the whole tail, so exactly 18 digits are accepted, the present
        // length of a Windows file time counted in 100 ns steps.
        EXPECT_THAT(url->substr(query), MatchesRegex("\\?[0-9]{18}")) << *url;
        return url->substr(0, query);
    };
    for (const UrlCase& c : cases) {
        SCOPED_TRACE(c.name);
        Load(c.config);
        EXPECT_EQ(withQuery(RemoteConfig::GetServerStateUrl()), c.serverState);
        EXPECT_EQ(withQuery(RemoteConfig::GetAnnouncementUrl()), c.announcement);
        EXPECT_EQ(withQuery(RemoteConfig::GetUpdateInfoUrl()), c.updateInfo);
        EXPECT_EQ(RemoteConfig::GetVersionBaseUrl(), c.versionBase);
    }
}

TEST_F(RemoteConfigTest, MissingKeyIsLoggedByName)
{
    Load(R"({"resource_ip":"http://h","resource_path":"p"})");
    // Started after the load, so only the getter's own messages count. Platform is the one part
    // missing here, and the error has to name it.
    Engine::LogCapture log;
    EXPECT_EQ(RemoteConfig::GetUpdateInfoUrl(), std::nullopt);
    EXPECT_EQ(log.Count(Engine::LogLevel::Error, "platform"), 1);
}

TEST_F(RemoteConfigTest, QueryIsTheFileTimeNow)
{
    Load(R"({"resource_ip":"http://h","resource_path":"p"})");
    // Reading the clock before and after the call brackets the stamp, so the test needs no
    // tolerance. The value needs 64 bits.
    const int64_t before = Engine::WindowsFileTimeNow();
    const std::string url = *RemoteConfig::GetServerStateUrl();
    const int64_t after = Engine::WindowsFileTimeNow();
    const int64_t stamp = std::stoll(url.substr(url.rfind('?') + 1));
    EXPECT_LE(before, stamp);
    EXPECT_LE(stamp, after);
}

}  // namespace
