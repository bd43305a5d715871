#pragma once
// HostDownloader: the real manager's PackageDownloader (see
// package_downloader.h for its rules). Its file list is fixed when it is
// created: the active manifest's bundles that are not valid in the built-in
// folder or the cache at that moment. Internal to HostAssetManager.
// Threading: main thread only.

#include <deque>
#include <memory>
#include <vector>

#include "platform/assets/file_fetch.h"
#include "platform/assets/package_core.h"
#include "platform/assets/package_downloader.h"

namespace Engine::Assets {

class HostDownloader final : public PackageDownloader {
public:
    // A downloader that failed at once (no active manifest, no cache).
    static std::shared_ptr<HostDownloader> Failed(const std::string& packageName, std::string error);

    HostDownloader(std::shared_ptr<PackageCore> core, std::shared_ptr<const PackageManifest> manifest,
                   std::vector<const ManifestBundle*> files, int32_t downloadingMaxNumber, int32_t failedTryAgain,
                   int32_t timeout);

    void Begin() override;
    void Cancel() override;

    bool IsBegun() const { return begun_; }
    // Manager side: notices finished transfers, starts queued ones, reports.
    void Advance();
    // Stops the transfers and fails with `reason`.
    void Stop(const std::string& reason);

private:
    HostDownloader(std::string packageName, std::string error);

    void FinishFile(const ManifestBundle& bundle, const FileFetch& fetch);
    // Starts queued files while fewer than the maximum are in flight.
    void StartQueued();
    void OnFetchEnded(FileFetch::State state);

    std::shared_ptr<PackageCore> core_;
    std::shared_ptr<const PackageManifest> manifest_;  // keeps the listed bundles alive
    std::deque<const ManifestBundle*> queued_;
    struct Running {
        const ManifestBundle* bundle;
        std::unique_ptr<FileFetch> fetch;
    };
    std::vector<Running> running_;  // started fetches not yet collected by Advance
    int32_t inFlight_ = 0;          // fetches of running_ still running
    std::string refusedFile_;       // a file whose name the cache refused
    int32_t maxInFlight_ = 1;
    int32_t attempts_ = 1;
    int32_t timeout_ = 60;
    bool begun_ = false;
    int32_t doneCount_ = 0;
    int64_t doneBytes_ = 0;
};

}  // namespace Engine::Assets
