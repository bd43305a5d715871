// The patch configuration, its settings asset's stored form and the remote
// services of its packages.
#include <gtest/gtest.h>

#include <ostream>

#include "launcher/remote_services.h"
#include "launcher/update_info_config.h"
#include "platform/resources/resources.h"
#include "tests/launcher/driver/driver_test_support.h"
#include "tests/launcher/launcher_test_support.h"

namespace LauncherDriverTests {
namespace {

using NativeScripts::RemoteServices;

// The base fixture builds a new temporary folder and player for each test, so a settings asset
// written here is not seen by the next test.
class PatchConfigTest : public LauncherTesting::LauncherTest {};

TEST_F(PatchConfigTest, SettingsAssetReadsTheBaseFieldsAndThePatchConfiguration)
{
    // The folder "resources" is what the player got as its builtinFolder, so the asset has to be
    // written there before Load can find it.
    WriteBytes(folder_.Root() / "resources" / "HotUpdateSetting.json", R"({
        "playMode": 2, "downloadingMax": 4, "retryDownloadTimes": 1, "manifestPublicKey": "abc",
        "patchConfig": {"defaultPackageName": "assets",
                        "packageInfos": [{"packageName": "assets", "packageType": 2},
                                         {"packageName": "game", "packageType": 1},
                                         {"packageName": "meta", "packageType": 0}]}})");
    const Ref<HotUpdateSetting> setting =
        Engine::Resources::Load<HotUpdateSetting>(HotUpdateSetting::kResourceName);
    ASSERT_TRUE(setting);
    // Play modes are stored as numbers: 2 reads as Host here, and 1 as Offline in the next test.
    EXPECT_EQ(setting->playMode, Engine::Assets::EPlayMode::Host);
    EXPECT_EQ(setting->downloadingMax, 4);
    EXPECT_EQ(setting->retryDownloadTimes, 1);
    EXPECT_EQ(setting->manifestPublicKey, "abc");
    EXPECT_EQ(setting->patchConfig.defaultPackageName, "assets");
    // An ASSERT, because the next line indexes entry 1 and must not run on a shorter list.
    ASSERT_EQ(setting->patchConfig.packageInfos.size(), 3u);
    const PackageInfo& game = setting->patchConfig.packageInfos[1];
    EXPECT_EQ(game.packageName(), "game");
    EXPECT_EQ(game.packageType(), EPackageType::HotUpdateDlls);
    // The JSON says nothing about remote services, yet the package must supply them. The cast
    // gives null both for a missing object and for one of another type, so this covers both.
    EXPECT_NE(std::dynamic_pointer_cast<RemoteServices>(game.remoteServices()), nullptr);
}

TEST_F(PatchConfigTest, SettingsAssetWithoutAPatchConfigurationHasAnEmptyOne)
{
    WriteBytes(folder_.Root() / "resources" / "HotUpdateSetting.json", R"({"playMode": 1})");
    const Ref<HotUpdateSetting> setting =
        Engine::Resources::Load<HotUpdateSetting>(HotUpdateSetting::kResourceName);
    ASSERT_TRUE(setting);
    EXPECT_EQ(setting->playMode, Engine::Assets::EPlayMode::Offline);
    // The key is absent from the JSON, so 10 is the default rather than a stored value.
    EXPECT_EQ(setting->downloadingMax, 10);
    EXPECT_TRUE(setting->patchConfig.defaultPackageName.empty());
    EXPECT_TRUE(setting->patchConfig.packageInfos.empty());
}

TEST_F(PatchConfigTest, PackageInfosByTypeKeepConfiguredOrder)
{
    // The entry "m" stands between "g1" and "g2", so the lookup has to skip it and still return
    // the two in this order.
    const PatchConfig config{"a",
                             {{"a", EPackageType::Resources},
                              {"g1", EPackageType::HotUpdateDlls},
                              {"m", EPackageType::AOTMetaDlls},
                              {"g2", EPackageType::HotUpdateDlls}}};
    auto names = [&config](EPackageType type) {
        std::vector<std::string> found;
        for (const PackageInfo& info : config.GetPackageInfosByType(type)) found.push_back(info.packageName());
        return found;
    };
    EXPECT_EQ(names(EPackageType::HotUpdateDlls), (std::vector<std::string>{"g1", "g2"}));
    EXPECT_EQ(names(EPackageType::AOTMetaDlls), std::vector<std::string>{"m"});
    EXPECT_EQ(names(EPackageType::Resources), std::vector<std::string>{"a"});
    // 7 matches no entry's type; the result is an empty list, not an error.
    EXPECT_TRUE(names(static_cast<EPackageType>(7)).empty());
}

struct UrlCase {
    const char* name;
    const char* updateInfo;
    const char* expectedRoot;
    // GoogleTest finds this overload by argument-dependent lookup and prints the case name in
    // place of the raw bytes of the struct.
    friend void PrintTo(const UrlCase& value, std::ostream* out) { *out << value.name; }
};

class RemoteServicesTest : public PatchConfigTest, public ::testing::WithParamInterface<UrlCase> {};

TEST_P(RemoteServicesTest, MainAndFallbackAreTheResourceUrlAndTheFileName)
{
    // The URLs come from the loaded update info, so it has to be loaded before they are asked for.
    UpdateInfoConfig::LoadUpdateInfoConfig(std::string(GetParam().updateInfo));
    RemoteServices services;
    const std::string expected = std::string(GetParam().expectedRoot) + "/game_1.0.3.manifest.json";
    EXPECT_EQ(services.GetRemoteMainURL("game_1.0.3.manifest.json"), expected);
    EXPECT_EQ(services.GetRemoteFallbackURL("game_1.0.3.manifest.json"), expected);
}

// Both cases carry a verify_resource_url, so its presence alone must not select it. Release names
// no versions and keeps resource_url.
INSTANTIATE_TEST_SUITE_P(
    Builds, RemoteServicesTest,
    ::testing::Values(
        UrlCase{"Release", R"({"resource_url": "https://cdn.test/pkg", "verify_resource_url": "https://review.test/pkg"})",
                "https://cdn.test/pkg"},
        // The running app version (1.2.0) is named in verify_app_version.
        UrlCase{"ReviewBuild",
                R"({"resource_url": "https://cdn.test/pkg", "verify_app_version": "1.1.0,1.2.0",
                    "verify_resource_url": "https://review.test/pkg"})",
                "https://review.test/pkg"}));

}  // namespace
}  // namespace LauncherDriverTests
