/*
 * Checks the component that starts hot update runs from a setting and acts as their delegate when
 * none is given, along with its helpers for local versions, remote URLs and default initialize
 * parameters. The fixture points the application at a temporary built-in folder, so manifests and
 * settings are read from real files that the tests write. Started runs work against the scripted
 * asset manager and are stepped to their end or left waiting. The updater lists a run from its
 * start until it completes, and aborts those still listed when it is destroyed.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <string>
#include <vector>

#include "hotupdate/default_remote_services.h"
#include "hotupdate/platform_helper.h"
#include "hotupdate/res_pack_editor_helper.h"
#include "hotupdate/zuvo_hot_updater.h"
#include "platform/assets/operation_system.h"
#include "platform/core/exceptions.h"
#include "platform/engine/player_options.h"
#include "platform/resources/resources.h"
#include "tests/hotupdate/hot_update_test_support.h"

namespace HotUpdateTests {

namespace fs = std::filesystem;
using Engine::Ref;
using Engine::Assets::EFileSystemKind;
using Zuvo::Runtime::ZuvoHotUpdater;
using Zuvo::Runtime::ZuvoHotUpdateSetting;
using Strings = std::vector<std::string>;

// Counts the calls that reach the fourth form and drops packages named "skip".
class FilteringUpdater final : public ZuvoHotUpdater {
    ENGINE_TYPE(FilteringUpdater, "HotUpdateTests.FilteringUpdater", Zuvo::Runtime::ZuvoHotUpdater)

public:
    int32_t fourthFormCalls = 0;

    using ZuvoHotUpdater::StartHotUpdateOperation;
    // Overriding one overload would hide the inherited ones, so the using declaration above keeps
    // the other forms callable on this class. The base form still does the work.
    std::shared_ptr<ZuvoHotUpdateOperation> StartHotUpdateOperation(
        const PackageInfos& infos, Zuvo::Runtime::IHotUpdateDelegate& hotUpdateDelegate) override
    {
        ++fourthFormCalls;
        return ZuvoHotUpdater::StartHotUpdateOperation(infos, hotUpdateDelegate);
    }

protected:
    PackageInfos FilterPackageInfos(PackageInfos infos) override
    {
        // The list arrives by value, so it can be edited in place and returned.
        std::erase_if(infos, [](const auto& info) { return info->packageName() == "skip"; });
        return infos;
    }
};

// An updater with a Host setting over a built-in folder of the test's own.
class UpdaterTest : public HotUpdateFixture {
protected:
    // The process id in the folder name keeps test processes that run at the same time apart. The
    // folder is emptied first, so leftovers from an earlier run with the same id cannot answer a
    // lookup.
    UpdaterTest() : builtin_(fs::temp_directory_path() / ("hotupdate_updater_test_" + std::to_string(::getpid())))
    {
        fs::remove_all(builtin_);
        fs::create_directories(builtin_);
        // Configured before a test body runs, because the built-in lookups and the remote URLs
        // depend on these values; 1.4.2 comes back in the expected URLs.
        Engine::PlayerOptions options;
        options.builtinFolder = builtin_.string();
        options.appVersion = "1.4.2";
        Engine::Application::Configure(options);

        setting = Engine::NewObject<ZuvoHotUpdateSetting>();
        setting->playMode = EPlayMode::Host;
        setting->manifestPublicKey = "public-key";
        updater = Engine::SceneNode::Create("updater")->AddComponent<ZuvoHotUpdater>();
        // A run cannot be started before this is assigned; the test without a setting shows the
        // exception.
        updater->setting = setting;
    }
    ~UpdaterTest() override { fs::remove_all(builtin_); }

    void WriteBuiltin(const std::string& name, const std::string& contents)
    {
        // The temporary stream is closed at the end of the statement, so the file is complete
        // before a test reads it.
        std::ofstream(builtin_ / name, std::ios::binary) << contents;
    }

    // Fills in the name alone, which is enough for looking up a local version.
    static Zuvo::Runtime::PackageHotUpdateDetail Detail(std::string name) { return {std::move(name), {}, {}}; }

    fs::path builtin_;
    Ref<ZuvoHotUpdateSetting> setting;
    Ref<ZuvoHotUpdater> updater;
};

TEST_F(UpdaterTest, RunStartedWithAnArrayHasTheUpdaterAsDelegateAndIsListedUntilItCompletes)
{
    WriteBuiltin("BuildinFileManifest.json", R"({"BuildinVersions": [{"PackageName": "pkg", "Version": "3.0.0"}]})");
    const std::array<std::shared_ptr<Zuvo::Runtime::IPackageInfo>, 1> infos = {
        std::make_shared<TestPackageInfo>("pkg")};

    // No delegate is passed, so the updater answers the run's questions itself, including the one
    // about the local version.
    auto run = updater->StartHotUpdateOperation(std::span(infos));
    ASSERT_EQ(updater->operations().size(), 1u);
    // The list holds runs by their IAbortable base, so the run's pointer is converted to the same
    // base before the addresses are compared.
    EXPECT_EQ(updater->operations()[0].get(), static_cast<Zuvo::Runtime::IAbortable*>(run.get()));

    ASSERT_TRUE(RunToEnd(run));
    EXPECT_EQ(run->Status(), EOperationStatus::Succeed) << run->Error();
    // The built-in manifest answered the version: no server request.
    EXPECT_EQ(assets->Count("pkg: UpdateManifestAsync(3.0.0, 60)"), 1);
    EXPECT_EQ(assets->Count("pkg: RequestVersionAsync(true, 60)"), 0);
    // The list is checked one frame after the end, to give the run's completion time to reach the
    // updater.
    player.StepFrame();
    EXPECT_TRUE(updater->operations().empty());
}

TEST_F(UpdaterTest, DestroyingTheUpdaterAbortsEveryRunInStartOrder)
{
    // Neither initialization ever finishes, so both runs are still listed when the updater goes.
    assets->Script("first").initialize = ScriptedResult::After(ScriptedResult::kNever);
    assets->Script("second").initialize = ScriptedResult::After(ScriptedResult::kNever);
    auto first = updater->StartHotUpdateOperation(Infos({"first"}));
    auto second = updater->StartHotUpdateOperation(Infos({"second"}));
    player.StepFrame();
    // Drops the create and initialize entries, which leaves only what the destruction causes.
    assets->ClearJournal();

    // Must abort through each run's own Abort(), which starts the package cleanup. The Ref still
    // reaches the object afterwards, so its emptied list can be read.
    Engine::DestroyImmediate(updater);
    EXPECT_TRUE(updater->operations().empty());
    for (const auto& run : {first, second}) {
        EXPECT_EQ(run->Status(), EOperationStatus::Failed);
        EXPECT_EQ(run->Error(), "[HotUpdate] Abort Hot Update operation");
        EXPECT_TRUE(run->isAborted());
    }
    // The destroys follow the order in which the runs were started.
    EXPECT_EQ(assets->Journal(), (Strings{"first: DestroyAsync()", "second: DestroyAsync()"}));
    player.StepFrames(3);  // the runs' completions find the updater gone
    EXPECT_FALSE(assets->ContainsPackage("first"));
    EXPECT_FALSE(assets->ContainsPackage("second"));
}

TEST_F(UpdaterTest, RunTakesLimitsAndManifestKeyFromTheSetting)
{
    // Both values differ from the setting's defaults of 10 and 3, so CreateDownloader(4, 1, 60)
    // proves that they came from this setting. They are set before the start.
    setting->downloadingMax = 4;
    setting->retryDownloadTimes = 1;
    auto run = updater->StartHotUpdateOperation(Infos({"pkg"}));
    ASSERT_TRUE(RunToEnd(run));
    EXPECT_EQ(assets->Count("pkg: CreateDownloader(4, 1, 60)"), 1);
    // Guards the dereference on the next line. The key expected there was put into the setting by
    // the fixture.
    ASSERT_TRUE(assets->Package("pkg")->LastInitializeParameters().has_value());
    EXPECT_EQ(assets->Package("pkg")->LastInitializeParameters()->manifestPublicKey, "public-key");
}

// Each pair holds the mode written in the setting, then the mode the run must get.
class UpdaterPlayModeTest : public UpdaterTest,
                            public ::testing::WithParamInterface<std::pair<EPlayMode, EPlayMode>> {};

TEST_P(UpdaterPlayModeTest, OnlyOfflineStaysAsSetEveryOtherModeRunsAsHost)
{
    const auto [configured, expected] = GetParam();
    setting->playMode = configured;
    EXPECT_EQ(setting->GetRuntimePlayMode(), expected);
    // The mapped mode has to reach the run as well. An empty list is enough, as no package then
    // needs parameters for the mode.
    EXPECT_EQ(updater->StartHotUpdateOperation(Infos({}))->playMode(), expected);
}

INSTANTIATE_TEST_SUITE_P(PlayModes, UpdaterPlayModeTest,
                         ::testing::Values(std::pair{EPlayMode::EditorSimulate, EPlayMode::Host},
                                           std::pair{EPlayMode::Offline, EPlayMode::Offline},
                                           std::pair{EPlayMode::Host, EPlayMode::Host},
                                           std::pair{EPlayMode::Web, EPlayMode::Host},
                                           std::pair{EPlayMode::Custom, EPlayMode::Host}));

TEST_F(UpdaterTest, StartingWithoutASettingRaisesAndStartsNothing)
{
    updater->setting = nullptr;
    try {
        updater->StartHotUpdateOperation(Infos({"pkg"}));
        // Reached only if the start did not throw.
        FAIL() << "a run needs a setting";
    } catch (const Engine::InvalidOperationException& error) {
        EXPECT_STREQ(error.what(), "ZuvoHotUpdater has no setting");
    }
    EXPECT_TRUE(updater->operations().empty());
    // The exception comes before the run is handed to the operation system, so no run is left
    // there without an owner in the updater's list.
    EXPECT_EQ(Engine::Assets::OperationSystem::Main().GameOperationCount(), 0u);
}

// A run is listed only once its start has succeeded. One that never started would never complete,
// and completion is what takes a run off the list.
TEST_F(UpdaterTest, StartRefusedByTheManagerIsNotListed)
{
    assets->Shutdown();
    EXPECT_THROW(updater->StartHotUpdateOperation(Infos({"pkg"})), Engine::InvalidOperationException);
    EXPECT_TRUE(updater->operations().empty());
}

TEST_F(UpdaterTest, EveryFormReachesTheOverridableFourthAndItsFilter)
{
    Ref<FilteringUpdater> filtering = Engine::SceneNode::Create("filtering")->AddComponent<FilteringUpdater>();
    filtering->setting = setting;
    const auto infos = Infos({"skip", "keep"});

    // A view of the same packages, which selects the array forms below, while passing the vector
    // itself selects another.
    const std::span<const std::shared_ptr<Zuvo::Runtime::IPackageInfo>> array(infos);
    auto first = filtering->StartHotUpdateOperation(array);
    auto second = filtering->StartHotUpdateOperation(infos);
    auto third = filtering->StartHotUpdateOperation(delegate, array);
    // Three different forms were called once each, and each one must end in the overridden form. A
    // form that went around it would also miss the filter.
    EXPECT_EQ(filtering->fourthFormCalls, 3);
    for (const auto& run : {first, second, third}) {
        ASSERT_EQ(run->infos().size(), 1u);
        EXPECT_EQ(run->infos()[0]->packageName(), "keep");
    }
    // Only the third run reports to the test's delegate.
    ASSERT_TRUE(RunToEnd(third));
    // The first two runs report to the updater, so a second entry here would mean that a run was
    // given the wrong delegate.
    EXPECT_EQ(std::count(delegate.calls.begin(), delegate.calls.end(), "OnInitializedAllPackages"), 1);
}

TEST_F(UpdaterTest, LocalVersionIsTheFirstExactRecordOfTheBuiltinManifest)
{
    // pkg is listed twice on purpose: the first record wins, so the answer is 1.0.0 and not 2.0.0.
    // Names are compared with case, so PKG finds nothing, and an unknown name gives none rather
    // than an empty version.
    WriteBuiltin("BuildinFileManifest.json", R"({"BuildinVersions": [
        {"PackageName": "pkg", "Version": "1.0.0"},
        {"PackageName": "pkg", "Version": "2.0.0"},
        {"PackageName": "other", "Version": "5.0.0"}]})");
    EXPECT_EQ(updater->GetLocalVersion(Detail("pkg")), "1.0.0");
    EXPECT_EQ(updater->GetLocalVersion(Detail("other")), "5.0.0");
    EXPECT_EQ(updater->GetLocalVersion(Detail("PKG")), std::nullopt);
    EXPECT_EQ(updater->GetLocalVersion(Detail("missing")), std::nullopt);
}

TEST_F(UpdaterTest, MissingBuiltinManifestGivesNoneAndIsLookedForAgain)
{
    // A failed lookup must not be remembered: once the file is there, the next call finds it.
    EXPECT_EQ(updater->GetLocalVersion(Detail("pkg")), std::nullopt);
    WriteBuiltin("BuildinFileManifest.json", R"({"BuildinVersions": [{"PackageName": "pkg", "Version": "7.0.0"}]})");
    EXPECT_EQ(updater->GetLocalVersion(Detail("pkg")), "7.0.0");
}

TEST_F(UpdaterTest, SettingIsReadFromItsStoredForm)
{
    // The setting is loaded by its bare name from the JSON file in the built-in folder. The stored
    // mode 1 must read as Offline, and the stored 0 retries must stay 0 rather than turn into the
    // default 3.
    WriteBuiltin("HotUpdate.json",
                 R"({"playMode": 1, "downloadingMax": 6, "retryDownloadTimes": 0, "manifestPublicKey": "ab"})");
    const auto stored = Engine::Resources::Load<ZuvoHotUpdateSetting>("HotUpdate");
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->playMode, EPlayMode::Offline);
    EXPECT_EQ(stored->downloadingMax, 6);
    EXPECT_EQ(stored->retryDownloadTimes, 0);
    EXPECT_EQ(stored->manifestPublicKey, "ab");

    const auto defaults = Engine::NewObject<ZuvoHotUpdateSetting>();
    // A fresh setting holds EditorSimulate, which a run started through the updater plays as Host.
    EXPECT_EQ(defaults->playMode, EPlayMode::EditorSimulate);
    EXPECT_EQ(defaults->downloadingMax, 10);
    EXPECT_EQ(defaults->retryDownloadTimes, 3);
}

// A fallback host of none and an empty one are treated alike: both give the main host's URL. The
// name becomes part of the test's name.
struct RemoteServicesCase {
    const char* name;
    std::optional<std::string> fallbackHost;
    std::string expectedFallback;
    friend void PrintTo(const RemoteServicesCase& value, std::ostream* out) { *out << value.name; }
};

class DefaultRemoteServicesTest : public UpdaterTest, public ::testing::WithParamInterface<RemoteServicesCase> {};

// The parts are joined by slashes: host, platform name, app version, file. The version comes from
// the options the fixture configured, which is why this suite builds on the updater's fixture.
TEST_P(DefaultRemoteServicesTest, UrlsAreHostPlatformAppVersionAndFile)
{
    Zuvo::Runtime::DefaultRemoteServices services("http://cdn.example", GetParam().fallbackHost);
    EXPECT_EQ(services.GetRemoteMainURL("game.version"), "http://cdn.example/Android/1.4.2/game.version");
    EXPECT_EQ(services.GetRemoteFallbackURL("game.version"), GetParam().expectedFallback);
}

INSTANTIATE_TEST_SUITE_P(
    Hosts, DefaultRemoteServicesTest,
    ::testing::Values(
        RemoteServicesCase{"NoFallback", std::nullopt, "http://cdn.example/Android/1.4.2/game.version"},
        RemoteServicesCase{"EmptyFallback", "", "http://cdn.example/Android/1.4.2/game.version"},
        RemoteServicesCase{"OwnFallback", "http://backup.example", "http://backup.example/Android/1.4.2/game.version"}),
    [](const ::testing::TestParamInfo<RemoteServicesCase>& info) { return std::string(info.param.name); });

class DefaultParametersTest : public HotUpdateFixture {};

TEST_F(DefaultParametersTest, ParametersFollowThePlayMode)
{
    TestPackageInfo info("pkg");
    auto remote = std::make_shared<Zuvo::Runtime::DefaultRemoteServices>("http://cdn.example");
    info.remoteServices(remote);
    using Zuvo::Runtime::DefaultHotUpdate;

    // The run is only made, not started: it serves as the source of the play mode for the
    // defaults.
    auto offline = DefaultHotUpdate::GetInitializeParameters(*MakeRun({}, EPlayMode::Offline), info);
    ASSERT_TRUE(offline);
    EXPECT_EQ(offline->playMode, EPlayMode::Offline);
    EXPECT_EQ(offline->manifestPublicKey, "test-key");
    ASSERT_EQ(offline->fileSystems.size(), 1u);
    EXPECT_EQ(offline->fileSystems[0].kind, EFileSystemKind::Builtin);
    EXPECT_EQ(offline->fileSystems[0].rootDirectory, "");

    auto host = DefaultHotUpdate::GetInitializeParameters(*MakeRun({}, EPlayMode::Host), info);
    ASSERT_TRUE(host);
    // The positions are part of the check: the built-in file system comes first, then the cache,
    // which carries the package's remote services.
    ASSERT_EQ(host->fileSystems.size(), 2u);
    EXPECT_EQ(host->fileSystems[0].kind, EFileSystemKind::Builtin);
    EXPECT_EQ(host->fileSystems[1].kind, EFileSystemKind::Cache);
    EXPECT_EQ(host->fileSystems[1].remoteServices, remote);
    // No decryption was set on the package info, so none may appear here.
    EXPECT_FALSE(host->fileSystems[1].decryption);

    // Web gets a single file system that reads from the remote services, with its cache turned on
    // and no built-in one beside it.
    auto web = DefaultHotUpdate::GetInitializeParameters(*MakeRun({}, EPlayMode::Web), info);
    ASSERT_TRUE(web);
    ASSERT_EQ(web->fileSystems.size(), 1u);
    EXPECT_EQ(web->fileSystems[0].kind, EFileSystemKind::WebRemote);
    EXPECT_EQ(web->fileSystems[0].remoteServices, remote);
    EXPECT_TRUE(web->fileSystems[0].webCacheEnabled);

    // Custom gives none, while editor simulation below throws. A run turns the first into an "is
    // null" error and the second into an error with the exception's text.
    EXPECT_FALSE(DefaultHotUpdate::GetInitializeParameters(*MakeRun({}, EPlayMode::Custom), info));
    try {
        DefaultHotUpdate::GetInitializeParameters(*MakeRun({}, EPlayMode::EditorSimulate), info);
        FAIL() << "editor simulation is refused in the app";
    } catch (const Engine::InvalidOperationException& error) {
        EXPECT_STREQ(error.what(), "Only support in Quarn editor !");
    }
}

TEST(EditTimePieces, AnswerAsTheAppDoes)
{
    // The same name forms the platform part of the remote URLs.
    EXPECT_EQ(Zuvo::Runtime::PlatformHelper::GetPlatformName(), "Android");
    try {
        // Raises the same text as the default parameters do for editor simulation.
        Zuvo::Runtime::ResPackEditorHelper::GetCollectAsset("pkg");
        FAIL() << "collecting assets is edit-time only";
    } catch (const Engine::InvalidOperationException& error) {
        EXPECT_STREQ(error.what(), "Only support in Quarn editor !");
    }
}

}  // namespace HotUpdateTests
