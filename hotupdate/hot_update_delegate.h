#pragma once
// IHotUpdateDelegate: the callbacks of one hot-update run
// (ZuvoHotUpdateOperation). The run asks it for each package's
// initialisation parameters and versions, and reports each finished step;
// the delegate then lets the run go on (operation.Continue()) or ends it
// early where the run's table allows (operation.Done()).
//
// Every callback but GetLocalVersion has a default, the matching member of
// DefaultHotUpdate, so an implementer overrides only what it needs. The
// virtual slots keep this order (downloaded game code derives from it):
//    0 GetInitializeParameters    6 OnClearedAllPackagesCache
//    1 GetLocalVersion            7 OnCreatedAllPackagesDownloader
//    2 GetRemoteVersion           8 OnDownloadError
//    3 OnInitializedAllPackages   9 OnDownloadProgress
//    4 OnRequestedAllPackagesVersion  10 OnDownloadedAllPackagesFiles
//    5 OnUpdatedAllPackagesManifest
//
// Threading: main thread only. Lifetime: a run calls its delegate only while
// it is processing, so a delegate must outlive the processing of its runs
// (the updater aborts its runs when it is destroyed).

#include <optional>
#include <string>

#include "hotupdate/package_hot_update_detail.h"
#include "hotupdate/package_info.h"
#include "platform/assets/file_system_parameters.h"
#include "platform/assets/package_downloader.h"

namespace Zuvo::Runtime {

class ZuvoHotUpdateOperation;

class IHotUpdateDelegate {
public:
    virtual ~IHotUpdateDelegate() = default;

    // The asset manager's initialisation parameters for one package; none
    // fails the run. May throw: the run fails with the error's text.
    virtual std::optional<Engine::Assets::InitializeParameters> GetInitializeParameters(
        ZuvoHotUpdateOperation& operation, const IPackageInfo& info);
    // The package's built-in version, or none.
    virtual std::optional<std::string> GetLocalVersion(const PackageHotUpdateDetail& detail) = 0;
    // The version to update to, or none to fall back to GetLocalVersion. An
    // empty text stands and makes the run ask the content server.
    virtual std::optional<std::string> GetRemoteVersion(ZuvoHotUpdateOperation& operation,
                                                        const PackageHotUpdateDetail& detail);
    virtual void OnInitializedAllPackages(ZuvoHotUpdateOperation& operation);
    virtual void OnRequestedAllPackagesVersion(ZuvoHotUpdateOperation& operation);
    virtual void OnUpdatedAllPackagesManifest(ZuvoHotUpdateOperation& operation);
    virtual void OnClearedAllPackagesCache(ZuvoHotUpdateOperation& operation);
    virtual void OnCreatedAllPackagesDownloader(ZuvoHotUpdateOperation& operation);
    virtual void OnDownloadError(ZuvoHotUpdateOperation& operation, const Engine::Assets::DownloadErrorData& errorData);
    virtual void OnDownloadProgress(ZuvoHotUpdateOperation& operation, const PackageHotUpdateDetail& detail);
    virtual void OnDownloadedAllPackagesFiles(ZuvoHotUpdateOperation& operation);
};

// The default behaviour of the delegate callbacks; each takes the arguments
// of its callback. Stateless.
class DefaultHotUpdate {
public:
    DefaultHotUpdate() = delete;

    // By the run's play mode: Offline gives the built-in file system; Host
    // the built-in one and a cache filled through info.remoteServices(); Web
    // a web-remote one (web cache on) through info.remoteServices();
    // EditorSimulate throws Engine::InvalidOperationException
    // ("Only support in Quarn editor !"); any other mode gives none. The
    // manifest public key is the run's.
    static std::optional<Engine::Assets::InitializeParameters> GetInitializeParameters(
        ZuvoHotUpdateOperation& operation, const IPackageInfo& info);
    // Each logs its step (see docs/hotupdate.md) and answers the run.
    static void OnInitializedAllPackages(ZuvoHotUpdateOperation& operation);
    static void OnRequestedAllPackagesVersion(ZuvoHotUpdateOperation& operation);
    // Continue in Host mode, Done otherwise (nothing to download).
    static void OnUpdatedAllPackagesManifest(ZuvoHotUpdateOperation& operation);
    static void OnClearedAllPackagesCache(ZuvoHotUpdateOperation& operation);
    // Continue when there are files to download, Done otherwise; no log.
    static void OnCreatedAllPackagesDownloader(ZuvoHotUpdateOperation& operation);
    static void OnDownloadError(ZuvoHotUpdateOperation& operation, const Engine::Assets::DownloadErrorData& errorData);
    static void OnDownloadProgress(ZuvoHotUpdateOperation& operation, const PackageHotUpdateDetail& detail);
    static void OnDownloadedAllPackagesFiles(ZuvoHotUpdateOperation& operation);
};

}  // namespace Zuvo::Runtime
