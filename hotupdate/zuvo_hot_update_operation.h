#pragma once
// ZuvoHotUpdateOperation: one hot-update run over an ordered list of content
// packages. It brings every package up to date through the asset manager in
// fixed steps, driven by a TinyStateMachine<EHotUpdateState, ETrigger>:
//
//   state                     enter action                    trigger: next
//   None                      -                               Start: InitializePackages
//   InitializePackages        routine InitializePackages      InitializedPackages: InitializedPackages
//   InitializedPackages       delegate OnInitializedAllPackages        Next: RequestPackagesVersion
//   RequestPackagesVersion    routine RequestPackagesVersion  RequestedPackagesVersion: RequestedPackagesVersion
//   RequestedPackagesVersion  delegate OnRequestedAllPackagesVersion   Next: UpdatePackagesManifest
//   UpdatePackagesManifest    routine UpdatePackagesManifest  UpdatedPackagesManifest: UpdatedPackagesManifest
//   UpdatedPackagesManifest   delegate OnUpdatedAllPackagesManifest    Next: ClearPackagesCache; Done: Done
//   ClearPackagesCache        routine ClearPackagesCache      ClearedPackagesCache: ClearedPackagesCache
//   ClearedPackagesCache      delegate OnClearedAllPackagesCache       Next: CreatePackagesDownloader; Done: Done
//   CreatePackagesDownloader  CreatePackagesDownloader()      Next: DownloadPackagesFiles; Done: Done
//   DownloadPackagesFiles     routine DownloadPackagesFiles   DownloadedPackagesFiles: DownloadedPackagesFiles
//   DownloadedPackagesFiles   delegate OnDownloadedAllPackagesFiles    Next: Done; Done: Done
//   Done                      Succeed()                       -
//
// The delegate answers each past-tense state with Continue() (Next) or
// Done(). The first sub-operation that fails fails the run with its error
// text; a failed or aborted run cancels its downloads (only while
// downloading) and destroys and unregisters every package of its list.
// A step that starts after the run stopped processing (a late Continue)
// logs its line and ends without doing anything.
//
// A run is a game operation of the asset manager: the updater
// (ZuvoHotUpdater) creates it and hands it to the manager, which starts it;
// callers wait on it like on any manager operation. A run is used once.
//
// Threading: main thread only. Lifetime: always owned by std::shared_ptr
// (the manager, the updater and the run's own routines hold it); callbacks
// it gives out hold weak references. The routines run on `hotUpdater`.
// The virtual slots after the base's keep this order: OnStart, OnUpdate,
// OnAbort, InitStateMachine, Abort, Succeed, Fail, InitializePackages,
// RequestPackagesVersion, UpdatePackagesManifest, ClearPackagesCache,
// CreatePackagesDownloader, DownloadPackagesFiles.

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "hotupdate/abortable.h"
#include "hotupdate/hot_update_delegate.h"
#include "hotupdate/hot_update_state.h"
#include "hotupdate/package_hot_update_detail.h"
#include "hotupdate/package_info.h"
#include "hotupdate/tiny_state_machine.h"
#include "platform/assets/asset_package.h"
#include "platform/assets/async_operation.h"
#include "platform/core/insertion_ordered_map.h"
#include "platform/engine/component.h"
#include "platform/engine/routine.h"

namespace Zuvo::Runtime {

class ZuvoHotUpdater;
class ZuvoHotUpdateSetting;

class ZuvoHotUpdateOperation : public Engine::Assets::GameAsyncOperation, public IAbortable {
public:
    enum class ETrigger : int32_t {
        Start = 0,
        Next = 1,
        InitializedPackages = 2,
        RequestedPackagesVersion = 3,
        UpdatedPackagesManifest = 4,
        DownloadedPackagesFiles = 5,
        ClearedPackagesCache = 6,
        Done = 7,
    };

    using PackageInfos = std::vector<std::shared_ptr<IPackageInfo>>;
    // Package name to its detail, in the order of `infos`.
    using PackageDetails = Engine::InsertionOrderedMap<std::string, std::shared_ptr<PackageHotUpdateDetail>>;

    // The error text of an aborted run.
    static constexpr const char* kAbortError = "[HotUpdate] Abort Hot Update operation";
    // The version every package gets in editor simulation.
    static constexpr const char* kSimulateVersion = "Simulate";
    // Seconds each version request, manifest update and transfer may take.
    static constexpr int32_t kStepTimeoutSeconds = 60;

    // `hotUpdater` runs the run's routines; `hotUpdateDelegate` must outlive
    // the run's processing. `manifestPublicKey` is handed to the default
    // initialisation parameters.
    ZuvoHotUpdateOperation(Engine::Ref<Engine::Component> hotUpdater, Engine::Assets::EPlayMode playMode,
                           PackageInfos infos, IHotUpdateDelegate& hotUpdateDelegate, int32_t downloadingMax = 10,
                           int32_t retryDownloadTimes = 3, std::string manifestPublicKey = {});
    // Takes the play mode (ZuvoHotUpdateSetting::GetRuntimePlayMode), the
    // limits and the manifest key from the updater's setting. Throws
    // Engine::InvalidOperationException when the updater has no setting.
    ZuvoHotUpdateOperation(const Engine::Ref<ZuvoHotUpdater>& hotUpdater, PackageInfos infos,
                           IHotUpdateDelegate& hotUpdateDelegate);
    // Same, with the updater itself as the delegate.
    ZuvoHotUpdateOperation(const Engine::Ref<ZuvoHotUpdater>& hotUpdater, PackageInfos infos);

    // Lets the run go on from a past-tense state (fires Next).
    void Continue();
    // Ends the run early where the table allows (fires Done).
    void Done();

    const PackageInfos& infos() const { return infos_; }
    Engine::Assets::EPlayMode playMode() const { return playMode_; }
    const std::string& manifestPublicKey() const { return manifestPublicKey_; }
    const PackageDetails& handlingPackageDetails() const { return handlingPackageDetails_; }
    EHotUpdateState currentState() const { return _stateMachine.curState(); }
    int32_t totalDownloadCount() const { return totalDownloadCount_; }
    int64_t totalDownloadBytes() const { return totalDownloadBytes_; }
    int32_t currentDownloadCount() const { return currentDownloadCount_; }
    int64_t currentDownloadBytes() const { return currentDownloadBytes_; }
    bool isAborted() const { return isAborted_; }

protected:
    // Start hook: configures the table and fires Start.
    void OnStart() override;
    // All progress comes from the routines and callbacks.
    void OnUpdate() override;
    // Marks the run aborted (the operation system set it failed, without Fail).
    void OnAbort() override;

    virtual void InitStateMachine();

public:
    // Fails the run with kAbortError and marks it aborted; nothing once the
    // run is done. (Declared here to keep the slot order.)
    void Abort() override;

protected:
    // While processing: logs "[HotUpdate] Process Succeed!" and succeeds.
    virtual bool Succeed();
    // While processing: sets the error, fails, cancels the downloads and
    // destroys the packages.
    virtual bool Fail(const std::string& error);

    // The six steps. The routines run on the updater.
    virtual Engine::Routine InitializePackages();
    virtual Engine::Routine RequestPackagesVersion();
    virtual Engine::Routine UpdatePackagesManifest();
    virtual Engine::Routine ClearPackagesCache();
    virtual void CreatePackagesDownloader();
    virtual Engine::Routine DownloadPackagesFiles();

    void totalDownloadCount(int32_t value) { totalDownloadCount_ = value; }
    void totalDownloadBytes(int64_t value) { totalDownloadBytes_ = value; }
    void currentDownloadCount(int32_t value) { currentDownloadCount_ = value; }
    void currentDownloadBytes(int64_t value) { currentDownloadBytes_ = value; }
    void isAborted(bool value) { isAborted_ = value; }

    // Cancels every downloader, only while in DownloadPackagesFiles.
    void CancelDownloads();
    // Starts destroying every registered package of `infos`; each one is
    // unregistered once its destroy succeeded.
    void DestroyPackages();
    // The detail of the package, added (only the name set) when new.
    PackageHotUpdateDetail& AddPackageHotUpdateDetail(const std::string& packageName);

    // The run is processing.
    bool CheckStatus() const;
    // True when the sub-operation succeeded; otherwise fails the run with its
    // error text and gives false.
    bool CheckStepOperation(const Engine::Assets::AsyncOperationBase& stepOperation);
    // CheckStatus, then CheckStepOperation. `state` is the state the calling
    // step began in, for steps of subclasses that need it.
    bool CheckContext(EHotUpdateState state, const Engine::Assets::AsyncOperationBase& operation);

    IHotUpdateDelegate& hotUpdateDelegate() const { return *_hotUpdateDelegate; }
    TinyStateMachine<EHotUpdateState, ETrigger>& stateMachine() { return _stateMachine; }

private:
    using Step = Engine::Routine (ZuvoHotUpdateOperation::*)();

    ZuvoHotUpdateOperation(Engine::Ref<Engine::Component> hotUpdater, const ZuvoHotUpdateSetting& setting,
                           PackageInfos infos, IHotUpdateDelegate& hotUpdateDelegate);

    std::shared_ptr<ZuvoHotUpdateOperation> SharedSelf();
    // Fires a trigger with the run kept alive, so a callback that drops the
    // run's last owner cannot free the machine that is running.
    void FireKeepingAlive(ETrigger trigger);
    // Starts a step's routine on the updater, holding the run until it ends.
    void StartStep(Step step);
    static Engine::Routine RunStep(std::shared_ptr<ZuvoHotUpdateOperation> self, Engine::Routine step);
    // The registered package of a handled name; fails the run when it is gone.
    std::shared_ptr<Engine::Assets::IAssetPackage> HandledPackage(const std::string& packageName);
    void AddDownloadProgress(const Engine::Assets::PackageDownloader& downloader, PackageHotUpdateDetail& detail,
                             const Engine::Assets::DownloadUpdateData& data);

    Engine::Ref<Engine::Component> _hotUpdater;
    IHotUpdateDelegate* _hotUpdateDelegate;
    TinyStateMachine<EHotUpdateState, ETrigger> _stateMachine{EHotUpdateState::None};
    int32_t _downloadingMax;
    int32_t _retryDownloadTimes;
    PackageInfos infos_;
    Engine::Assets::EPlayMode playMode_;
    std::string manifestPublicKey_;
    PackageDetails handlingPackageDetails_;
    int32_t totalDownloadCount_ = 0;
    int64_t totalDownloadBytes_ = 0;
    int32_t currentDownloadCount_ = 0;
    int64_t currentDownloadBytes_ = 0;
    bool isAborted_ = false;
    // Each downloader's last reported (count, bytes), for the run's totals.
    std::map<const Engine::Assets::PackageDownloader*, std::pair<int32_t, int64_t>> lastReportedProgress_;
};

}  // namespace Zuvo::Runtime

ENGINE_ENUM_NAMES(Zuvo::Runtime::ZuvoHotUpdateOperation::ETrigger,
                  {Zuvo::Runtime::ZuvoHotUpdateOperation::ETrigger::Start, "Start"},
                  {Zuvo::Runtime::ZuvoHotUpdateOperation::ETrigger::Next, "Next"},
                  {Zuvo::Runtime::ZuvoHotUpdateOperation::ETrigger::InitializedPackages, "InitializedPackages"},
                  {Zuvo::Runtime::ZuvoHotUpdateOperation::ETrigger::RequestedPackagesVersion,
                   "RequestedPackagesVersion"},
                  {Zuvo::Runtime::ZuvoHotUpdateOperation::ETrigger::UpdatedPackagesManifest,
                   "UpdatedPackagesManifest"},
                  {Zuvo::Runtime::ZuvoHotUpdateOperation::ETrigger::DownloadedPackagesFiles,
                   "DownloadedPackagesFiles"},
                  {Zuvo::Runtime::ZuvoHotUpdateOperation::ETrigger::ClearedPackagesCache, "ClearedPackagesCache"},
                  {Zuvo::Runtime::ZuvoHotUpdateOperation::ETrigger::Done, "Done"})
