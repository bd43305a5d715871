#pragma once
// HostAssetHandle: the real manager's AssetHandle. It reads the bundle that
// holds the location from where it is valid (built-in folder or cache),
// verifying size and SHA-256 while it reads; a bundle that is missing or
// fails is fetched from the content server (when the play mode has one) and
// verified the same way. Only then is the archive parsed and the asset
// objects made. Internal to HostAssetManager. Threading: main thread only.

#include <memory>
#include <string>

#include "platform/assets/asset_handle.h"
#include "platform/assets/file_check.h"
#include "platform/assets/file_fetch.h"
#include "platform/assets/package_core.h"

namespace Engine::Assets {

class HostAssetHandle final : public AssetHandle {
public:
    // A handle that failed at once.
    static std::shared_ptr<HostAssetHandle> Failed(std::string error);

    HostAssetHandle(std::shared_ptr<PackageCore> core, std::shared_ptr<const PackageManifest> manifest,
                    const ManifestBundle& bundle, std::string assetPath, bool allAssets, uint32_t priority);

    DownloadStatus GetDownloadStatus() const override;

    uint32_t Priority() const { return priority_; }
    // Manager side: reads, fetches, parses.
    void Advance(int64_t& readBudget);
    // Stops the load and fails with `reason`.
    void Stop(const std::string& reason);

protected:
    void OnRelease() override;

private:
    explicit HostAssetHandle(std::string error);

    void StartFetch();
    void Finish(std::string bytes);

    std::shared_ptr<PackageCore> core_;
    std::shared_ptr<const PackageManifest> manifest_;
    const ManifestBundle* bundle_ = nullptr;
    std::string assetPath_;
    bool allAssets_ = true;
    uint32_t priority_ = 0;
    bool started_ = false;
    BundleSource source_ = BundleSource::None;
    std::unique_ptr<FileCheck> check_;
    std::unique_ptr<FileFetch> fetch_;
    int64_t downloadTotal_ = 0;
    int64_t downloaded_ = 0;
};

}  // namespace Engine::Assets
