/*
 * Drives whole hot update runs against a scripted asset manager and a recording delegate, then
 * checks states, errors, log lines and the order of calls on both. A test scripts its packages and
 * delegate answers, starts a run, and steps player frames until the run ends or reaches a wanted
 * state. The steps are initialize, version, manifest, cache clear, downloader creation and
 * download, with early ends for offline mode and for runs that have nothing to download. The
 * delegate normally lets the run go on from its callbacks; a callback named in delegate.held makes
 * the run wait until the test calls Continue. Failures and direct aborts also destroy the packages
 * created so far, which the asset journal makes visible.
 */
#include <gtest/gtest.h>

#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

#include "hotupdate/zuvo_hot_update_operation.h"
#include "tests/hotupdate/hot_update_test_support.h"

namespace HotUpdateTests {

using Engine::LogLevel;
using Engine::Assets::Testing::DownloaderScript;
using Engine::Assets::InitializeParameters;
using Strings = std::vector<std::string>;

// Adds nothing to the fixture; the parameterised suites derive from it to combine the same setup
// with their own case type.
class RunTest : public HotUpdateFixture {};

// With no packages there is nothing to wait for, so the whole chain finishes inside StartRun and
// no frame is stepped. The log has no DownloadPackagesFiles line, because a total of zero files
// leads from the downloader step straight to Done.
TEST_F(RunTest, EmptyPackageListSucceedsWithinItsStart)
{
    auto run = StartRun({});
    EXPECT_EQ(run->Status(), EOperationStatus::Succeed);
    EXPECT_EQ(run->currentState(), EHotUpdateState::Done);
    EXPECT_EQ(InfoLines(), (Strings{"[HotUpdate] InitializePackages",
                                    "[HotUpdate] RequestPackagesVersion. Handling Count:0",
                                    "[HotUpdate] UpdatePackagesManifest. Handling Count: 0",
                                    "Updated all package manifest",
                                    "[HotUpdate] ClearPackagesCache. Handling Count: 0",
                                    "Cleared all package cache",
                                    "[HotUpdate] CreatePackagesDownloader. Handling Count: 0",
                                    "[HotUpdate] Process Succeed!"}));
    EXPECT_TRUE(assets->Journal().empty());
}

TEST_F(RunTest, HostRunWalksEveryStepInRunOrder)
{
    // meta gets only a local version and game only a remote one. Both versions are therefore known
    // without the server, which is why no RequestVersionAsync appears in the journal.
    delegate.localVersions["meta"] = "1.0.0";
    delegate.remoteVersions["game"] = "2.0.0";
    // The first two arguments are the total files and bytes; the pairs are successive reports of
    // files and bytes done so far.
    assets->Script("game").downloader = DownloaderScript::Reporting(2, 30, {{1, 10}, {2, 30}});

    auto run = StartRun({"meta", "game"});
    ASSERT_TRUE(RunToEnd(run));
    EXPECT_EQ(run->Status(), EOperationStatus::Succeed) << run->Error();

    // The whole journal is compared, so an extra or reordered call fails too. Packages are handled
    // in the order given to StartRun, and one package is created and initialized before the next
    // is created. meta has no files, yet its downloader also begins, because the decision to
    // download rests on the total over all packages.
    EXPECT_EQ(assets->Journal(),
              (Strings{"CreatePackage(meta)", "meta: InitializeAsync(Host)", "CreatePackage(game)",
                       "game: InitializeAsync(Host)", "meta: UpdateManifestAsync(1.0.0, 60)",
                       "game: UpdateManifestAsync(2.0.0, 60)", "meta: ClearCacheAsync(ClearUnusedBundleFiles)",
                       "game: ClearCacheAsync(ClearUnusedBundleFiles)", "meta: CreateDownloader(10, 3, 60)",
                       "game: CreateDownloader(10, 3, 60)", "meta: Begin()", "game: Begin()"}));
    // GetLocalVersion is missing for game because its remote version already settled the matter.
    // Each OnDownloadProgress matches one scripted report, so meta contributes none.
    EXPECT_EQ(delegate.calls,
              (Strings{"GetInitializeParameters meta", "GetInitializeParameters game", "OnInitializedAllPackages",
                       "GetRemoteVersion meta", "GetLocalVersion meta", "GetRemoteVersion game",
                       "OnRequestedAllPackagesVersion", "OnUpdatedAllPackagesManifest", "OnClearedAllPackagesCache",
                       "OnCreatedAllPackagesDownloader", "OnDownloadProgress game", "OnDownloadProgress game",
                       "OnDownloadedAllPackagesFiles"}));

    // Totals are sums over the packages: 0 + 2 files and 0 + 30 bytes.
    EXPECT_EQ(run->totalDownloadCount(), 2);
    EXPECT_EQ(run->totalDownloadBytes(), 30);
    EXPECT_EQ(run->currentDownloadCount(), 2);
    EXPECT_EQ(run->currentDownloadBytes(), 30);
    EXPECT_EQ(run->currentState(), EHotUpdateState::Done);
    ASSERT_EQ(run->handlingPackageDetails().size(), 2u);
    EXPECT_EQ(run->handlingPackageDetails().Find("game")->get()->requestedVersion, "2.0.0");

    EXPECT_EQ(InfoLines("Create downloader"), (Strings{"Create downloader for meta total count:0 total bytes:0",
                                                       "Create downloader for game total count:2 total bytes:30"}));
    EXPECT_EQ(InfoLines("Package game"), (Strings{"Package game download progress : 1/2 10/30",
                                                  "Package game download progress : 2/2 30/30"}));
    EXPECT_EQ(InfoLines("Total"),
              (Strings{"Total download progress : 1/2 10/30", "Total download progress : 2/2 30/30"}));
    EXPECT_EQ(InfoLines("[HotUpdate] DownloadPackagesFiles"),
              (Strings{"[HotUpdate] DownloadPackagesFiles. Handling Count: 2"}));
}

TEST_F(RunTest, OfflineRunEndsAfterTheManifestsWithoutCacheOrDownloads)
{
    auto run = StartRun({"pkg"}, EPlayMode::Offline);
    ASSERT_TRUE(RunToEnd(run));
    EXPECT_EQ(run->Status(), EOperationStatus::Succeed);
    EXPECT_EQ(assets->Count("pkg: InitializeAsync(Offline)"), 1);
    EXPECT_EQ(assets->Count("pkg: ClearCacheAsync(ClearUnusedBundleFiles)"), 0);
    EXPECT_EQ(assets->Count("pkg: CreateDownloader(10, 3, 60)"), 0);
    // An offline run succeeds without the cache and downloader callbacks, so code that waits for
    // one of those to detect the end would wait forever.
    EXPECT_EQ(delegate.calls.back(), "OnUpdatedAllPackagesManifest");
}

// The default script gives a downloader without files. Both packages together have nothing to
// fetch, so the downloaders are created but not begun, and the run ends without a download
// callback.
TEST_F(RunTest, NothingToDownloadEndsRightAfterTheDownloaders)
{
    auto run = StartRun({"a", "b"});
    ASSERT_TRUE(RunToEnd(run));
    EXPECT_EQ(run->Status(), EOperationStatus::Succeed);
    EXPECT_EQ(assets->Count("a: CreateDownloader(10, 3, 60)"), 1);
    EXPECT_EQ(assets->Count("a: Begin()"), 0);
    EXPECT_EQ(delegate.calls.back(), "OnCreatedAllPackagesDownloader");
    EXPECT_TRUE(InfoLines("[HotUpdate] DownloadPackagesFiles").empty());
}

struct VersionCase {
    const char* name;
    // None and an empty string are different answers: none moves on to the local version, while an
    // empty string counts as given and moves on to the server.
    std::optional<std::string> remote;
    std::optional<std::string> local;
    // True when the run is expected to send one version request for the package.
    bool asksServer;
    std::string requested;
    // googletest finds this overload and prints the case name in failure messages instead of the
    // raw bytes of the struct.
    friend void PrintTo(const VersionCase& value, std::ostream* out) { *out << value.name; }
};

class RunVersionTest : public RunTest, public ::testing::WithParamInterface<VersionCase> {};

TEST_P(RunVersionTest, RemoteThenLocalThenServer)
{
    const VersionCase& version = GetParam();
    delegate.remoteVersions["pkg"] = version.remote;
    delegate.localVersions["pkg"] = version.local;
    // No delegate answer in the cases uses 9.9.9, so seeing it as the requested version proves
    // that it came from the server.
    assets->Script("pkg").packageVersion = "9.9.9";

    auto run = StartRun({"pkg"});
    ASSERT_TRUE(RunToEnd(run));
    EXPECT_EQ(run->Status(), EOperationStatus::Succeed);
    EXPECT_EQ(assets->Count("pkg: RequestVersionAsync(true, 60)"), version.asksServer ? 1 : 0);
    EXPECT_EQ(run->handlingPackageDetails().Find("pkg")->get()->requestedVersion, version.requested);
    EXPECT_EQ(assets->Count("pkg: UpdateManifestAsync(" + version.requested + ", 60)"), 1);
    // The local version is asked only when the remote one is none.
    EXPECT_EQ(std::count(delegate.calls.begin(), delegate.calls.end(), "GetLocalVersion pkg"),
              version.remote.has_value() ? 0 : 1);
}

// In EmptyRemoteStandsAndAsksTheServer the remote answer "" has a value, so the local 1.1.0 is not
// asked for; being empty, it then sends the run to the server, which gives 9.9.9. Treating empty
// like none would have produced 1.1.0 instead.
INSTANTIATE_TEST_SUITE_P(
    Versions, RunVersionTest,
    ::testing::Values(VersionCase{"LocalWhenRemoteIsNone", std::nullopt, "1.1.0", false, "1.1.0"},
                      VersionCase{"ServerWhenBothAreNone", std::nullopt, std::nullopt, true, "9.9.9"},
                      VersionCase{"ServerWhenLocalIsEmpty", std::nullopt, "", true, "9.9.9"},
                      VersionCase{"EmptyRemoteStandsAndAsksTheServer", "", "1.1.0", true, "9.9.9"},
                      VersionCase{"RemoteWins", "2.0.0", "1.1.0", false, "2.0.0"}),
    [](const ::testing::TestParamInfo<VersionCase>& info) { return std::string(info.param.name); });

TEST_F(RunTest, EditorSimulationRunUsesTheSimulateVersionWithoutAsking)
{
    // The delegate has to supply parameters itself, since the defaults refuse this mode, as the
    // DefaultsRefuseEditorSimulation case shows.
    delegate.parameters = [](const Zuvo::Runtime::IPackageInfo&) { return InitializeParameters::Offline("key"); };
    auto run = StartRun({"pkg"}, EPlayMode::EditorSimulate);
    ASSERT_TRUE(RunToEnd(run));
    EXPECT_EQ(run->Status(), EOperationStatus::Succeed);
    EXPECT_EQ(run->handlingPackageDetails().Find("pkg")->get()->requestedVersion, "Simulate");
    EXPECT_EQ(assets->Count("pkg: UpdateManifestAsync(Simulate, 60)"), 1);
    EXPECT_EQ(std::count(delegate.calls.begin(), delegate.calls.end(), "GetRemoteVersion pkg"), 0);
}

TEST_F(RunTest, RunTotalsFollowEachDownloadersLatestReport)
{
    // Reports are cumulative per downloader, so a newer one replaces the older one in the run's
    // totals. Adding them up would give 5 + 15 + 20 = 40 bytes for package a, which has only 20.
    assets->Script("a").downloader = DownloaderScript::Reporting(2, 20, {{0, 5}, {1, 15}, {2, 20}});
    assets->Script("b").downloader = DownloaderScript::Reporting(2, 40, {{1, 30}, {2, 40}});
    auto run = StartRun({"a", "b"});
    int32_t progressChecks = 0;
    // Set after StartRun because the lambda needs the run; progress arrives only in later frames.
    // The check runs inside the callback, so the totals must already be updated when the delegate
    // is told.
    delegate.onCall = [&](const std::string& call) {
        if (!call.starts_with("OnDownloadProgress")) return;
        int32_t count = 0;
        int64_t bytes = 0;
        for (const auto& [name, detail] : run->handlingPackageDetails()) {
            // The downloader can be used without a null check because downloads begin only after
            // the earlier step has created one for each package.
            count += detail->downloader->CurrentDownloadCount();
            bytes += detail->downloader->CurrentDownloadBytes();
        }
        EXPECT_EQ(run->currentDownloadCount(), count);
        EXPECT_EQ(run->currentDownloadBytes(), bytes);
        ++progressChecks;
    };
    ASSERT_TRUE(RunToEnd(run));
    EXPECT_EQ(run->Status(), EOperationStatus::Succeed);
    // Three reports from a and two from b. Without this count the test would also pass if the
    // callback did not fire at all.
    EXPECT_EQ(progressChecks, 5);
    EXPECT_EQ(run->currentDownloadCount(), 4);
    EXPECT_EQ(run->currentDownloadBytes(), 60);
}

TEST_F(RunTest, AbortDuringDownloadsCancelsAndDestroysEveryPackage)
{
    DownloaderScript slow = DownloaderScript::Reporting(9, 90, {});
    // Gives reports {1, 10} to {9, 90}, enough to keep both downloads unfinished when the abort
    // comes one frame later.
    for (int32_t file = 1; file <= 9; ++file) slow.progress.push_back({file, file * 10});
    assets->Script("a").downloader = slow;
    assets->Script("b").downloader = slow;
    auto run = StartRun({"a", "b"});
    ASSERT_TRUE(RunUntilState(run, EHotUpdateState::DownloadPackagesFiles));
    player.StepFrame();

    // Status, error, Cancel and DestroyAsync are all in effect when Abort returns. Only the
    // removal from the manager needs further frames, because it follows the asynchronous destroy.
    run->Abort();
    EXPECT_EQ(run->Status(), EOperationStatus::Failed);
    EXPECT_EQ(run->Error(), "[HotUpdate] Abort Hot Update operation");
    EXPECT_TRUE(run->isAborted());
    // An abort has no state of its own: the run keeps the state it was in, so callers must look at
    // the status or isAborted().
    EXPECT_EQ(run->currentState(), EHotUpdateState::DownloadPackagesFiles);
    EXPECT_EQ(assets->Count("a: Cancel()"), 1);
    EXPECT_EQ(assets->Count("b: Cancel()"), 1);
    EXPECT_EQ(assets->Count("a: DestroyAsync()"), 1);
    EXPECT_EQ(assets->Count("b: DestroyAsync()"), 1);

    player.StepFrames(3);
    EXPECT_FALSE(assets->ContainsPackage("a"));
    EXPECT_FALSE(assets->ContainsPackage("b"));
    // rfind with position 0 tests for a prefix. The last recorded callback is still a progress
    // report, although three more frames have passed.
    EXPECT_EQ(delegate.calls.back().rfind("OnDownloadProgress", 0), 0u) << "no callback after the abort";

    run->Abort();  // done: nothing more
    EXPECT_EQ(assets->Count("a: DestroyAsync()"), 1);
}

TEST_F(RunTest, FailureOfTheSecondPackageStopsTheStepAndDestroysTheRegisteredOnes)
{
    assets->Script("b").initialize = ScriptedResult::Failed("b init failed");
    auto run = StartRun({"a", "b", "c"});
    ASSERT_TRUE(RunToEnd(run));
    EXPECT_EQ(run->Status(), EOperationStatus::Failed);
    EXPECT_EQ(run->Error(), "b init failed");
    EXPECT_EQ(run->currentState(), EHotUpdateState::InitializePackages);
    // c does not appear, since the step stops at the first failure. b is destroyed although its
    // initialization failed, because it was already registered. Removal comes after the destroys,
    // so both packages stay known to the manager while they are being destroyed.
    EXPECT_EQ(assets->Journal(),
              (Strings{"CreatePackage(a)", "a: InitializeAsync(Host)", "CreatePackage(b)", "b: InitializeAsync(Host)",
                       "a: DestroyAsync()", "b: DestroyAsync()", "RemovePackage(a)", "RemovePackage(b)"}));
    EXPECT_FALSE(assets->ContainsPackage("a"));
    EXPECT_FALSE(assets->ContainsPackage("b"));
}

struct InitializeFailureCase {
    const char* name;
    EPlayMode playMode;
    // Prepares the delegate or the manager before the run starts; a case that relies on the
    // defaults leaves both alone.
    std::function<void(RecordingDelegate&, ScriptedAssetManager&)> setUp;
    std::string error;
    friend void PrintTo(const InitializeFailureCase& value, std::ostream* out) { *out << value.name; }
};

class RunInitializeFailureTest : public RunTest, public ::testing::WithParamInterface<InitializeFailureCase> {};

TEST_P(RunInitializeFailureTest, FailsTheRunWithItsText)
{
    const InitializeFailureCase& failure = GetParam();
    failure.setUp(delegate, *assets);
    auto run = StartRun({"pkg"}, failure.playMode);
    ASSERT_TRUE(RunToEnd(run));
    EXPECT_EQ(run->Status(), EOperationStatus::Failed);
    EXPECT_EQ(run->Error(), failure.error);
    EXPECT_EQ(run->currentState(), EHotUpdateState::InitializePackages);
    // Holds even for the cases where no initialization was started: the package is registered
    // before its parameters are asked for, so there is one to clean up.
    EXPECT_EQ(assets->Count("pkg: DestroyAsync()"), 1);
}

// Problems with the parameters or a missing operation are reported with the package name and play
// mode in front, while the error of an operation that ran is passed on bare, as in
// ManagerOperationFails. The defaults refuse the two unsupported modes differently: Custom yields
// no parameters, EditorSimulate raises an error whose text is included.
INSTANTIATE_TEST_SUITE_P(
    InitializeFailures, RunInitializeFailureTest,
    ::testing::Values(
        InitializeFailureCase{"ParametersThrow", EPlayMode::Host,
                              [](RecordingDelegate& d, ScriptedAssetManager&) {
                                  // The return type must be spelled out: a lambda that only throws
                                  // would be deduced as void and could not be stored as a function
                                  // returning an optional.
                                  d.parameters = [](const Zuvo::Runtime::IPackageInfo&)
                                      -> std::optional<InitializeParameters> { throw std::runtime_error("boom"); };
                              },
                              "pkg Host initializeParameters error: boom"},
        InitializeFailureCase{"ParametersNone", EPlayMode::Host,
                              [](RecordingDelegate& d, ScriptedAssetManager&) {
                                  d.parameters = [](const Zuvo::Runtime::IPackageInfo&) { return std::nullopt; };
                              },
                              "pkg Host initializeParameters is null"},
        InitializeFailureCase{"NoOperation", EPlayMode::Host,
                              [](RecordingDelegate&, ScriptedAssetManager& a) {
                                  // The manager hands back no operation at all, which is distinct
                                  // from an operation that ends in failure.
                                  a.Script("pkg").initializeGivesNone = true;
                              },
                              "pkg Host initializationOperation is null"},
        InitializeFailureCase{"DefaultsRefuseCustom", EPlayMode::Custom,
                              [](RecordingDelegate&, ScriptedAssetManager&) {},
                              "pkg Custom initializeParameters is null"},
        InitializeFailureCase{"DefaultsRefuseEditorSimulation", EPlayMode::EditorSimulate,
                              [](RecordingDelegate&, ScriptedAssetManager&) {},
                              "pkg EditorSimulate initializeParameters error: Only support in Quarn editor !"},
        InitializeFailureCase{"ManagerOperationFails", EPlayMode::Host,
                              [](RecordingDelegate&, ScriptedAssetManager& a) {
                                  a.Script("pkg").initialize = ScriptedResult::Failed("no public key");
                              },
                              "no public key"}),
    [](const ::testing::TestParamInfo<InitializeFailureCase>& info) { return std::string(info.param.name); });

struct StepFailureCase {
    const char* name;
    std::function<void(Engine::Assets::Testing::PackageScript&)> setUp;
    // The state the run must still report after it failed; a failure does not move it on to
    // another one.
    EHotUpdateState failedIn;
    std::string error;
    friend void PrintTo(const StepFailureCase& value, std::ostream* out) { *out << value.name; }
};

class RunStepFailureTest : public RunTest, public ::testing::WithParamInterface<StepFailureCase> {};

TEST_P(RunStepFailureTest, FailsWithTheSubOperationsErrorAndUnregistersThePackage)
{
    const StepFailureCase& failure = GetParam();
    // The delegate's versions are left unset, so the run has to ask the server; the VersionRequest
    // case depends on that.
    failure.setUp(assets->Script("pkg"));
    auto run = StartRun({"pkg"});
    ASSERT_TRUE(RunToEnd(run));
    EXPECT_EQ(run->Status(), EOperationStatus::Failed);
    EXPECT_EQ(run->Error(), failure.error);
    EXPECT_EQ(run->currentState(), failure.failedIn);
    EXPECT_EQ(assets->Count("pkg: DestroyAsync()"), 1);
    // The run reports Failed before the cleanup is certain to be over; these frames let the
    // destroy finish and the package be removed.
    player.StepFrames(2);
    EXPECT_FALSE(assets->ContainsPackage("pkg"));
}

// CacheClearWithoutText fails with an empty text, and the run is Failed with an empty Error() as
// well. An empty error therefore does not mean success; only the status tells.
INSTANTIATE_TEST_SUITE_P(
    StepFailures, RunStepFailureTest,
    ::testing::Values(
        StepFailureCase{"VersionRequest",
                        [](auto& s) { s.requestVersion = ScriptedResult::Failed("version file 404"); },
                        EHotUpdateState::RequestPackagesVersion, "version file 404"},
        StepFailureCase{"ManifestUpdate", [](auto& s) { s.updateManifest = ScriptedResult::Failed("bad signature"); },
                        EHotUpdateState::UpdatePackagesManifest, "bad signature"},
        StepFailureCase{"CacheClearWithoutText", [](auto& s) { s.clearCache = ScriptedResult::Failed(""); },
                        EHotUpdateState::ClearPackagesCache, ""},
        StepFailureCase{"Download",
                        [](auto& s) {
                            s.downloader = DownloaderScript::FailingOn(1, 10, "b1.bundle", "HTTP 404");
                        },
                        EHotUpdateState::DownloadPackagesFiles, "HTTP 404"}),
    [](const ::testing::TestParamInfo<StepFailureCase>& info) { return std::string(info.param.name); });

// The package, file and error text arrive as separate fields, whereas the log joins the same three
// into one line.
TEST_F(RunTest, DownloadErrorsReachTheDelegateUnchanged)
{
    assets->Script("pkg").downloader = DownloaderScript::FailingOn(1, 10, "b1.bundle", "HTTP 500");
    auto run = StartRun({"pkg"});
    ASSERT_TRUE(RunToEnd(run));
    ASSERT_EQ(delegate.downloadErrors.size(), 1u);
    EXPECT_EQ(delegate.downloadErrors[0].packageName, "pkg");
    EXPECT_EQ(delegate.downloadErrors[0].fileName, "b1.bundle");
    EXPECT_EQ(delegate.downloadErrors[0].errorText, "HTTP 500");
    EXPECT_EQ(log.Messages(LogLevel::Error), Strings{"Download error : pkg - b1.bundle - HTTP 500"});
}

TEST_F(RunTest, FailedDestroyIsLoggedAndThePackageStaysRegistered)
{
    assets->Script("pkg").updateManifest = ScriptedResult::Failed("bad signature");
    assets->Script("pkg").destroy = ScriptedResult::Failed("locked");
    auto run = StartRun({"pkg"});
    ASSERT_TRUE(RunToEnd(run));
    player.StepFrames(2);
    // The whole list of errors is compared, so it also shows that the run's own failure, "bad
    // signature", is not logged as an error here; it is found only in Error(). Removal depends on
    // a successful destroy, which is why the package stays registered.
    EXPECT_EQ(log.Messages(LogLevel::Error), Strings{"[HotUpdate] Destroy package pkg failed: locked"});
    EXPECT_TRUE(assets->ContainsPackage("pkg"));
}

TEST_F(RunTest, SecondContinueInTheDownloaderStateIsRefusedWithAWarning)
{
    assets->Script("pkg").downloader = DownloaderScript::Reporting(1, 10, {{1, 10}});
    // The callback is still recorded, but the delegate does not continue the run, which rests in
    // CreatePackagesDownloader until the test does so.
    delegate.held = {"OnCreatedAllPackagesDownloader"};
    auto run = StartRun({"pkg"});
    ASSERT_TRUE(RunUntilState(run, EHotUpdateState::CreatePackagesDownloader));
    // The first call enters DownloadPackagesFiles before it returns. The second then fires Next in
    // a state that has no such transition, which is logged as a warning and changes nothing, so a
    // double confirmation starts the download just once.
    run->Continue();
    run->Continue();
    EXPECT_EQ(run->currentState(), EHotUpdateState::DownloadPackagesFiles);
    EXPECT_EQ(log.Messages(LogLevel::Warning),
              Strings{"[TinyStateMachine] No such trigger responser: Next, Current state: DownloadPackagesFiles"});
    ASSERT_TRUE(RunToEnd(run));
    EXPECT_EQ(run->Status(), EOperationStatus::Succeed);
    EXPECT_EQ(assets->Count("pkg: Begin()"), 1);
}

TEST_F(RunTest, ContinueAfterAnAbortOnlyLogsTheNextStep)
{
    // The mobile-data prompt: the delegate waits, the run is aborted, then
    // the user confirms.
    assets->Script("pkg").downloader = DownloaderScript::Reporting(1, 10, {{1, 10}});
    // Keeps the run waiting in the downloader state, so that the abort lands between the question
    // and the answer.
    delegate.held = {"OnCreatedAllPackagesDownloader"};
    auto run = StartRun({"pkg"});
    ASSERT_TRUE(RunUntilState(run, EHotUpdateState::CreatePackagesDownloader));
    run->Abort();
    // The state machine still accepts Next after an abort: the state changes and its entry line is
    // logged, but no downloader begins. currentState() alone therefore does not show that a run is
    // active.
    run->Continue();
    player.StepFrames(3);

    EXPECT_EQ(run->currentState(), EHotUpdateState::DownloadPackagesFiles);
    EXPECT_EQ(InfoLines("[HotUpdate] DownloadPackagesFiles"),
              Strings{"[HotUpdate] DownloadPackagesFiles. Handling Count: 1"});
    // The abort's error also outlives the late Continue, and the package is gone after the stepped
    // frames.
    EXPECT_EQ(assets->Count("pkg: Begin()"), 0);
    EXPECT_EQ(run->Error(), "[HotUpdate] Abort Hot Update operation");
    EXPECT_FALSE(assets->ContainsPackage("pkg"));
}

TEST_F(RunTest, ManagerShutdownAbortsWithoutTheRunsFailPath)
{
    // An initialization that does not complete keeps the run waiting inside its first step when
    // the manager shuts down.
    assets->Script("pkg").initialize = ScriptedResult::After(ScriptedResult::kNever);
    auto run = StartRun({"pkg"});
    player.StepFrame();
    assets->Shutdown();
    EXPECT_EQ(run->Status(), EOperationStatus::Failed);
    EXPECT_TRUE(run->isAborted());
    // Unlike a direct Abort of the run, a shutdown of the manager marks the run as failed and
    // aborted without asking for the packages to be destroyed.
    EXPECT_EQ(assets->Count("pkg: DestroyAsync()"), 0);
    player.StepFrames(2);  // the waiting routine ends silently
    EXPECT_EQ(run->currentState(), EHotUpdateState::InitializePackages);
}

TEST_F(RunTest, ThrowingDelegateFailsTheRunInsteadOfLeavingItProcessing)
{
    delegate.onCall = [](const std::string& call) {
        if (call == "GetRemoteVersion pkg") throw std::runtime_error("remote broke");
    };
    auto run = StartRun({"pkg"});
    ASSERT_TRUE(RunToEnd(run));
    EXPECT_EQ(run->Status(), EOperationStatus::Failed);
    // The exception type precedes the text here, unlike a throw while giving parameters, which is
    // reported with the package and play mode instead.
    EXPECT_EQ(run->Error(), "std::runtime_error: remote broke");
    EXPECT_EQ(log.Count(LogLevel::Error, "remote broke"), 1);
}

// The delegate answers later, from outside any routine: what the state it
// enters throws fails the run instead of reaching the caller.
TEST_F(RunTest, ThrowAfterALateContinueFailsTheRun)
{
    delegate.held = {"OnClearedAllPackagesCache"};
    delegate.onCall = [](const std::string& call) {
        if (call == "OnCreatedAllPackagesDownloader") throw std::runtime_error("downloader broke");
    };
    auto run = StartRun({"pkg"});
    // With the callback held, the run rests in ClearedPackagesCache, so the next step is entered
    // from the test's own call and not from a frame.
    ASSERT_TRUE(RunUntilState(run, EHotUpdateState::ClearedPackagesCache));

    // Continue enters the downloader state and its callback throws within this same call. The
    // failure, the log line and the destroy request are all checked without stepping another
    // frame.
    EXPECT_NO_THROW(run->Continue());
    EXPECT_EQ(run->Status(), EOperationStatus::Failed);
    EXPECT_EQ(run->Error(), "std::runtime_error: downloader broke");
    EXPECT_EQ(log.Count(LogLevel::Error, "downloader broke"), 1);
    EXPECT_EQ(assets->Count("pkg: DestroyAsync()"), 1);
}

TEST_F(RunTest, PackageNameTheManagerRefusesFailsTheRun)
{
    // The manager's refusal becomes the error of the run, so a caller reads it from the operation
    // and needs no handler around the start.
    auto run = StartRun({"bad/name"});
    ASSERT_TRUE(RunToEnd(run));
    EXPECT_EQ(run->Status(), EOperationStatus::Failed);
    EXPECT_EQ(run->Error(), "The package name is not a valid package name");
}

TEST_F(RunTest, AbortOfAFinishedRunChangesNothing)
{
    auto run = StartRun({});
    // An empty run is already finished when StartRun returns, so this abort comes too late.
    // isAborted() stays false, which shows that it reports an abort that took effect and not
    // merely a call to Abort.
    run->Abort();
    EXPECT_EQ(run->Status(), EOperationStatus::Succeed);
    EXPECT_EQ(run->Error(), "");
    EXPECT_FALSE(run->isAborted());
}

TEST(RunStateNames, TransitionTextNamesTheHotUpdateStates)
{
    // The machine only supplies the two state configurations and no trigger is fired. The expected
    // text contains the enumerator names, so renaming a state changes the transition text, and
    // with it this test.
    Zuvo::Runtime::TinyStateMachine<EHotUpdateState, ZuvoHotUpdateOperation::ETrigger> machine(
        EHotUpdateState::InitializePackages);
    Zuvo::Runtime::Transition transition(machine.Config(EHotUpdateState::InitializePackages),
                                         machine.Config(EHotUpdateState::InitializedPackages));
    EXPECT_EQ(transition.ToString(), "Transition: InitializePackages -> InitializedPackages");
}

}  // namespace HotUpdateTests
