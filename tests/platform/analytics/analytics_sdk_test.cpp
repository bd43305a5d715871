// The analytics stand-in: every call recorded in order with its arguments,
// properties kept in insertion order, exact trace records, no sockets.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>

#include "platform/analytics/analytics_sdk.h"
#include "platform/core/trace.h"
#include "platform/engine/testing/test_player.h"

namespace {

using namespace Engine::Analytics;
using testing::ElementsAre;

// Five string properties for the Track tests. The order of the Set calls matters, because the
// expected trace text and key list repeat it.
Properties FunnelProperties()
{
    Properties properties;
    properties.Set("eventId", std::string("1_初始化游戏"));
    properties.Set("platform", std::string("Android"));
    properties.Set("platformLib", std::string("1.2.0"));
    properties.Set("platformOS", std::string("Android OS 13 / API-33"));
    properties.Set("platformVersion", std::string("1.2.0"));
    return properties;
}

// Sockets this process holds open.
int OpenSocketCount()
{
    // On Linux each entry in this folder is a symbolic link for one open descriptor, and a
    // socket's link target starts with "socket:".
    int count = 0;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
        std::error_code error;
        // The error_code overload keeps a descriptor that closes during the walk from throwing;
        // such an entry is simply not counted.
        const auto target = std::filesystem::read_symlink(entry.path(), error);
        if (!error && target.string().starts_with("socket:")) ++count;
    }
    return count;
}

// Each test gets its own player, and a new player starts with an empty call log, so the indexes
// and totals below count only the test's own calls.
class AnalyticsSdkTest : public testing::Test {
protected:
    Engine::TestPlayer player;
};

TEST_F(AnalyticsSdkTest, TrackKeepsThePropertiesInInsertionOrder)
{
    // The capture has to exist before Start, since the Start line is part of the expected trace.
    Engine::TraceCapture trace;
    AnalyticsSdk::Start("3c1e7b0d9f2a4c6e8b1d3f5a7c9e0b2d", "https://collect.example.invalid");
    AnalyticsSdk::Track("preload", FunnelProperties(), "");

    // Adjacent literals join, so these five pieces are two trace lines. The properties appear as
    // JSON text inside a JSON string, which is why their quotes are escaped. Comparing whole lines
    // also fixes the order of the fields.
    EXPECT_THAT(trace.Lines(),
                ElementsAre(R"({"kind":"analytics","call":"Start","appId":"3c1e7b0d9f2a4c6e8b1d3f5a7c9e0b2d",)"
                            R"("serverUrl":"https://collect.example.invalid"})",
                            R"({"kind":"analytics","call":"Track","appId":"","eventName":"preload","properties":)"
                            R"("{\"eventId\":\"1_初始化游戏\",\"platform\":\"Android\",\"platformLib\":\"1.2.0\",)"
                            R"(\"platformOS\":\"Android OS 13 / API-33\",\"platformVersion\":\"1.2.0\"}"})"));
    const std::vector<RecordedCall> calls = AnalyticsSdk::Calls();
    // This must stop the test on failure, because index 1 is read next: entry 0 is Start and entry
    // 1 is Track.
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[1].argument, "preload");
    std::vector<std::string> keys;
    for (const auto& [key, value] : calls[1].properties) keys.push_back(key);
    EXPECT_THAT(keys, ElementsAre("eventId", "platform", "platformLib", "platformOS", "platformVersion"));
}

TEST_F(AnalyticsSdkTest, EveryCallIsRecordedWithItsArguments)
{
    Properties level;
    // The three values cover an integer, a boolean and a floating-point number. Their keys are not
    // in alphabetical order, so the expected text also shows that nothing sorts them.
    level.Set("level", int64_t{3});
    level.Set("vip", true);
    level.Set("ratio", 0.5);
    Engine::TraceCapture trace;
    AnalyticsSdk::Login("acc-1");
    AnalyticsSdk::SetSuperProperties(level);
    // Unsetting "vip" leaves the local object alone, so the three user calls below still carry all
    // three properties.
    AnalyticsSdk::UnsetSuperProperty("vip");
    AnalyticsSdk::ClearSuperProperties();
    AnalyticsSdk::TimeEvent("battle");
    AnalyticsSdk::UserSet(level);
    AnalyticsSdk::UserSetOnce(level);
    AnalyticsSdk::UserAdd(level);
    AnalyticsSdk::UserDelete();
    AnalyticsSdk::Logout();

    // The shared tail of the four lines that carry properties, including the brace that closes the
    // record.
    const std::string props = R"("properties":"{\"level\":3,\"vip\":true,\"ratio\":0.5}"})";
    EXPECT_THAT(trace.Lines(),
                ElementsAre(R"({"kind":"analytics","call":"Login","appId":"","accountId":"acc-1"})",
                            R"({"kind":"analytics","call":"SetSuperProperties","appId":"",)" + props,
                            R"({"kind":"analytics","call":"UnsetSuperProperty","appId":"","key":"vip"})",
                            R"({"kind":"analytics","call":"ClearSuperProperties","appId":""})",
                            R"({"kind":"analytics","call":"TimeEvent","appId":"","eventName":"battle"})",
                            R"({"kind":"analytics","call":"UserSet","appId":"",)" + props,
                            R"({"kind":"analytics","call":"UserSetOnce","appId":"",)" + props,
                            R"({"kind":"analytics","call":"UserAdd","appId":"",)" + props,
                            R"({"kind":"analytics","call":"UserDelete","appId":""})",
                            R"({"kind":"analytics","call":"Logout","appId":""})"));
    std::vector<std::string> methods;
    for (const RecordedCall& call : AnalyticsSdk::Calls()) methods.push_back(call.method);
    EXPECT_THAT(methods, ElementsAre("Login", "SetSuperProperties", "UnsetSuperProperty", "ClearSuperProperties",
                                     "TimeEvent", "UserSet", "UserSetOnce", "UserAdd", "UserDelete", "Logout"));
    EXPECT_EQ(AnalyticsSdk::Calls()[0].argument, "acc-1");
    // Counting from 0, entry 5 is UserSet, the sixth call, and it holds level, vip and ratio.
    EXPECT_EQ(AnalyticsSdk::Calls()[5].properties.size(), 3u);
}

TEST_F(AnalyticsSdkTest, NothingGoesOverTheNetwork)
{
    // The baseline is taken after the fixture has made the player, so sockets that were already
    // open cancel out in the comparison.
    const int before = OpenSocketCount();
    AnalyticsSdk::Start("id", "https://127.0.0.1:1/collect");
    for (int i = 0; i < 20; ++i) AnalyticsSdk::Track("preload", FunnelProperties());
    // A few frames give work put off to a later frame the chance to open a socket before the
    // second count.
    player.StepFrames(3);
    EXPECT_EQ(OpenSocketCount(), before);
    // One Start and twenty Track calls make 21.
    EXPECT_EQ(AnalyticsSdk::Calls().size(), 21u);
}

// A plain TEST, because it needs two players one after the other, and the fixture would keep one
// alive throughout.
TEST(AnalyticsSdkResetTest, TheTestResetClearsTheCallLog)
{
    {
        // The inner scope destroys this player, with one call logged, before the next is made. The
        // check below passes whether the log is cleared at the end of one player or the start of
        // the next.
        Engine::TestPlayer player;
        AnalyticsSdk::Logout();
    }
    Engine::TestPlayer player;
    EXPECT_TRUE(AnalyticsSdk::Calls().empty());
}

}  // namespace
