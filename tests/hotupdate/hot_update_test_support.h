/*
 * Lets a test drive a hot-update run one frame at a time and decide how it is answered. MakeRun
 * joins the host component, new package infos and the fixture's delegate into an operation, and
 * StartRun hands that to the asset manager. While the stepping helpers advance the player,
 * callbacks of the run land in the delegate, which records them before it answers. Answers, held
 * callbacks and scripted asset results therefore need to be in place before the frames that use
 * them.
 */
#pragma once
// Test bed of the hot-update runtime's unit tests: a player with the
// scripted asset manager installed, package infos, a delegate that records
// its callbacks, and helpers to run a hot-update run frame by frame.

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "hotupdate/hot_update_delegate.h"
#include "hotupdate/package_info.h"
#include "hotupdate/zuvo_hot_update_operation.h"
#include "platform/assets/testing/scripted_asset_manager.h"
#include "platform/core/log.h"
#include "platform/engine/component.h"
#include "platform/engine/scene_node.h"
#include "platform/engine/testing/test_player.h"

namespace HotUpdateTests {

using Engine::Assets::EOperationStatus;
using Engine::Assets::EPlayMode;
using Engine::Assets::Testing::ScriptedAssetManager;
using Engine::Assets::Testing::ScriptedResult;
using Zuvo::Runtime::DefaultHotUpdate;
using Zuvo::Runtime::EHotUpdateState;
using Zuvo::Runtime::ZuvoHotUpdateOperation;

// Plain storage behind the interface. The remote services are null until a test sets them.
class TestPackageInfo final : public Zuvo::Runtime::IPackageInfo {
public:
    explicit TestPackageInfo(std::string name) : name_(std::move(name)) {}
    const std::string& packageName() const override { return name_; }
    void packageName(std::string value) override { name_ = std::move(value); }
    std::shared_ptr<Engine::Assets::IRemoteServices> remoteServices() const override { return remote_; }
    void remoteServices(std::shared_ptr<Engine::Assets::IRemoteServices> value) override { remote_ = std::move(value); }

private:
    std::string name_;
    std::shared_ptr<Engine::Assets::IRemoteServices> remote_;
};

// Makes a new info for each name, in the given order and without removing duplicates. Remote
// services stay unset, so a caller that needs them adds them afterwards, as the loopback test
// does.
inline ZuvoHotUpdateOperation::PackageInfos Infos(std::initializer_list<const char*> names)
{
    ZuvoHotUpdateOperation::PackageInfos infos;
    for (const char* name : names) infos.push_back(std::make_shared<TestPackageInfo>(name));
    return infos;
}

// Records every callback ("OnInitializedAllPackages", "GetLocalVersion pkg",
// ...), runs `onCall` with that record, and answers like the defaults unless
// the callback is in `held`: then the test answers.
class RecordingDelegate : public Zuvo::Runtime::IHotUpdateDelegate {
public:
    // Per-package callbacks add a space and the package name, as in "GetLocalVersion game".
    // OnDownloadError is recorded without one, and its details go to downloadErrors.
    std::vector<std::string> calls;
    std::vector<Engine::Assets::DownloadErrorData> downloadErrors;
    // Per package; a missing entry answers none.
    std::map<std::string, std::optional<std::string>> remoteVersions;
    // An entry that holds no value answers the same as a missing one: none.
    std::map<std::string, std::optional<std::string>> localVersions;
    // When set, answers GetInitializeParameters instead of the default.
    std::function<std::optional<Engine::Assets::InitializeParameters>(const Zuvo::Runtime::IPackageInfo&)> parameters;
    // Consulted by Answer alone, so it works for the six "OnAll..." style step callbacks that go
    // through there. Putting "OnDownloadError" or "GetLocalVersion game" in the set changes
    // nothing.
    std::set<std::string> held;
    // Runs after the call is recorded and before it is answered. It can therefore still add to
    // held, or fill in a version, and affect the very callback it is told about.
    std::function<void(const std::string& call)> onCall;

    std::optional<Engine::Assets::InitializeParameters> GetInitializeParameters(
        ZuvoHotUpdateOperation& operation, const Zuvo::Runtime::IPackageInfo& info) override
    {
        Record("GetInitializeParameters " + info.packageName());
        // When set, its result is final: an empty optional is passed on to the run and does not
        // fall back to the default.
        if (parameters) return parameters(info);
        return IHotUpdateDelegate::GetInitializeParameters(operation, info);
    }
    // Answers from the map alone and does not ask the interface's default, so a test that wants a
    // local version has to enter it.
    std::optional<std::string> GetLocalVersion(const Zuvo::Runtime::PackageHotUpdateDetail& detail) override
    {
        Record("GetLocalVersion " + detail.packageName);
        return Lookup(localVersions, detail.packageName);
    }
    std::optional<std::string> GetRemoteVersion(ZuvoHotUpdateOperation&,
                                                const Zuvo::Runtime::PackageHotUpdateDetail& detail) override
    {
        Record("GetRemoteVersion " + detail.packageName);
        return Lookup(remoteVersions, detail.packageName);
    }
    void OnInitializedAllPackages(ZuvoHotUpdateOperation& operation) override
    {
        Answer("OnInitializedAllPackages", operation, &DefaultHotUpdate::OnInitializedAllPackages);
    }
    void OnRequestedAllPackagesVersion(ZuvoHotUpdateOperation& operation) override
    {
        Answer("OnRequestedAllPackagesVersion", operation, &DefaultHotUpdate::OnRequestedAllPackagesVersion);
    }
    void OnUpdatedAllPackagesManifest(ZuvoHotUpdateOperation& operation) override
    {
        Answer("OnUpdatedAllPackagesManifest", operation, &DefaultHotUpdate::OnUpdatedAllPackagesManifest);
    }
    void OnClearedAllPackagesCache(ZuvoHotUpdateOperation& operation) override
    {
        Answer("OnClearedAllPackagesCache", operation, &DefaultHotUpdate::OnClearedAllPackagesCache);
    }
    void OnCreatedAllPackagesDownloader(ZuvoHotUpdateOperation& operation) override
    {
        Answer("OnCreatedAllPackagesDownloader", operation, &DefaultHotUpdate::OnCreatedAllPackagesDownloader);
    }
    void OnDownloadError(ZuvoHotUpdateOperation& operation, const Engine::Assets::DownloadErrorData& errorData) override
    {
        // Recorded before the error is stored, so during onCall the newest error is not yet in
        // downloadErrors.
        Record("OnDownloadError");
        downloadErrors.push_back(errorData);
        // The default answer is given even if the callback is listed in held.
        IHotUpdateDelegate::OnDownloadError(operation, errorData);
    }
    void OnDownloadProgress(ZuvoHotUpdateOperation& operation,
                            const Zuvo::Runtime::PackageHotUpdateDetail& detail) override
    {
        Record("OnDownloadProgress " + detail.packageName);
        IHotUpdateDelegate::OnDownloadProgress(operation, detail);
    }
    void OnDownloadedAllPackagesFiles(ZuvoHotUpdateOperation& operation) override
    {
        Answer("OnDownloadedAllPackagesFiles", operation, &DefaultHotUpdate::OnDownloadedAllPackagesFiles);
    }

private:
    // Gives three cases two outcomes. With game mapped to "5.0.0" the answer is "5.0.0"; with game
    // mapped to an empty optional, or not in the map, it is none.
    static std::optional<std::string> Lookup(const std::map<std::string, std::optional<std::string>>& versions,
                                             const std::string& name)
    {
        const auto found = versions.find(name);
        return found == versions.end() ? std::nullopt : found->second;
    }
    void Record(const std::string& call)
    {
        // Added first, so onCall already finds its own call at the end of the list.
        calls.push_back(call);
        if (onCall) onCall(call);
    }
    // Takes the default as a plain function pointer and uses the call text both as the record and
    // as the key into held. A held callback leaves the operation untouched, and the test then has
    // to answer it.
    void Answer(const std::string& call, ZuvoHotUpdateOperation& operation,
                void (*defaultAnswer)(ZuvoHotUpdateOperation&))
    {
        Record(call);
        if (!held.contains(call)) defaultAnswer(operation);
    }
};

// A component for the runs' routines.
class RoutineHost final : public Engine::Component {
    ENGINE_TYPE(RoutineHost, "HotUpdateTests.RoutineHost", Engine::Component)
};

// Base of tests that script the asset manager. Members are built in declaration order, so the
// player exists before the scripted manager is installed, and they are destroyed in reverse.
class HotUpdateFixture : public ::testing::Test {
protected:
    // Bounds every wait, so a run that never gets there makes the test fail instead of hang.
    static constexpr int32_t kMaxFrames = 200;

    HotUpdateFixture() { Engine::Log::SetConsoleEnabled(false); }

    // A run over `names`, not started.
    std::shared_ptr<ZuvoHotUpdateOperation> MakeRun(std::initializer_list<const char*> names,
                                                    EPlayMode playMode = EPlayMode::Host)
    {
        // Created on first use and then shared by later runs of the same test. A test may also set
        // host itself beforehand.
        if (!host) host = Engine::SceneNode::Create("host")->AddComponent<RoutineHost>();
        return std::make_shared<ZuvoHotUpdateOperation>(host, playMode, Infos(names), delegate, 10, 3, "test-key");
    }

    // Steps no frames itself. Prepare the delegate before calling this, because the operation is
    // handed over at once.
    std::shared_ptr<ZuvoHotUpdateOperation> StartRun(std::initializer_list<const char*> names,
                                                     EPlayMode playMode = EPlayMode::Host)
    {
        auto run = MakeRun(names, playMode);
        Engine::Assets::AssetManager().StartOperation(run);
        return run;
    }

    // Steps frames until `done`, at most kMaxFrames.
    bool StepUntil(const std::function<bool()>& done)
    {
        // The condition is checked before each step, so one that already holds costs no frame.
        // After 200 steps the last return checks once more, which catches a condition that came
        // true in the final frame.
        for (int32_t frame = 0; frame < kMaxFrames; ++frame) {
            if (done()) return true;
            player.StepFrame();
        }
        return done();
    }
    // True means the run ended, not that it succeeded: a failed run also counts as done, so check
    // its status separately.
    bool RunToEnd(const std::shared_ptr<ZuvoHotUpdateOperation>& run)
    {
        return StepUntil([&] { return run->IsDone(); });
    }
    bool RunUntilState(const std::shared_ptr<ZuvoHotUpdateOperation>& run, EHotUpdateState state)
    {
        // Also stops when the run ends, so a run that fails early does not use up the remaining
        // frames, and the second comparison then tells the two cases apart. The state is looked at
        // between frames, so one that is entered and left within a single frame is missed.
        return StepUntil([&] { return run->currentState() == state || run->IsDone(); }) &&
               run->currentState() == state;
    }

    // Info lines that start with the prefix, in order.
    std::vector<std::string> InfoLines(std::string_view prefix = {}) const
    {
        // With the default empty prefix every info line matches, which gives the whole info log.
        std::vector<std::string> lines;
        for (const std::string& line : log.Messages(Engine::LogLevel::Info)) {
            if (line.starts_with(prefix)) lines.push_back(line);
        }
        return lines;
    }

    Engine::TestPlayer player;
    std::shared_ptr<ScriptedAssetManager> assets = ScriptedAssetManager::Install();
    Engine::LogCapture log;
    RecordingDelegate delegate;
    // Null until MakeRun first needs it.
    Engine::Ref<RoutineHost> host;
};

}  // namespace HotUpdateTests
