/*
 * Checks the global settings, which are static state shared by the whole process, and the ids of
 * the log events. The fixture's player supplies a manual clock, so the server time can be moved
 * without waiting.
 */
#include "launcher/global_settings.h"

#include <gtest/gtest.h>

#include "launcher/game_const.h"
#include "tests/launcher/launcher_test_support.h"

namespace {

class GlobalSettingsTest : public LauncherTesting::LauncherTest {};

TEST_F(GlobalSettingsTest, ServerClockAdvancesWithRealTime)
{
    // Before any SetServerTm: the real time since start-up (the manual clock starts at 1 s).
    EXPECT_DOUBLE_EQ(GlobalSettings::GetServerTm(), 1.0);
    GlobalSettings::SetServerTm(1000.0);
    // The server time is the set value plus the real time passed since then: 1000 + 2.5 = 1002.5.
    player_.Clock().Advance(2.5);
    EXPECT_NEAR(GlobalSettings::GetServerTm(), 1002.5, 1e-4);
}

TEST_F(GlobalSettingsTest, StartsEmptyAndTheTestResetClearsIt)
{
    EXPECT_EQ(GlobalSettings::UpdateInfo(), std::nullopt);
    EXPECT_FALSE(GlobalSettings::ServerMaintain());
    EXPECT_EQ(GlobalSettings::IsNewUser(), 0);
    // Non-default values are stored first, so the checks after the reset can tell cleared settings
    // from untouched ones.
    GlobalSettings::UpdateInfo(std::string("{}"));
    GlobalSettings::ServerMaintain(true);
    GlobalSettings::IsNewUser(2);
    GlobalSettings::LoginNoNet(3);
    EXPECT_EQ(GlobalSettings::IsNewUser(), 2);
    EXPECT_EQ(GlobalSettings::LoginNoNet(), 3);
    // Without this clearing, values set by one test would leak into the next.
    Engine::ResetEngineForTests();
    EXPECT_EQ(GlobalSettings::UpdateInfo(), std::nullopt);
    EXPECT_FALSE(GlobalSettings::ServerMaintain());
    EXPECT_EQ(GlobalSettings::LoginNoNet(), 0);
}

TEST(GameConstTest, OnceOnlyIdsAreThePlainIdsWithTheSuffix)
{
    const std::pair<std::string_view, std::string_view> pairs[] = {
        {JLogEventId::INIT_GAME, JLogEventId::INIT_GAME_FIRST},
        {JLogEventId::CHECK_APP, JLogEventId::CHECK_APP_FIRST},
        {JLogEventId::START_UPDATE, JLogEventId::START_UPDATE_FIRST},
        {JLogEventId::FINISH_UPDATE, JLogEventId::FINISH_UDPATE_FIRST},
        {JLogEventId::FINISH_INIT, JLogEventId::FINISH_INIT_FIRST},
    };
    for (const auto& [plain, once] : pairs) EXPECT_EQ(std::string(plain) + "_首次", once);
}

}  // namespace
