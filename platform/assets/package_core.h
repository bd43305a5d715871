#pragma once
// PackageCore: what the real manager knows about one package, shared by the
// package, its downloaders and its loads: how it is served (set up by its
// initialisation) and its active manifest with where each bundle of it is
// (set up by its manifest update). Internal to HostAssetManager.
// Threading: main thread only.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>

#include "platform/assets/asset_enums.h"
#include "platform/assets/cache_folder.h"
#include "platform/assets/file_fetch.h"
#include "platform/assets/file_identity.h"
#include "platform/assets/manifest_signature.h"
#include "platform/assets/package_manifest.h"
#include "platform/assets/remote_services.h"

namespace Engine::Assets {

enum class BundleSource { None, Builtin, Cache };

// Where a bundle of the active manifest was found valid, and the file's
// identity then (a cached file that changed since is not trusted as valid).
struct BundleRecord {
    BundleSource source = BundleSource::None;
    FileIdentity identity;
};

// The identity of the regular file at `path` now; none when there is none.
std::optional<FileIdentity> StatFile(const std::filesystem::path& path);

struct PackageCore {
    explicit PackageCore(std::string packageName) : name(std::move(packageName)) {}

    std::string name;

    // Set by the initialisation.
    EPlayMode playMode = EPlayMode::Offline;
    std::optional<std::filesystem::path> builtinRoot;
    std::optional<CacheFolder> cache;
    std::shared_ptr<IRemoteServices> remoteServices;
    std::optional<ManifestVerifier> verifier;

    // Set by the manifest update.
    std::shared_ptr<const PackageManifest> manifest;
    std::unordered_map<std::string, BundleRecord> bundles;

    // "Package <name>: <text>", the form of every error of the package.
    std::string ErrorText(const std::string& text) const { return "Package " + name + ": " + text; }

    std::optional<std::filesystem::path> BuiltinBundlePath(const std::string& file) const;
    // A valid record of `file`: built in, or cached and unchanged since it
    // was verified; None otherwise.
    BundleSource ValidSource(const std::string& file) const;

    // The fetch of a bundle into the cache (when there is one) and, with
    // `keepInMemory`, into memory; none for a name the cache refuses.
    std::optional<FetchTarget> BundleFetchTarget(const ManifestBundle& bundle, bool keepInMemory) const;

    void ResetServing();
};

}  // namespace Engine::Assets
