/*
 * Gives a hot-update run its default answers. Apart from the remote version, the virtual callbacks
 * defined here forward to the static members of DefaultHotUpdate, so an override can still call
 * the default by name and add to it. The step callbacks steer the run by calling Continue or Done
 * on the operation, which holds the play mode, package details and totals. Download errors and
 * progress are only logged and give the run no answer.
 */
#include "hotupdate/hot_update_delegate.h"

#include "hotupdate/res_pack_editor_helper.h"
#include "hotupdate/zuvo_hot_update_operation.h"
#include "platform/core/exceptions.h"
#include "platform/core/log.h"
#include "platform/core/text_format.h"

namespace Zuvo::Runtime {

using Engine::Assets::EPlayMode;
using Engine::Assets::FileSystemParameters;
using Engine::Assets::InitializeParameters;

std::optional<InitializeParameters> IHotUpdateDelegate::GetInitializeParameters(ZuvoHotUpdateOperation& operation,
                                                                                const IPackageInfo& info)
{
    return DefaultHotUpdate::GetInitializeParameters(operation, info);
}

std::optional<std::string> IHotUpdateDelegate::GetRemoteVersion(ZuvoHotUpdateOperation& /*operation*/,
                                                                const PackageHotUpdateDetail& /*detail*/)
{
    // Neither argument is read: by default each package takes its version from GetLocalVersion.
    return std::nullopt;
}

void IHotUpdateDelegate::OnInitializedAllPackages(ZuvoHotUpdateOperation& operation)
{
    // The default also answers the run. An override that skips it has to call Continue or Done
    // itself, or the run is left without its answer.
    DefaultHotUpdate::OnInitializedAllPackages(operation);
}

void IHotUpdateDelegate::OnRequestedAllPackagesVersion(ZuvoHotUpdateOperation& operation)
{
    DefaultHotUpdate::OnRequestedAllPackagesVersion(operation);
}

void IHotUpdateDelegate::OnUpdatedAllPackagesManifest(ZuvoHotUpdateOperation& operation)
{
    DefaultHotUpdate::OnUpdatedAllPackagesManifest(operation);
}

void IHotUpdateDelegate::OnClearedAllPackagesCache(ZuvoHotUpdateOperation& operation)
{
    DefaultHotUpdate::OnClearedAllPackagesCache(operation);
}

void IHotUpdateDelegate::OnCreatedAllPackagesDownloader(ZuvoHotUpdateOperation& operation)
{
    DefaultHotUpdate::OnCreatedAllPackagesDownloader(operation);
}

void IHotUpdateDelegate::OnDownloadError(ZuvoHotUpdateOperation& operation,
                                         const Engine::Assets::DownloadErrorData& errorData)
{
    DefaultHotUpdate::OnDownloadError(operation, errorData);
}

void IHotUpdateDelegate::OnDownloadProgress(ZuvoHotUpdateOperation& operation, const PackageHotUpdateDetail& detail)
{
    DefaultHotUpdate::OnDownloadProgress(operation, detail);
}

void IHotUpdateDelegate::OnDownloadedAllPackagesFiles(ZuvoHotUpdateOperation& operation)
{
    DefaultHotUpdate::OnDownloadedAllPackagesFiles(operation);
}

std::optional<InitializeParameters> DefaultHotUpdate::GetInitializeParameters(ZuvoHotUpdateOperation& operation,
                                                                              const IPackageInfo& info)
{
    // The same key goes into the parameters of whichever mode is built below, so the manifest key
    // does not depend on the play mode.
    const std::string& key = operation.manifestPublicKey();
    switch (operation.playMode()) {
        case EPlayMode::EditorSimulate:
            // Throwing instead of returning none lets the run fail with this message as its error
            // text.
            throw Engine::InvalidOperationException(std::string(kEditorOnlyMessage));
        case EPlayMode::Offline:
            return InitializeParameters::Offline(key);
        case EPlayMode::Host:
            // The built-in file system needs no URLs, while the cache gets this package's own
            // remote services, so packages may download from different hosts.
            return InitializeParameters::Host(key, FileSystemParameters::Builtin(),
                                              FileSystemParameters::Cache(info.remoteServices()));
        case EPlayMode::Web:
            return InitializeParameters::Web(key, FileSystemParameters::WebRemote(info.remoteServices()));
        default:
            // None fails the run, so a new play mode needs its own case here before it can start.
            return std::nullopt;
    }
}

void DefaultHotUpdate::OnInitializedAllPackages(ZuvoHotUpdateOperation& operation)
{
    for (const auto& [name, detail] : operation.handlingPackageDetails()) {
        Engine::Log::Info("Initialized package: " + name);
    }
    // Called once after the loop, not per package: the callback stands for the whole step, and the
    // run expects one answer to it.
    operation.Continue();
}

void DefaultHotUpdate::OnRequestedAllPackagesVersion(ZuvoHotUpdateOperation& operation)
{
    for (const auto& [name, detail] : operation.handlingPackageDetails()) {
        // The version is optional; value_or logs an unset one as empty text, where value() would
        // throw.
        Engine::Log::Info("requested package " + name +
                          " version: " + detail->requestedVersion.value_or(""));
    }
    operation.Continue();
}

void DefaultHotUpdate::OnUpdatedAllPackagesManifest(ZuvoHotUpdateOperation& operation)
{
    Engine::Log::Info("Updated all package manifest");
    // Of the modes set up in GetInitializeParameters, Host alone has a download cache. Clearing
    // that cache and downloading into it are the steps still ahead, so the other modes finish
    // here.
    if (operation.playMode() == EPlayMode::Host) {
        operation.Continue();
    } else {
        operation.Done();
    }
}

void DefaultHotUpdate::OnClearedAllPackagesCache(ZuvoHotUpdateOperation& operation)
{
    Engine::Log::Info("Cleared all package cache");
    operation.Continue();
}

void DefaultHotUpdate::OnCreatedAllPackagesDownloader(ZuvoHotUpdateOperation& operation)
{
    // The count comes from the run, not from a single package. A count of 3 continues to the
    // download; 0 ends the run at once, so the download callbacks are not reached.
    if (operation.totalDownloadCount() != 0) {
        operation.Continue();
    } else {
        operation.Done();
    }
}

void DefaultHotUpdate::OnDownloadError(ZuvoHotUpdateOperation& /*operation*/,
                                       const Engine::Assets::DownloadErrorData& errorData)
{
    // Calls neither Continue nor Done, so this default leaves the run's reaction to a failed file
    // to the operation.
    Engine::Log::Error("Download error : " + errorData.packageName + " - " + errorData.fileName + " - " +
                       errorData.errorText);
}

void DefaultHotUpdate::OnDownloadProgress(ZuvoHotUpdateOperation& operation, const PackageHotUpdateDetail& detail)
{
    // Files done and total, then bytes done and total: 2 of 5 files and 300 of 900 bytes print as
    // "2/5 300/900".
    constexpr std::string_view kProgressPattern = "{0}/{1} {2}/{3}";
    // The downloader is unset before the downloader step, so the package line is skipped then; the
    // total line below does not depend on it.
    if (const auto& downloader = detail.downloader) {
        Engine::Log::Info("Package " + detail.packageName + " download progress : " +
                          Engine::Format(kProgressPattern, downloader->CurrentDownloadCount(),
                                         downloader->TotalDownloadCount(), downloader->CurrentDownloadBytes(),
                                         downloader->TotalDownloadBytes()));
    }
    Engine::Log::Info("Total download progress : " +
                      Engine::Format(kProgressPattern, operation.currentDownloadCount(),
                                     operation.totalDownloadCount(), operation.currentDownloadBytes(),
                                     operation.totalDownloadBytes()));
}

void DefaultHotUpdate::OnDownloadedAllPackagesFiles(ZuvoHotUpdateOperation& operation)
{
    Engine::Log::Info("Downloaded all package files");
    // Continue is right even at the last step: Done is the next state in the run order, while
    // operation.Done() is for ending a run early.
    operation.Continue();
}

}  // namespace Zuvo::Runtime
