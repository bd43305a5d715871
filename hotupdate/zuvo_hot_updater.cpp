/*
 * Starts hot-update runs and tracks the abortable ones until they complete or are aborted. The
 * start overloads converge on the one taking package infos and a delegate, which builds the run
 * and passes it to StartOperation. That lists the run in _operations before the asset manager gets
 * it, and the completion callback takes it out again through OnOperationCompleted. As a delegate,
 * the updater answers local versions from a manifest it loads on first need and leaves the other
 * callbacks to IHotUpdateDelegate.
 */
#include "hotupdate/zuvo_hot_updater.h"

#include <algorithm>
#include <utility>

#include "platform/assets/asset_manager.h"
#include "platform/resources/resources.h"

namespace Zuvo::Runtime {

// The delegate callbacks the updater does not change are re-declared only to
// give them their slots in the updater's own table (see the header).

std::optional<Engine::Assets::InitializeParameters> ZuvoHotUpdater::GetInitializeParameters(
    ZuvoHotUpdateOperation& operation, const IPackageInfo& info)
{
    // The qualified name calls the interface's own version directly; an unqualified call would
    // dispatch back here and recurse.
    return IHotUpdateDelegate::GetInitializeParameters(operation, info);
}

std::optional<std::string> ZuvoHotUpdater::GetLocalVersion(const PackageHotUpdateDetail& detail)
{
    // Once loaded, the manifest is kept as long as the updater, so later packages are looked up
    // without another load.
    if (!_buildinFileManifest) {
        _buildinFileManifest = Engine::Resources::Load<BuildinFileManifest>(BuildinFileManifest::kResourceName);
        if (!_buildinFileManifest) return std::nullopt;
    }
    return _buildinFileManifest->FindVersion(detail.packageName);
}

std::optional<std::string> ZuvoHotUpdater::GetRemoteVersion(ZuvoHotUpdateOperation& operation,
                                                            const PackageHotUpdateDetail& detail)
{
    return IHotUpdateDelegate::GetRemoteVersion(operation, detail);
}

void ZuvoHotUpdater::OnInitializedAllPackages(ZuvoHotUpdateOperation& operation)
{
    IHotUpdateDelegate::OnInitializedAllPackages(operation);
}

void ZuvoHotUpdater::OnRequestedAllPackagesVersion(ZuvoHotUpdateOperation& operation)
{
    IHotUpdateDelegate::OnRequestedAllPackagesVersion(operation);
}

void ZuvoHotUpdater::OnUpdatedAllPackagesManifest(ZuvoHotUpdateOperation& operation)
{
    IHotUpdateDelegate::OnUpdatedAllPackagesManifest(operation);
}

void ZuvoHotUpdater::OnClearedAllPackagesCache(ZuvoHotUpdateOperation& operation)
{
    IHotUpdateDelegate::OnClearedAllPackagesCache(operation);
}

void ZuvoHotUpdater::OnCreatedAllPackagesDownloader(ZuvoHotUpdateOperation& operation)
{
    IHotUpdateDelegate::OnCreatedAllPackagesDownloader(operation);
}

void ZuvoHotUpdater::OnDownloadError(ZuvoHotUpdateOperation& operation,
                                     const Engine::Assets::DownloadErrorData& errorData)
{
    IHotUpdateDelegate::OnDownloadError(operation, errorData);
}

void ZuvoHotUpdater::OnDownloadProgress(ZuvoHotUpdateOperation& operation, const PackageHotUpdateDetail& detail)
{
    IHotUpdateDelegate::OnDownloadProgress(operation, detail);
}

void ZuvoHotUpdater::OnDownloadedAllPackagesFiles(ZuvoHotUpdateOperation& operation)
{
    IHotUpdateDelegate::OnDownloadedAllPackagesFiles(operation);
}

// The asset manager shares the runs, so dropping the list would not stop them, and those started
// without a delegate still refer to this updater as theirs.
void ZuvoHotUpdater::OnDestroy() { AbortAllOperations(); }

void ZuvoHotUpdater::AbortAllOperations()
{
    // Taken out first: an abort may start or complete other runs.
    const std::vector<std::shared_ptr<IAbortable>> aborting = std::exchange(_operations, {});
    // The local list keeps each run alive through the loop. A completion callback fired by an
    // abort edits only _operations, so it cannot disturb this iteration, and a run started
    // meanwhile is listed there and is not aborted here.
    for (const std::shared_ptr<IAbortable>& operation : aborting) {
        operation->Abort();
    }
}

std::shared_ptr<ZuvoHotUpdateOperation> ZuvoHotUpdater::StartHotUpdateOperation(
    std::span<const std::shared_ptr<IPackageInfo>> infos)
{
    // The pointers are copied into a list of their own, so the caller's array need not outlive the
    // call.
    return StartHotUpdateOperation(PackageInfos(infos.begin(), infos.end()), *this);
}

std::shared_ptr<ZuvoHotUpdateOperation> ZuvoHotUpdater::StartHotUpdateOperation(const PackageInfos& infos)
{
    return StartHotUpdateOperation(infos, *this);
}

std::shared_ptr<ZuvoHotUpdateOperation> ZuvoHotUpdater::StartHotUpdateOperation(
    IHotUpdateDelegate& hotUpdateDelegate, std::span<const std::shared_ptr<IPackageInfo>> infos)
{
    return StartHotUpdateOperation(PackageInfos(infos.begin(), infos.end()), hotUpdateDelegate);
}

std::shared_ptr<ZuvoHotUpdateOperation> ZuvoHotUpdater::StartHotUpdateOperation(
    const PackageInfos& infos, IHotUpdateDelegate& hotUpdateDelegate)
{
    // If construction throws, nothing has been listed yet and _operations is unchanged.
    auto operation = std::make_shared<ZuvoHotUpdateOperation>(Engine::Ref<ZuvoHotUpdater>(this),
                                                              FilterPackageInfos(infos), hotUpdateDelegate);
    StartOperation(operation);
    return operation;
}

void ZuvoHotUpdater::StartOperation(std::shared_ptr<Engine::Assets::GameAsyncOperation> operation)
{
    const Engine::WeakRef<ZuvoHotUpdater> updater = Engine::Ref<ZuvoHotUpdater>(this);
    operation->AddCompleted([updater](Engine::Assets::AsyncOperationBase& completed) {
        if (const Engine::Ref<ZuvoHotUpdater> alive = updater.Lock()) alive->OnOperationCompleted(completed);
    });
    const std::shared_ptr<IAbortable> abortable = std::dynamic_pointer_cast<IAbortable>(operation);
    // Listing comes before the start so that a run completing during the start is still found and
    // removed; listed afterwards, it would stay as a finished entry.
    if (abortable) _operations.push_back(abortable);
    try {
        // The move can leave operation empty, so the handler below uses abortable, which holds its
        // own share. For an operation that is not IAbortable it is null and matches no entry,
        // because null is never listed.
        Engine::Assets::AssetManager().StartOperation(std::move(operation));
    } catch (...) {
        // Refused (the manager is not initialised): it never runs, so it is not in progress.
        std::erase(_operations, abortable);
        throw;
    }
}

void ZuvoHotUpdater::OnOperationCompleted(Engine::Assets::AsyncOperationBase& operation)
{
    // The list holds IAbortable pointers, so the completed operation is cast to that type before
    // addresses are compared; its other base may sit at a different address.
    const auto* abortable = dynamic_cast<const IAbortable*>(&operation);
    if (abortable == nullptr) return;
    // A run already taken out by AbortAllOperations matches nothing here, which is harmless.
    std::erase_if(_operations, [abortable](const std::shared_ptr<IAbortable>& listed) {
        return listed.get() == abortable;
    });
}

// Called before the run is built. The list comes by value, so an override can drop or reorder
// entries without touching the caller's.
ZuvoHotUpdater::PackageInfos ZuvoHotUpdater::FilterPackageInfos(PackageInfos infos) { return infos; }

}  // namespace Zuvo::Runtime
