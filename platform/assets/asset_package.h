#pragma once
// IAssetPackage: one content package (a signed manifest listing bundles and
// the assets in them) registered with the asset manager.
//
// Life of a package: created by the manager, initialised for a play mode,
// versioned (RequestVersionAsync), given an active manifest
// (UpdateManifestAsync: from now on IsValid()), cleaned (ClearCacheAsync),
// downloaded (CreateDownloader), loaded from, and destroyed (DestroyAsync:
// transfers stopped, manifest dropped; it may then be removed from the
// manager or initialised again).
//
// The asynchronous calls of one package run in the order they were made
// (FIFO): an InitializeAsync after a DestroyAsync initialises the destroyed
// package once the destroy is done. Downloaders and loads run beside that
// queue. Every returned operation reports failures through Status()/Error()
// with a clear text; nothing here throws for bad downloaded data.
// Threading: main thread only. Lifetime: shared_ptr; a package that was
// removed from the manager stays a valid object whose calls fail.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/assets/asset_enums.h"
#include "platform/assets/asset_handle.h"
#include "platform/assets/async_operation.h"
#include "platform/assets/file_system_parameters.h"
#include "platform/assets/package_downloader.h"

namespace Engine {
class Type;
}

namespace Engine::Assets {

// One asset of the active manifest.
struct AssetInfo {
    std::string AssetPath;   // path inside the package sources: "Code/Game.dll.bytes"
    std::string Address;     // short name, "" when none: "Game.dll"
    std::string BundleName;  // the bundle file that holds it
    std::string AssetType;   // engine type full name: "Engine.TextAsset"
    std::vector<std::string> Tags;
};

// The result of RequestVersionAsync.
class RequestPackageVersionOperation : public AsyncOperationBase {
public:
    // The version text the content server (or the built-in folder) names;
    // "" until succeeded.
    const std::string& PackageVersion() const { return packageVersion_; }

protected:
    RequestPackageVersionOperation() = default;
    void SetPackageVersion(std::string version) { packageVersion_ = std::move(version); }

private:
    std::string packageVersion_;
};

class IAssetPackage {
public:
    virtual ~IAssetPackage() = default;

    virtual const std::string& Name() const = 0;
    // True while the package has an active manifest.
    virtual bool IsValid() const = 0;
    // The active manifest's version; "" while there is none.
    virtual std::string ActiveVersion() const = 0;

    // Sets the package up for a play mode. Refused (a failed operation) for
    // EditorSimulate and Custom, for file systems that do not fit the mode,
    // without a manifest public key, and for a package that is already
    // initialised and not destroyed. Returns none only when no operation can
    // be made at all.
    virtual std::shared_ptr<AsyncOperationBase> InitializeAsync(const InitializeParameters& parameters) = 0;

    // Reads the package's version file: from the content server (Host, Web;
    // "?" + a time stamp appended when `appendTimeStamp`) or from the built-in
    // folder (Offline). `timeout` is in seconds per transfer.
    virtual std::shared_ptr<RequestPackageVersionOperation> RequestVersionAsync(bool appendTimeStamp = true,
                                                                                 int32_t timeout = 60) = 0;

    // Makes the manifest of `packageVersion` active: from the cache, then the
    // built-in folder, then the content server (saved to the cache), as the
    // play mode allows. The manifest's signature, package name and version are
    // checked before use; a manifest that fails keeps the previous one active.
    virtual std::shared_ptr<AsyncOperationBase> UpdateManifestAsync(const std::string& packageVersion,
                                                                    int32_t timeout = 60) = 0;

    virtual std::shared_ptr<AsyncOperationBase> ClearCacheAsync(EClearMode mode) = 0;

    // A downloader for the active manifest's bundles that are neither
    // cached-valid nor built in; synchronous, totals known at once. Without
    // an active manifest it is returned failed.
    virtual std::shared_ptr<PackageDownloader> CreateDownloader(int32_t downloadingMaxNumber, int32_t failedTryAgain,
                                                                int32_t timeout = 60) = 0;

    // The active manifest's assets that carry `tag`, in manifest order; all of
    // them for an empty tag.
    virtual std::vector<AssetInfo> GetAssetInfos(std::string_view tag) const = 0;

    // Loads, as `assetType`, every asset of the bundle that holds `location`
    // (an address such as "corelib.dll", or an asset path). Only
    // Engine::TextAsset (raw bytes) is supported. Higher `priority` loads
    // are served first.
    virtual std::shared_ptr<AssetHandle> LoadAllAssetsAsync(std::string_view location, const Type& assetType,
                                                            uint32_t priority = 0) = 0;
    // Loads the one asset at `location` (the rest as LoadAllAssetsAsync).
    virtual std::shared_ptr<AssetHandle> LoadAssetAsync(std::string_view location, const Type& assetType,
                                                        uint32_t priority = 0) = 0;

    // Stops the package's downloads and loads, drops its manifest.
    virtual std::shared_ptr<AsyncOperationBase> DestroyAsync() = 0;
};

}  // namespace Engine::Assets
