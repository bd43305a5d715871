/*
 * Checks what AnalyticsManager hands to the analytics SDK by reading back the calls the SDK
 * recorded. Funnel events go out only while ftueEvent is on in the update info, and once-only
 * events also depend on a flag kept in the preferences file. The fixture therefore opens the
 * preferences around each test, and each funnel test loads its update info before logging. Init
 * and the general game calls are compared by method, argument and properties, and a last test
 * without the fixture covers the crash reporter's options.
 */
#include "launcher/analytics_manager.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>
#include <functional>

#include "launcher/crash_reporter_option_configuration.h"
#include "launcher/game_const.h"
#include "launcher/update_info_config.h"
#include "platform/analytics/analytics_sdk.h"
#include "platform/crash/crash_reporter.h"
#include "platform/prefs/preferences.h"
#include "tests/launcher/launcher_test_support.h"

namespace {

using Engine::Analytics::AnalyticsSdk;
using Engine::Analytics::PropertiesToJson;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

constexpr std::string_view kFirstType = GameConst::FTUE_LOG_EVENT_FIRST_TYPE;
constexpr std::string_view kType = GameConst::FTUE_LOG_EVENT_TYPE;
constexpr std::string_view kFirstId = JLogEventId::INIT_GAME_FIRST;
constexpr std::string_view kId = JLogEventId::INIT_GAME;

// "Track <event> <properties>" for each track call: what the SDK received.
std::vector<std::string> Tracks()
{
    std::vector<std::string> tracks;
    for (const Engine::Analytics::RecordedCall& call : AnalyticsSdk::Calls()) {
        // Other SDK calls are left out, so the funnel tests compare events alone.
        if (call.method == "Track") tracks.push_back(call.argument + " " + PropertiesToJson(call.properties));
    }
    return tracks;
}

// Spells out the expected properties as text, so a change in their order fails the comparison just
// as a wrong value does.
std::string FunnelTrack(std::string_view type, std::string_view id)
{
    return std::string(type) + R"( {"eventId":")" + std::string(id) +
           R"(","platform":"Android","platformLib":"1.2.0","platformOS":"Android OS 13 / API-33","platformVersion":"1.2.0"})";
}

class AnalyticsManagerTest : public LauncherTesting::LauncherTest {
protected:
    // folder_ belongs to the base class, so it exists before this constructor runs and is still
    // there when the destructor closes the store.
    AnalyticsManagerTest() { Engine::Preferences::Open(PreferencesPath()); }
    ~AnalyticsManagerTest() override { Engine::Preferences::Close(); }

    std::string PreferencesPath() const
    {
        // Open and SavedFlag both go through this path; if they differed, SavedFlag would read
        // another file and report 0.
        return (folder_.Root() / "data" / std::string(Engine::Preferences::FileName)).string();
    }

    // The flag as a fresh store over the same file reads it: only saved values.
    int32_t SavedFlag(const std::string& key) const { return Engine::PreferenceStore(PreferencesPath()).GetInt(key); }

    AnalyticsManager& Analytics() { return AnalyticsManager::Instance(); }
};

TEST_F(AnalyticsManagerTest, FunnelEventsCarryTheDevicePropertiesInOrderAndOnceEventsAreSentOncePerInstall)
{
    UpdateInfoConfig::LoadUpdateInfoConfig(R"({"sdk":{"ftueEvent":true}})");
    // The flag's key is the event type and the id joined without a separator.
    const std::string key = std::string(kFirstType) + std::string(kFirstId);

    Analytics().LogEventOnce(kFirstType, kFirstId);
    Analytics().LogEvent(kType, kId);
    EXPECT_THAT(Tracks(), ElementsAre(FunnelTrack(kFirstType, kFirstId), FunnelTrack(kType, kId)));
    EXPECT_EQ(SavedFlag(key), 1);  // saved at once, not at shutdown

    Analytics().LogEventOnce(kFirstType, kFirstId);
    Analytics().LogEvent(kType, kId);
    // The second round adds only the plain event, which makes three tracks instead of four: the
    // stored flag held the once-event back.
    EXPECT_THAT(Tracks(), ElementsAre(FunnelTrack(kFirstType, kFirstId), FunnelTrack(kType, kId),
                                      FunnelTrack(kType, kId)));
    for (const Engine::Analytics::RecordedCall& call : AnalyticsSdk::Calls()) EXPECT_EQ(call.appId, "");
}

TEST_F(AnalyticsManagerTest, FunnelSwitchedOffSendsAndStoresNothing)
{
    const std::string key = std::string(kFirstType) + std::string(kFirstId);
    // A missing switch counts as off, just like an explicit false.
    for (const char* info : {R"({"sdk":{"ftueEvent":false}})", R"({"sdk":{}})"}) {
        SCOPED_TRACE(info);
        UpdateInfoConfig::LoadUpdateInfoConfig(info);
        Analytics().LogEventOnce(kFirstType, kFirstId);
        Analytics().LogEvent(kType, kId);
        EXPECT_THAT(Tracks(), IsEmpty());
        // Setting the flag while nothing is sent would suppress the event for good, so even the
        // key must be absent.
        EXPECT_FALSE(Engine::Preferences::Store().HasKey(key));
    }

    // So the once-event still goes out when the switch comes on later.
    UpdateInfoConfig::LoadUpdateInfoConfig(R"({"sdk":{"ftueEvent":true}})");
    Analytics().LogEventOnce(kFirstType, kFirstId);
    EXPECT_THAT(Tracks(), ElementsAre(FunnelTrack(kFirstType, kFirstId)));
}

TEST_F(AnalyticsManagerTest, InitStartsTheSdkWithTheProjectIdAndSecureEndpointWhateverTheChannel)
{
    // Two different channels have to produce the same start call, which shows that the channel
    // does not select the project.
    Analytics().Init("k40_internal");
    Analytics().Init("other");
    const auto calls = AnalyticsSdk::Calls();
    ASSERT_EQ(calls.size(), 2u);
    for (const Engine::Analytics::RecordedCall& call : calls) {
        EXPECT_EQ(call.method, "Start");
        EXPECT_EQ(call.appId, "3c1e7b0d9f2a4c6e8b1d3f5a7c9e0b2d");
        // Only the scheme is fixed here; the full address is printed if the check fails.
        EXPECT_TRUE(call.argument.starts_with("https://")) << call.argument;
    }
}

TEST_F(AnalyticsManagerTest, InitTakesProjectAndEndpointFromTheSettingsAsset)
{
    // The stream is a temporary, so the file is flushed and closed at the end of this statement,
    // before Init reads it.
    std::ofstream(folder_.Root() / "resources" / "AnalyticsSettings.json")
        << R"({"appId":"0123456789abcdef0123456789abcdef","serverUrl":"https://receiver.test/sync"})";
    // Makes Init read the file just written and not a copy of the settings loaded earlier.
    Engine::Resources::UnloadAll();
    Analytics().Init("k40_internal");
    const auto calls = AnalyticsSdk::Calls();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].appId, "0123456789abcdef0123456789abcdef");
    EXPECT_EQ(calls[0].argument, "https://receiver.test/sync");
}

TEST_F(AnalyticsManagerTest, GameCallsAreForwardedToTheDefaultInstance)
{
    AnalyticsManager::Properties properties;
    properties.Set("level", int64_t{3});
    properties.Set("vip", true);
    struct Case {
        std::function<void()> call;
        std::string expected;  // method, argument, properties
    };
    // Two spaces in an expected text mark an empty argument: "Logout  {}" is the method, no
    // argument and no properties. The second argument of Login leaves no trace in the recorded
    // call.
    const Case cases[] = {
        {[&] { Analytics().Login("acc1", true); }, "Login acc1 {}"},
        {[&] { Analytics().Login("acc1", false); }, "Login acc1 {}"},
        {[&] { Analytics().Logout(); }, "Logout  {}"},
        {[&] { Analytics().Track("battle", properties); }, R"(Track battle {"level":3,"vip":true})"},
        {[&] { Analytics().SetSuperProperties(properties); }, R"(SetSuperProperties  {"level":3,"vip":true})"},
        {[&] { Analytics().UnsetSuperProperty("vip"); }, "UnsetSuperProperty vip {}"},
        {[&] { Analytics().ClearSuperProperties(); }, "ClearSuperProperties  {}"},
        {[&] { Analytics().TimeEvent("battle"); }, "TimeEvent battle {}"},
        {[&] { Analytics().UserSet(properties); }, R"(UserSet  {"level":3,"vip":true})"},
        {[&] { Analytics().UserSetOnce(properties); }, R"(UserSetOnce  {"level":3,"vip":true})"},
        {[&] { Analytics().UserAdd(properties); }, R"(UserAdd  {"level":3,"vip":true})"},
        {[&] { Analytics().UserDelete(); }, "UserDelete  {}"},
    };
    for (const Case& c : cases) {
        c.call();
        const Engine::Analytics::RecordedCall call = AnalyticsSdk::Calls().back();
        EXPECT_EQ(call.method + " " + call.argument + " " + PropertiesToJson(call.properties), c.expected);
        // The project id appears only on Start; an empty appId is what a call on the default
        // instance records.
        EXPECT_EQ(call.appId, "");
    }
    // One call per case. Looking only at the last call would miss a method that forwards twice.
    EXPECT_EQ(AnalyticsSdk::Calls().size(), std::size(cases));
}

TEST(CrashReporterOptionConfiguration, LeavesTheReportersOptionsUnchanged)
{
    Engine::TestPlayer player;
    // Registered before Init, so the configuration is already in place when the reporter sets up
    // its options. The values below show that it changes neither environment nor release.
    CrashReporterOptionConfiguration::Register();
    Engine::Crash::CrashReporter::Init();
    const auto options = Engine::Crash::CrashReporter::CurrentOptions();
    ASSERT_TRUE(options);
    EXPECT_EQ(options->environment, "production");
    EXPECT_EQ(options->release, Engine::Application::Version());
}

}  // namespace
