// The driver on the real asset manager: signed content built by the
// content-build tool, served by a loopback content server under the update
// information's resource URL, fetched through the driver's remote services
// and loaded by its code loading.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "launcher/update_info_config.h"
#include "platform/assets/asset_manager.h"
#include "platform/assets/manifest_signature.h"
#include "platform/core/log.h"
#include "platform/engine/player_options.h"
#include "platform/web/testing/web_test_player.h"
#include "tests/launcher/driver/driver_test_support.h"
#include "tests/support/content_server/content_server.h"
#include "tools/content_build/content_builder.h"

namespace LauncherDriverTests {
namespace {

using Engine::LogLevel;

// Runs whole hot updates over a local server, with content that is built and signed on the spot.
// The constructor lays out a private folder tree, configures the application, starts the server
// and publishes three packages, so everything is in place before a test body creates its driver. A
// test then starts an update through UpdateCaller and steps the player until that routine has
// ended. What was really fetched is read from the server's request counts. The one signer is
// shared: it signs the content and also supplies the public key in the driver's settings.
class DriverLoopbackTest : public ::testing::Test {
protected:
    DriverLoopbackTest()
        : root_(fs::temp_directory_path() / ("launcher_driver_loopback_" + std::to_string(::getpid()))),
          server_(root_ / "server")
    {
        Engine::Log::SetConsoleEnabled(false);
        // The process id keeps test programs that run side by side apart, but ids get reused. Data
        // left by an earlier process of the same id could count as already downloaded and upset
        // the request counts.
        fs::remove_all(root_);
        fs::create_directories(root_ / "builtin");
        Engine::PlayerOptions options;
        options.builtinFolder = (root_ / "builtin").string();
        options.dataFolder = (root_ / "data").string();
        options.appVersion = kAppVersion;
        Engine::Application::Configure(options);
        Engine::Assets::AssetManager().Initialize();
        server_.Start();
        // The base URL is spliced into the JSON text: for a base of X the resource URL becomes
        // X/pkg, the folder Publish() fills.
        UpdateInfoConfig::LoadUpdateInfoConfig(R"({"patch_version": "1.0.3", "resource_url": ")" + server_.BaseUrl() +
                                               R"(/pkg"})");
        Publish();
    }

    ~DriverLoopbackTest() override
    {
        // The server stops before the folder it serves is deleted.
        server_.Stop();
        // The overload with an error code reports file system errors through it. An exception
        // leaving the destructor would end the test program.
        std::error_code ignored;
        fs::remove_all(root_, ignored);
    }

    // Under <server>/pkg: meta 1.0.0 (the version built in), game and assets
    // 1.0.3 (the patch version).
    void Publish()
    {
        WriteBytes(root_ / "src/Meta/corelib.dll.bytes", HostMetadata());
        WriteBytes(root_ / "src/Code/Game.dll.bytes", GameModuleBytes());
        WriteBytes(root_ / "src/Art/welcome.txt", "welcome");
        const fs::path out = root_ / "server" / "pkg";
        // These versions must match what the driver picks: meta the built-in manifest written
        // below, game and assets the patch_version from the constructor. If only one side changes,
        // the driver asks for a manifest that was not built.
        const std::vector<ContentBuild::PackageDescription> packages = {
            {"meta", "1.0.0", {{"metadata", {{"Meta/corelib.dll.bytes", "corelib.dll", {}}}, "", {}}}},
            {"game", "1.0.3", {{"code", {{"Code/Game.dll.bytes", "Game.dll", {".dll.bytes"}}}, "", {}}}},
            {"assets", "1.0.3", {{"art", {{"Art/welcome.txt", "welcome", {}}}, "", {}}}},
        };
        for (const ContentBuild::PackageDescription& package : packages) {
            for (const auto& bundle : ContentBuild::BuildPackage(root_ / "src", package, signer_, out).bundles) {
                // The file names come from the build result, so BundleRequests() needs no
                // knowledge of how bundles are named.
                bundleFiles_.push_back(bundle.file);
            }
        }
        WriteBytes(root_ / "builtin" / "BuildinFileManifest.json",
                   R"({"BuildinVersions": [{"PackageName": "meta", "Version": "1.0.0"}]})");
    }

    Ref<HotUpdater> Driver()
    {
        // The key must belong to the signer that Publish() used, since the manifests are signed
        // with its other half.
        return AddDriver(MakeSetting({{"assets", EPackageType::Resources},
                                      {"game", EPackageType::HotUpdateDlls},
                                      {"meta", EPackageType::AOTMetaDlls}},
                                     "assets", signer_.PublicKeyHex()));
    }

    // Manifests are not part of the sum. 0 therefore means that no bundle has been asked for, even
    // if manifests already were.
    int32_t BundleRequests() const
    {
        int32_t requests = 0;
        for (const std::string& file : bundleFiles_) requests += server_.RequestCount(file);
        return requests;
    }

    // Members are initialised in the order of declaration, and server_ takes its folder from
    // root_, so root_ has to stay above it.
    fs::path root_;
    Engine::Testing::WebTestPlayer player_;
    Engine::LogCapture log_;
    Engine::Assets::ManifestSigner signer_ = Engine::Assets::ManifestSigner::Generate();
    ::Testing::ContentServer server_;
    std::vector<std::string> bundleFiles_;
};

TEST_F(DriverLoopbackTest, UpdateFetchesEachPackageAtItsVersionAndBringsTheCodeIn)
{
    const Ref<HotUpdater> driver = Driver();
    const Ref<UpdateCaller> caller = UpdateCaller::Start(driver);
    ASSERT_TRUE(player_.StepUntil([&] { return caller->ended; }));
    ASSERT_EQ(driver->result, UpdateResult(true, std::nullopt)) << driver->result.second.value_or("");

    // The versions came from the built-in manifest and the update
    // information: no version file was asked for.
    EXPECT_GE(server_.RequestCount("meta_1.0.0.manifest.json"), 1);
    EXPECT_GE(server_.RequestCount("game_1.0.3.manifest.json"), 1);
    EXPECT_GE(server_.RequestCount("assets_1.0.3.manifest.json"), 1);
    for (const char* name : {"meta.version", "game.version", "assets.version"}) {
        EXPECT_EQ(server_.RequestCount(name), 0) << name;
    }
    EXPECT_EQ(BundleRequests(), static_cast<int32_t>(bundleFiles_.size()));

    // Finding the module and one of its types shows that the downloaded bytes were loaded as code,
    // not just stored.
    const Engine::Code::Module* module = Engine::Code::FindModule("LauncherDriverTests.Game");
    ASSERT_NE(module, nullptr);
    EXPECT_NE(module->FindType("LauncherDriverTests.GameComponent"), nullptr);
    ASSERT_TRUE(Engine::Assets::AssetManager().GetDefaultPackage());
    EXPECT_EQ(Engine::Assets::AssetManager().GetDefaultPackage()->Name(), "assets");
    EXPECT_EQ(log_.Count(LogLevel::Info, "Done hot update"), 1);
}

TEST_F(DriverLoopbackTest, OnMobileDataNothingIsDownloadedBeforeTheUserConfirms)
{
    Engine::Application::InternetReachability(Engine::NetworkReachability::ReachableViaCarrierDataNetwork);
    // The dialog has to exist before the update starts, because the driver's prompt takes over the
    // launcher's panel.
    const Ref<PnlConfirmCs> panel = StartLauncherWithDialog([this] { player_.StepFrame(); });
    ASSERT_TRUE(panel);
    const Ref<HotUpdater> driver = Driver();
    const Ref<UpdateCaller> caller = UpdateCaller::Start(driver);
    // The panel is already showing the launcher's own error, so the changed title is the sign that
    // the prompt is up.
    ASSERT_TRUE(player_.StepUntil([&] { return panel->title->text() == kMobileTitle; }));
    // Only the start and the end of the text are compared; the size between them depends on the
    // built bundles.
    EXPECT_TRUE(panel->content->text().starts_with("前方发现"));
    EXPECT_TRUE(panel->content->text().ends_with("新内容，马上更新吗？\n您当前不在WiFi网络环境。"));

    // Ten frames give a download that did not wait for the button time to show up at the server.
    player_.StepFrames(10);
    EXPECT_EQ(BundleRequests(), 0);
    EXPECT_FALSE(caller->ended);

    panel->singleConfirmButton->Press();
    ASSERT_TRUE(player_.StepUntil([&] { return caller->ended; }));
    EXPECT_EQ(driver->result, UpdateResult(true, std::nullopt)) << driver->result.second.value_or("");
    EXPECT_EQ(BundleRequests(), static_cast<int32_t>(bundleFiles_.size()));
}

}  // namespace
}  // namespace LauncherDriverTests
