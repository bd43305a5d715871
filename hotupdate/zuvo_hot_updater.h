#pragma once
// ZuvoHotUpdater: the scene component that starts hot-update runs
// (ZuvoHotUpdateOperation), keeps those in progress, and aborts them all
// when it is destroyed. It is also a delegate of its runs: every callback
// keeps the DefaultHotUpdate behaviour except GetLocalVersion, which answers
// the package's version from the built-in "BuildinFileManifest".
//
//   Ref<ZuvoHotUpdater> updater = node->AddComponent<ZuvoHotUpdater>();
//   updater->setting = Engine::Resources::Load<ZuvoHotUpdateSetting>("...");
//   auto run = updater->StartHotUpdateOperation(infos);   // the updater is the delegate
//   co_await *run;
//
// The launcher's hot-update driver derives from it. The virtual slots after
// the component's keep this order: the eleven IHotUpdateDelegate callbacks
// (in that interface's order), the destroy callback, AbortAllOperations, the
// four StartHotUpdateOperation forms (as declared below), StartOperation,
// OnOperationCompleted, FilterPackageInfos.
//
// Threading: main thread only. Lifetime: runs are shared with the asset
// manager; a run's completion callback holds only a weak handle of the
// updater, so a run that completes after the updater is gone finds nothing
// to do.

#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "hotupdate/abortable.h"
#include "hotupdate/buildin_file_manifest.h"
#include "hotupdate/hot_update_delegate.h"
#include "hotupdate/zuvo_hot_update_operation.h"
#include "hotupdate/zuvo_hot_update_setting.h"
#include "platform/engine/component.h"

namespace Zuvo::Runtime {

class ZuvoHotUpdater : public Engine::Component, public IHotUpdateDelegate {
    ENGINE_TYPE(ZuvoHotUpdater, "Zuvo.Runtime.ZuvoHotUpdater", Engine::Component)

public:
    using PackageInfos = ZuvoHotUpdateOperation::PackageInfos;

    // The play mode, download limits and manifest key of every run started
    // here; required before a run is started.
    Engine::Ref<ZuvoHotUpdateSetting> setting;

    std::optional<Engine::Assets::InitializeParameters> GetInitializeParameters(
        ZuvoHotUpdateOperation& operation, const IPackageInfo& info) override;
    // The Version of the first BuildinVersions record of the built-in
    // manifest for detail.packageName; none without a manifest (loading is
    // tried again at the next call) or a record.
    std::optional<std::string> GetLocalVersion(const PackageHotUpdateDetail& detail) override;
    std::optional<std::string> GetRemoteVersion(ZuvoHotUpdateOperation& operation,
                                                const PackageHotUpdateDetail& detail) override;
    void OnInitializedAllPackages(ZuvoHotUpdateOperation& operation) override;
    void OnRequestedAllPackagesVersion(ZuvoHotUpdateOperation& operation) override;
    void OnUpdatedAllPackagesManifest(ZuvoHotUpdateOperation& operation) override;
    void OnClearedAllPackagesCache(ZuvoHotUpdateOperation& operation) override;
    void OnCreatedAllPackagesDownloader(ZuvoHotUpdateOperation& operation) override;
    void OnDownloadError(ZuvoHotUpdateOperation& operation,
                         const Engine::Assets::DownloadErrorData& errorData) override;
    void OnDownloadProgress(ZuvoHotUpdateOperation& operation, const PackageHotUpdateDetail& detail) override;
    void OnDownloadedAllPackagesFiles(ZuvoHotUpdateOperation& operation) override;

protected:
    // Aborts every run in progress.
    void OnDestroy() override;

public:
    // Aborts every run in progress, in start order, and forgets them.
    virtual void AbortAllOperations();

    // Start one run over `infos` and return it. The first three forward to
    // the fourth, with the updater as the delegate when none is given, so an
    // override of the fourth serves all. The fourth filters the packages
    // (FilterPackageInfos), builds the run from `setting` (throws
    // Engine::InvalidOperationException without one) and starts it
    // (StartOperation). The delegate must outlive the run's processing.
    virtual std::shared_ptr<ZuvoHotUpdateOperation> StartHotUpdateOperation(
        std::span<const std::shared_ptr<IPackageInfo>> infos);
    virtual std::shared_ptr<ZuvoHotUpdateOperation> StartHotUpdateOperation(const PackageInfos& infos);
    virtual std::shared_ptr<ZuvoHotUpdateOperation> StartHotUpdateOperation(
        IHotUpdateDelegate& hotUpdateDelegate, std::span<const std::shared_ptr<IPackageInfo>> infos);
    virtual std::shared_ptr<ZuvoHotUpdateOperation> StartHotUpdateOperation(const PackageInfos& infos,
                                                                            IHotUpdateDelegate& hotUpdateDelegate);

    // The runs in progress, in start order.
    const std::vector<std::shared_ptr<IAbortable>>& operations() const { return _operations; }

protected:
    // Lists the operation (when it is IAbortable) until its completion
    // callback runs, then hands it to the asset manager, which starts it.
    virtual void StartOperation(std::shared_ptr<Engine::Assets::GameAsyncOperation> operation);
    // Forgets a completed run.
    virtual void OnOperationCompleted(Engine::Assets::AsyncOperationBase& operation);
    // The packages a run handles; `infos` unchanged here.
    virtual PackageInfos FilterPackageInfos(PackageInfos infos);

private:
    std::vector<std::shared_ptr<IAbortable>> _operations;
    Engine::Ref<BuildinFileManifest> _buildinFileManifest;
};

}  // namespace Zuvo::Runtime
