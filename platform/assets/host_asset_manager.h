#pragma once
// HostAssetManager: the real asset manager. It serves packages from the
// app's built-in folder, from a verified cache folder under
// Application::CachePath(), and from the content server through the web
// request facility, as each package's play mode says.
//
// What it guarantees (always on):
//   - every manifest is used only after its Ed25519 signature checked out
//     against the package's manifest public key, and its package name and
//     version are the ones asked for;
//   - version texts and file names from downloaded data must be valid
//     package names (see package_names.h) and never leave the cache folder;
//   - a bundle is downloaded to a temporary name and renamed only after its
//     size and SHA-256 match the manifest; a cached or built-in bundle is
//     verified again before each load; only bundles the manifest lists are
//     ever read;
//   - nothing blocks the main thread: transfers are pumped by the web
//     facility, file reads and hashing are spread over updates.
//
// The formats (manifest, canonical signed bytes, bundle archive, version
// file, cache layout) are described in docs/assets.md.
// Threading: main thread only.

#include <memory>

#include "platform/assets/asset_manager.h"

namespace Engine::Assets {

class HostAssetManager final : public IAssetManager {
public:
    HostAssetManager();
    ~HostAssetManager() override;
    HostAssetManager(const HostAssetManager&) = delete;
    HostAssetManager& operator=(const HostAssetManager&) = delete;

    void Initialize() override;
    bool IsInitialized() const override;
    void Shutdown() override;
    void Update() override;

    std::shared_ptr<IAssetPackage> CreatePackage(std::string_view name) override;
    std::shared_ptr<IAssetPackage> GetPackage(std::string_view name) override;
    std::shared_ptr<IAssetPackage> TryGetPackage(std::string_view name) override;
    bool ContainsPackage(std::string_view name) const override;
    bool RemovePackage(std::string_view name) override;

    void SetDefaultPackage(std::shared_ptr<IAssetPackage> package) override;
    std::shared_ptr<IAssetPackage> GetDefaultPackage() const override;

    void StartOperation(std::shared_ptr<GameAsyncOperation> operation) override;

private:
    class Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace Engine::Assets
