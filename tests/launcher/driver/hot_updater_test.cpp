// The driver on the scripted asset manager: versions, the download
// decision and its prompt, progress, code loading and the outcome.
#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <tuple>

#include "launcher/update_info_config.h"
#include "platform/assets/testing/scripted_asset_manager.h"
#include "platform/core/log.h"
#include "platform/resources/text_asset.h"
#include "tests/launcher/driver/driver_test_support.h"
#include "tests/launcher/launcher_test_support.h"

namespace LauncherDriverTests {
namespace {

using Engine::LogLevel;
using Engine::NetworkReachability;
using Engine::Assets::AssetInfo;
using Engine::Assets::Testing::DownloaderScript;
using Engine::Assets::Testing::ScriptedAssetManager;
using Engine::Assets::Testing::ScriptedResult;
using Progress = std::tuple<int32_t, int32_t, int64_t, int64_t>;

// Runs the driver against a scripted asset manager, so that a test decides how packages answer and
// afterwards reads a journal of the calls they received. DriverTest holds the shared state: the
// manager, a log capture, the current driver and the progress reports. A test first adjusts
// scripts or network state, then creates the driver, then usually calls Update(), which steps
// frames until the awaiting routine has ended. Outcomes are judged by the result pair, the journal
// and the captured log lines. Derived fixtures add parameters for failing runs or set up the
// mobile-data prompt.
constexpr const char* kGameBundleAsset = "Code/Game.dll.bytes";

// The name matters as well as the bytes: it is what the log lines on loaded code and registered
// metadata show, as in "Load HotUpdate dll succeeded: Game.dll".
Ref<Engine::Object> Asset(const std::string& name, std::string bytes)
{
    Ref<Engine::TextAsset> asset = Engine::NewObject<Engine::TextAsset>(std::move(bytes));
    asset->Name(name);
    return asset;
}

// Packages assets (Resources), game (HotUpdateDlls) and meta (AOTMetaDlls)
// as the scripted manager serves them: game's bundle holds the test module,
// meta's the test program's metadata. Built in: meta 0.9.0, assets 0.5.0.
class DriverTest : public LauncherTesting::LauncherTest {
protected:
    // The scripted manager is installed by a member initialiser, so it is already in place when
    // this body fills in the scripts.
    DriverTest()
    {
        Engine::Log::SetConsoleEnabled(false);
        UpdateInfoConfig::LoadUpdateInfoConfig(R"({"patch_version": "1.0.3", "resource_url": "http://cdn.test/pkg"})");
        // game has no entry here, which is why its built-in version is logged as empty.
        WriteBytes(folder_.Root() / "resources" / "BuildinFileManifest.json",
                   R"({"BuildinVersions": [{"PackageName": "meta", "Version": "0.9.0"},
                                           {"PackageName": "assets", "Version": "0.5.0"}]})");
        // The driver finds the code asset by the tag in the last braces and loads it by its path.
        // Without this entry the load of game ends in "Failed to load game dlls".
        assets->Script("game").assetInfos = {{kGameBundleAsset, "Game.dll", "code", "Engine.TextAsset", {".dll.bytes"}}};
        assets->Script("game").load.objects = {Asset("Game.dll", GameModuleBytes())};
        assets->Script("meta").load.objects = {Asset("corelib.dll", HostMetadata())};
    }

    // meta stands last on purpose of the order check: a driver that merely followed this list
    // would load game's code before the metadata.
    static std::vector<PackageInfo> AllThree()
    {
        return {{"assets", EPackageType::Resources},
                {"game", EPackageType::HotUpdateDlls},
                {"meta", EPackageType::AOTMetaDlls}};
    }

    // Stores the new driver in the fixture, where Update() picks it up. The progress callback is
    // set before any update starts, so the first report is recorded too.
    Ref<HotUpdater> Driver(std::vector<PackageInfo> packages = AllThree())
    {
        driver = AddDriver(MakeSetting(std::move(packages), "assets", "test-key"));
        driver->onDownloadProgressCallback = [this](int32_t count, int32_t total, int64_t bytes, int64_t totalBytes) {
            progress.emplace_back(count, total, bytes, totalBytes);
        };
        return driver;
    }

    // The condition is tested before each frame and once more after the loop, so one that comes
    // true in the very last frame still counts, and one that already holds costs no frame. It can
    // be evaluated again after it has held, so it should have no side effects.
    bool StepUntil(const std::function<bool()>& done, int32_t maxFrames = 200)
    {
        for (int32_t frame = 0; frame < maxFrames && !done(); ++frame) player_.StepFrame();
        return done();
    }

    // Runs one whole update to its end.
    UpdateResult Update()
    {
        // Works on the fixture's current driver, so one must have been created first.
        Ref<UpdateCaller> caller = UpdateCaller::Start(driver);
        // A fatal assertion cannot be used in a function that returns a value. After a timeout the
        // failure is recorded and the result so far is returned.
        EXPECT_TRUE(StepUntil([&] { return caller->ended; })) << "the update did not end";
        return driver->result;
    }

    // Gives the position of the first entry that matches exactly, or -1. Comparing two positions
    // tells which call came first, provided that neither is -1.
    int32_t JournalIndex(const std::string& entry) const
    {
        const auto& journal = assets->Journal();
        const auto found = std::find(journal.begin(), journal.end(), entry);
        return found == journal.end() ? -1 : static_cast<int32_t>(found - journal.begin());
    }
    // Keeps the order of the log, so the last element is the latest matching line.
    std::vector<std::string> Lines(LogLevel level, std::string_view prefix) const
    {
        std::vector<std::string> lines;
        for (const std::string& line : log.Messages(level)) {
            if (line.starts_with(prefix)) lines.push_back(line);
        }
        return lines;
    }

    // Initialised after the LauncherTest base and before the constructor body, which needs it for
    // its scripts.
    std::shared_ptr<ScriptedAssetManager> assets = ScriptedAssetManager::Install();
    Engine::LogCapture log;
    Ref<HotUpdater> driver;
    std::vector<Progress> progress;
};

TEST_F(DriverTest, UpdateLoadsMetadataBeforeGameCodeAndMakesTheDefaultPackage)
{
    Driver();
    EXPECT_EQ(Update(), UpdateResult(true, std::nullopt));

    // Metadata keeps its built-in version; every other package takes the
    // patch version, even one that is built in. No version is asked for.
    EXPECT_EQ(assets->Count("meta: UpdateManifestAsync(0.9.0, 60)"), 1);
    EXPECT_EQ(assets->Count("game: UpdateManifestAsync(1.0.3, 60)"), 1);
    EXPECT_EQ(assets->Count("assets: UpdateManifestAsync(1.0.3, 60)"), 1);
    for (const char* name : {"meta", "game", "assets"}) {
        EXPECT_EQ(assets->Count(std::string(name) + ": RequestVersionAsync(true, 60)"), 0) << name;
    }
    // The versions logged here are the built-in ones, in the order of configuration. assets shows
    // 0.5.0 although its manifest is then updated to 1.0.3.
    EXPECT_EQ(Lines(LogLevel::Info, "Initialized package: "),
              (std::vector<std::string>{"Initialized package: assets version: 0.5.0",
                                        "Initialized package: game version: ",
                                        "Initialized package: meta version: 0.9.0"}));

    // meta is configured last but loads first; assets gets no loader.
    const int32_t metaLoad = JournalIndex("meta: LoadAllAssetsAsync(corelib.dll, Engine.TextAsset, 0)");
    const int32_t gameLoad = JournalIndex("game: LoadAllAssetsAsync(Code/Game.dll.bytes, Engine.TextAsset, 0)");
    // Without this check a missing metadata load would go unnoticed below: with metaLoad at -1, a
    // gameLoad of 5 would still be greater.
    ASSERT_GE(metaLoad, 0);
    EXPECT_GT(gameLoad, metaLoad);
    EXPECT_EQ(std::count_if(assets->Journal().begin(), assets->Journal().end(),
                            [](const std::string& entry) { return entry.starts_with("assets: LoadAll"); }),
              0);
    // One local copy is searched three times, so that the iterators belong to the same container
    // and can be compared as points in time.
    const std::vector<std::string> infos = log.Messages(LogLevel::Info);
    // Matched by its beginning only, since the line goes on with details in brackets.
    const auto registered = std::find_if(infos.begin(), infos.end(), [](const std::string& line) {
        return line.starts_with("RegisterAotMetadata 成功: corelib.dll (");
    });
    const auto loaded = std::find(infos.begin(), infos.end(), "Load HotUpdate dll succeeded: Game.dll");
    const auto done = std::find(infos.begin(), infos.end(), "Done hot update");
    ASSERT_NE(registered, infos.end());
    EXPECT_LT(registered, loaded);
    EXPECT_LT(loaded, done);
    EXPECT_NE(Engine::Code::FindModule("LauncherDriverTests.Game"), nullptr);

    ASSERT_TRUE(assets->GetDefaultPackage());
    EXPECT_EQ(assets->GetDefaultPackage()->Name(), "assets");
    ASSERT_TRUE(driver->patchConfig.has_value());
    EXPECT_EQ(driver->patchConfig->defaultPackageName, "assets");
    EXPECT_EQ(log.Count(LogLevel::Error), 0);
    EXPECT_EQ(log.Count(LogLevel::Warning), 0);
}

TEST_F(DriverTest, NothingToDownloadEndsTheRunWithoutPromptEvenOnMobileData)
{
    // No script is given a downloader here, so there are no files to fetch, and the kind of
    // network must not matter.
    Engine::Application::InternetReachability(NetworkReachability::ReachableViaCarrierDataNetwork);
    Driver();
    // No launcher dialog exists: a prompt could not be answered.
    EXPECT_EQ(Update(), UpdateResult(true, std::nullopt));
    // This line marks the download state; its absence shows that the run never entered it.
    EXPECT_TRUE(Lines(LogLevel::Info, "[HotUpdate] DownloadPackagesFiles").empty());
    for (const char* name : {"meta", "game", "assets"}) EXPECT_EQ(assets->Count(std::string(name) + ": Begin()"), 0);
    EXPECT_EQ(log.Count(LogLevel::Info, "Done hot update"), 1);
}

// One failing run. `manifestFails` picks the step that is scripted to fail, `state` is the name
// expected in the warning, and `error` is used twice: as the text the script fails with and as the
// text the result must carry unchanged.
struct RunFailureCase {
    const char* name;
    NetworkReachability reachability;
    bool manifestFails;
    const char* state;
    const char* error;
    // Lets the test framework print the case's name in its messages instead of the raw bytes of
    // the struct.
    friend void PrintTo(const RunFailureCase& value, std::ostream* out) { *out << value.name; }
};

class DriverRunFailureTest : public DriverTest, public ::testing::WithParamInterface<RunFailureCase> {};

TEST_P(DriverRunFailureTest, FailedRunIsReportedWithItsStateAndLoadsNoCode)
{
    const RunFailureCase& failure = GetParam();
    Engine::Application::InternetReachability(failure.reachability);
    if (failure.manifestFails) {
        assets->Script("game").updateManifest = ScriptedResult::Failed(failure.error);
    } else {
        assets->Script("game").downloader = DownloaderScript::FailingOn(1, 100, "game_code.bundle", failure.error);
    }
    Driver();
    EXPECT_EQ(Update(), UpdateResult(false, failure.error));
    // Comparing the whole list also proves that the warning comes exactly once, for example
    // "Failed to hot update in DownloadPackagesFiles: Couldn't connect to server".
    EXPECT_EQ(Lines(LogLevel::Warning, "Failed to hot update in "),
              std::vector<std::string>{std::string("Failed to hot update in ") + failure.state + ": " + failure.error});
    // -1 means the call is not in the journal: a failed run must stop before any game code is
    // loaded.
    EXPECT_EQ(JournalIndex("game: LoadAllAssetsAsync(Code/Game.dll.bytes, Engine.TextAsset, 0)"), -1);
    EXPECT_EQ(log.Count(LogLevel::Info, "Done hot update"), 0);
    EXPECT_FALSE(assets->GetDefaultPackage());
}

INSTANTIATE_TEST_SUITE_P(
    Failures, DriverRunFailureTest,
    ::testing::Values(
        RunFailureCase{"ManifestFails", NetworkReachability::ReachableViaLocalAreaNetwork, true,
                       "UpdatePackagesManifest", "manifest broken"},
        // Without any network the driver does not ask: the download starts and fails.
        RunFailureCase{"NoNetworkDownloadFails", NetworkReachability::NotReachable, false, "DownloadPackagesFiles",
                       "Couldn't connect to server"}));

TEST_F(DriverTest, DestroyAllPackagesAfterAFailedRunFindsNothingToDestroy)
{
    assets->Script("game").updateManifest = ScriptedResult::Failed("manifest broken");
    Driver();
    Update();
    // The packages may still be registered when the caller's routine ends, so the test waits until
    // all three are gone. Otherwise late calls could land in the journal after it is cleared.
    ASSERT_TRUE(StepUntil([&] {
        return !assets->ContainsPackage("meta") && !assets->ContainsPackage("game") && !assets->ContainsPackage("assets");
    }));
    assets->ClearJournal();

    EXPECT_NO_THROW(driver->DestroyAllPackages());
    // Two more frames let a call that was put off to a later frame reach the journal as well.
    player_.StepFrames(2);
    EXPECT_TRUE(assets->Journal().empty());
}

TEST_F(DriverTest, DestroyAllPackagesStartsDestroyingOnlyTheRegisteredOnes)
{
    Driver();
    ASSERT_TRUE(Update().first);
    // The code packages went with their loaders; assets stays registered.
    ASSERT_TRUE(StepUntil([&] { return !assets->ContainsPackage("game") && !assets->ContainsPackage("meta"); }));
    // Drops the calls of the update, so the journal then holds only what DestroyAllPackages()
    // causes.
    assets->ClearJournal();

    driver->DestroyAllPackages();
    // The journal is read before another frame runs, so the destroy call has to be made within
    // DestroyAllPackages() itself.
    EXPECT_EQ(assets->Journal(), std::vector<std::string>{"assets: DestroyAsync()"});
    player_.StepFrames(2);
    EXPECT_TRUE(assets->ContainsPackage("assets"));  // destroyed, not unregistered
}

TEST_F(DriverTest, DownloadProgressReachesTheCallbackWithTheRunTotals)
{
    // game reports twice and assets once. The run totals add up over the packages: 2 + 1 = 3 files
    // and 30 + 5 = 35 bytes, hence the final 3/3 35/35.
    assets->Script("game").downloader = DownloaderScript::Reporting(2, 30, {{1, 10}, {2, 30}});
    assets->Script("assets").downloader = DownloaderScript::Reporting(1, 5, {{1, 5}});
    Driver();
    ASSERT_TRUE(Update().first);

    EXPECT_EQ(log.Count(LogLevel::Info, "Package game download progress : 1/2 10/30"), 1);
    EXPECT_EQ(log.Count(LogLevel::Info, "Package game download progress : 2/2 30/30"), 1);
    EXPECT_EQ(log.Count(LogLevel::Info, "Package assets download progress : 1/1 5/5"), 1);
    const std::vector<std::string> totals = Lines(LogLevel::Info, "Total download progress : ");
    ASSERT_EQ(totals.size(), 3u);
    EXPECT_EQ(totals.back(), "Total download progress : 3/3 35/35");
    // Code loading reports through the same callback once the download is over, so there may be
    // more than three entries. Index 2 is the last one of the download.
    ASSERT_GE(progress.size(), 3u);
    EXPECT_EQ(progress[2], Progress(3, 3, 35, 35));
}

TEST_F(DriverTest, CodeLoadingReportsProgressEveryFrameUntilItsLoadersAreDisposed)
{
    // Holds back the game load, so that meta is done first and a state of one finished loader out
    // of two can be seen.
    assets->Script("game").load.result = ScriptedResult::After(3);
    assets->Script("game").load.downloadedBytes = 40;
    assets->Script("game").load.totalBytes = 40;
    Driver();
    ASSERT_TRUE(Update().first);

    const std::vector<std::string> lines = Lines(LogLevel::Info, "DLL download progress : ");
    ASSERT_GE(lines.size(), 2u);
    // meta has no byte counts scripted, so the 40/40 comes from game alone.
    EXPECT_TRUE(std::all_of(lines.begin(), lines.end(),
                            [](const std::string& line) { return line == "DLL download progress : 40/40"; }));
    // (done loads, loaders, bytes, total) once per line; meta is done while
    // game still loads.
    EXPECT_EQ(progress.size(), lines.size());
    // One of two loaders done, with game's 40 bytes already counted while its load is still
    // pending.
    EXPECT_NE(std::find(progress.begin(), progress.end(), Progress(1, 2, 40, 40)), progress.end());
    // Only the number of finished loads may differ between reports; the number of loaders and both
    // byte counts stay the same throughout.
    EXPECT_TRUE(std::all_of(progress.begin(), progress.end(), [](const Progress& report) {
        return std::get<1>(report) == 2 && std::get<2>(report) == 40 && std::get<3>(report) == 40;
    }));

    // The update has ended, so further frames must not add progress lines.
    player_.StepFrames(3);
    EXPECT_EQ(Lines(LogLevel::Info, "DLL download progress : ").size(), lines.size());
}

// One way for code loading to fail. `arrange` may change the scripts, the package list or both,
// and it runs before the driver is created.
struct CodeLoadingFailureCase {
    const char* name;
    std::function<void(ScriptedAssetManager&, std::vector<PackageInfo>&)> arrange;
    // The result's error text starts with this.
    std::string error;
    friend void PrintTo(const CodeLoadingFailureCase& value, std::ostream* out) { *out << value.name; }
};

class DriverCodeLoadingFailureTest : public DriverTest,
                                     public ::testing::WithParamInterface<CodeLoadingFailureCase> {};

// Here the run itself succeeds and the failure comes afterwards, in code loading. That is why an
// error line is expected and the "Failed to hot update in" warning is not.
TEST_P(DriverCodeLoadingFailureTest, FailureGivesAFailedResultWithAnErrorLineAndKeepsTheDefaultPackage)
{
    std::vector<PackageInfo> packages = AllThree();
    // Has to come before Driver(), which takes the list over by move.
    GetParam().arrange(*assets, packages);
    Driver(std::move(packages));
    const UpdateResult result = Update();

    EXPECT_FALSE(result.first);
    ASSERT_TRUE(result.second.has_value());
    EXPECT_TRUE(result.second->starts_with(GetParam().error)) << *result.second;
    EXPECT_GE(log.Count(LogLevel::Error, GetParam().error), 1);
    EXPECT_EQ(log.Count(LogLevel::Info, "Done hot update"), 0);
    EXPECT_EQ(log.Count(LogLevel::Warning, "Failed to hot update in"), 0);
    EXPECT_FALSE(assets->GetDefaultPackage());
    // The pass ended: no more code-loading progress.
    const size_t progressLines = Lines(LogLevel::Info, "DLL download progress").size();
    player_.StepFrames(2);
    EXPECT_EQ(Lines(LogLevel::Info, "DLL download progress").size(), progressLines);
}

INSTANTIATE_TEST_SUITE_P(
    Failures, DriverCodeLoadingFailureTest,
    ::testing::Values(
        // Even though meta, before it, loaded.
        CodeLoadingFailureCase{"GamePackageWithoutTaggedAsset",
                               [](ScriptedAssetManager& assets, std::vector<PackageInfo>&) {
                                   // The package stays registered but has no asset with the code
                                   // tag left, so there is nothing to load from it.
                                   assets.Script("game").assetInfos.clear();
                               },
                               "Failed to load game dlls"},
        CodeLoadingFailureCase{"BundleLoadFails",
                               [](ScriptedAssetManager& assets, std::vector<PackageInfo>&) {
                                   assets.Script("game").load.result = ScriptedResult::Failed("bundle hash mismatch");
                               },
                               "bundle hash mismatch"},
        CodeLoadingFailureCase{"ModuleRefused",
                               [](ScriptedAssetManager& assets, std::vector<PackageInfo>&) {
                                   // The load itself succeeds; the bytes are refused only when
                                   // they are brought in as a module. The expected text is just
                                   // the exception's type, as the rest of the message is left
                                   // open.
                                   assets.Script("game").load.objects = {Asset("Game.dll", "not a module")};
                               },
                               "Engine::Code::ModuleLoadError: "},
        CodeLoadingFailureCase{"UnknownPackageType",
                               [](ScriptedAssetManager&, std::vector<PackageInfo>& packages) {
                                   // Added behind the three regular packages, so the failure must
                                   // come about although the others are set up correctly.
                                   packages.emplace_back("extra", static_cast<EPackageType>(7));
                               },
                               "Engine::ArgumentOutOfRangeException: Specified argument was out of the range of "
                               "valid values."}));

// Leaves "game" out of its runs, so its loader finds no registered package.
class FilteringDriver final : public HotUpdater {
    ENGINE_TYPE(FilteringDriver, "LauncherDriverTests.FilteringDriver", NativeScripts::HotUpdater)

protected:
    // Removes game from the runs only. The settings still list it as a code package, so a loader
    // is created for a package that was never registered.
    PackageInfos FilterPackageInfos(PackageInfos infos) override
    {
        std::erase_if(infos, [](const auto& info) { return info->packageName() == "game"; });
        return infos;
    }
};

TEST_F(DriverTest, LoaderForAnUnregisteredPackageGivesAFailedResult)
{
    // Assigned directly because Driver() creates the plain HotUpdater. Update() then uses this
    // driver; no progress callback is set on it.
    driver = AddDriver<FilteringDriver>(MakeSetting(AllThree(), "assets", "test-key"));
    const UpdateResult result = Update();
    // The result carries the exception's type in front of the message, while the log line checked
    // next has the message alone.
    EXPECT_EQ(result, UpdateResult(false, "Engine::ArgumentException: 未找到 'game' ResPack 包"));
    EXPECT_EQ(log.Count(LogLevel::Error, "未找到 'game' ResPack 包"), 1);
    EXPECT_FALSE(assets->GetDefaultPackage());
}

// With no code package there is no code to load, and the update counts as unsuccessful. The empty
// error text tells this outcome from a failure, which carries one.
TEST_F(DriverTest, ConfigurationWithoutCodePackagesEndsUnsuccessfulWithoutAnErrorLine)
{
    Driver({{"assets", EPackageType::Resources}});
    EXPECT_EQ(Update(), UpdateResult(false, std::nullopt));
    EXPECT_EQ(log.Count(LogLevel::Error), 0);
    EXPECT_EQ(log.Count(LogLevel::Info, "Done hot update"), 0);
}

TEST_F(DriverTest, EveryStartResetsTheResult)
{
    Driver();
    ASSERT_EQ(Update(), UpdateResult(true, std::nullopt));

    // Scripted after the first run, so only the second one hangs in its initialisation. The result
    // seen below is then the reset value and cannot be the outcome of a finished second run.
    assets->Script("assets").initialize = ScriptedResult::After(ScriptedResult::kNever);
    UpdateCaller::Start(driver);
    player_.StepFrames(2);
    EXPECT_EQ(driver->result, UpdateResult(false, std::nullopt));
}

// The parameter is false for no setting at all and true for a setting of the base type.
class DriverSettingsMissingTest : public DriverTest, public ::testing::WithParamInterface<bool> {};

TEST_P(DriverSettingsMissingTest, StartFailsCleanlyWithoutAHotUpdateSetting)
{
    // None, or the base's settings asset without a patch configuration.
    Ref<Zuvo::Runtime::ZuvoHotUpdateSetting> setting;
    if (GetParam()) setting = Engine::NewObject<Zuvo::Runtime::ZuvoHotUpdateSetting>();
    driver = AddDriver(setting);
    // The update still ends normally for its caller: Update() gets its result instead of running
    // out of frames.
    EXPECT_EQ(Update(), UpdateResult(false, HotUpdater::kSettingsMissingError));
    EXPECT_EQ(log.Count(LogLevel::Error, HotUpdater::kSettingsMissingError), 1);
    EXPECT_FALSE(driver->patchConfig.has_value());
    // No operations and an empty journal show that the start gave up before it touched a package.
    EXPECT_TRUE(driver->operations().empty());
    EXPECT_TRUE(assets->Journal().empty());
}

INSTANTIATE_TEST_SUITE_P(Settings, DriverSettingsMissingTest, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "BaseSetting" : "NoSetting"; });

// On mobile data with files to download, the launcher's dialog asks first.
class DriverMobilePromptTest : public DriverTest {
protected:
    // The prompt needs both conditions set here, mobile data and files to download. With mobile
    // data alone the run ends without asking.
    DriverMobilePromptTest()
    {
        Engine::Application::InternetReachability(NetworkReachability::ReachableViaCarrierDataNetwork);
        assets->Script("assets").downloader = DownloaderScript::Reporting(3, kPromptBytes, {{3, kPromptBytes}});
    }

    // Starts the update and steps until the prompt is up.
    void StartUntilPrompt()
    {
        // The launcher must rest on its dialog before the driver starts; without that dialog the
        // run is aborted instead of prompting.
        panel = StartLauncherWithDialog([this] { player_.StepFrame(); });
        ASSERT_TRUE(panel);
        Driver();
        caller = UpdateCaller::Start(driver);
        ASSERT_TRUE(StepUntil([&] { return panel->title->text() == kMobileTitle; }));
    }

    static constexpr int64_t kPromptBytes = 13107200;  // 12.5 MiB
    Ref<PnlConfirmCs> panel;
    Ref<UpdateCaller> caller;
};

TEST_F(DriverMobilePromptTest, PromptShowsTheSizeAndTheDownloadStartsOnlyAfterConfirm)
{
    StartUntilPrompt();
    // 13107200 / (1024 * 1024) = 12.5, shown with two decimals as 12.50MB.
    EXPECT_EQ(panel->content->text(), "前方发现12.50MB新内容，马上更新吗？\n您当前不在WiFi网络环境。");
    EXPECT_EQ(panel->singleConfirmText->text(), "马上更新");
    // The prompt uses the layout with a single button, so the part with two buttons must be
    // hidden.
    EXPECT_TRUE(panel->singleGo->ActiveSelf());
    EXPECT_FALSE(panel->doubleGo->ActiveSelf());

    // Nobody has pressed the button yet, so after ten frames the run must still be waiting: no
    // download begun and the caller not ended.
    player_.StepFrames(10);
    EXPECT_EQ(assets->Count("assets: Begin()"), 0);
    EXPECT_TRUE(Lines(LogLevel::Info, "[HotUpdate] DownloadPackagesFiles").empty());
    EXPECT_FALSE(caller->ended);

    panel->singleConfirmButton->Press();
    ASSERT_TRUE(StepUntil([&] { return caller->ended; }));
    EXPECT_EQ(assets->Count("assets: Begin()"), 1);
    EXPECT_EQ(driver->result, UpdateResult(true, std::nullopt));
    EXPECT_EQ(log.Count(LogLevel::Warning, "No such trigger responser"), 0);
}

TEST_F(DriverMobilePromptTest, ConfirmAfterTheRunWasAbortedStartsNothing)
{
    StartUntilPrompt();
    // Ends the run while the prompt is still on screen, so its button can be pressed after the run
    // it belongs to is over.
    driver->AbortAllOperations();
    ASSERT_TRUE(StepUntil([&] { return caller->ended; }));
    EXPECT_EQ(driver->result, UpdateResult(false, "[HotUpdate] Abort Hot Update operation"));

    panel->singleConfirmButton->Press();
    // Gives a download wrongly set off by the late press a few frames to show itself.
    player_.StepFrames(3);
    EXPECT_EQ(assets->Count("assets: Begin()"), 0);
    // The run's table is not walked on either.
    EXPECT_TRUE(Lines(LogLevel::Info, "[HotUpdate] DownloadPackagesFiles").empty());
}

// No launcher is started, so there is no panel to ask on. The run has to abort by itself; if it
// waited for an answer, Update() would use up its 200 frames and report that the update did not
// end.
TEST_F(DriverMobilePromptTest, WithoutTheLauncherDialogTheRunEndsInsteadOfWaiting)
{
    Driver();
    EXPECT_EQ(Update(), UpdateResult(false, "[HotUpdate] Abort Hot Update operation"));
    EXPECT_EQ(log.Count(LogLevel::Error, "no confirm dialog"), 1);
    EXPECT_EQ(assets->Count("assets: Begin()"), 0);
}

}  // namespace
}  // namespace LauncherDriverTests
