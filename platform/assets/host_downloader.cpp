#include "platform/assets/host_downloader.h"

#include <algorithm>

#include "platform/core/log.h"

namespace Engine::Assets {

std::shared_ptr<HostDownloader> HostDownloader::Failed(const std::string& packageName, std::string error)
{
    return std::shared_ptr<HostDownloader>(new HostDownloader(packageName, std::move(error)));
}

HostDownloader::HostDownloader(std::string packageName, std::string error) : PackageDownloader(std::move(packageName), 0, 0)
{
    Fail(std::move(error));
}

namespace {

int64_t SumOfSizes(const std::vector<const ManifestBundle*>& files)
{
    int64_t total = 0;
    for (const ManifestBundle* bundle : files) total += bundle->size;
    return total;
}

}  // namespace

// The core is read for the base class before core_ takes it by move, because bases are initialised
// first. Low settings are raised: a downloadingMaxNumber of 0 gives one slot, and a failedTryAgain
// of -1 gives one attempt, as 0 does, while 3 gives four.
HostDownloader::HostDownloader(std::shared_ptr<PackageCore> core, std::shared_ptr<const PackageManifest> manifest,
                               std::vector<const ManifestBundle*> files, int32_t downloadingMaxNumber,
                               int32_t failedTryAgain, int32_t timeout)
    : PackageDownloader(core->name, static_cast<int32_t>(files.size()), SumOfSizes(files)),
      core_(std::move(core)),
      manifest_(std::move(manifest)),
      queued_(files.begin(), files.end()),
      maxInFlight_(std::max(1, downloadingMaxNumber)),
      attempts_(1 + std::max(0, failedTryAgain)),
      timeout_(timeout)
{
}

void HostDownloader::Begin()
{
    if (begun_ || IsDone()) return;
    begun_ = true;
    SetStatus(EOperationStatus::Processing);
}

void HostDownloader::Cancel() { Stop(kCancelledError); }

void HostDownloader::Stop(const std::string& reason)
{
    running_.clear();  // each fetch removes its temporary file
    queued_.clear();
    inFlight_ = 0;
    if (!IsDone()) Fail(reason);
}

void HostDownloader::FinishFile(const ManifestBundle& bundle, const FileFetch& fetch)
{
    ++doneCount_;
    doneBytes_ += bundle.size;
    // The file is now valid in the cache, for later downloaders and loads of
    // the same manifest.
    if (core_->manifest == manifest_ && core_->cache) core_->bundles[bundle.file] = {BundleSource::Cache, fetch.StoredIdentity()};
}

void HostDownloader::StartQueued()
{
    if (IsDone()) return;
    while (inFlight_ < maxInFlight_ && !queued_.empty() && refusedFile_.empty()) {
        const ManifestBundle* bundle = queued_.front();
        std::optional<FetchTarget> target = core_->BundleFetchTarget(*bundle, false);
        if (!target) {
            // Failed by the next Advance: this may run inside the web pump.
            refusedFile_ = bundle->file;
            return;
        }
        queued_.pop_front();
        auto fetch = std::make_unique<FileFetch>(core_->remoteServices, std::move(*target), attempts_, timeout_,
                                                 [this](FileFetch::State state) { OnFetchEnded(state); });
        const bool started = fetch->GetState() == FileFetch::State::Running;
        running_.push_back({bundle, std::move(fetch)});
        if (!started) return;  // the next Advance fails the downloader
        ++inFlight_;
    }
}

void HostDownloader::OnFetchEnded(FileFetch::State state)
{
    // The fetch stays in running_ for Advance to collect. A file that
    // passed gives its slot to the next one at once, so the connections
    // never wait for a frame; after a failure the next Advance stops all.
    --inFlight_;
    if (state == FileFetch::State::Succeeded) StartQueued();
}

void HostDownloader::Advance()
{
    if (IsDone()) return;
    int64_t inFlightBytes = 0;
    for (auto it = running_.begin(); it != running_.end();) {
        switch (it->fetch->GetState()) {
            case FileFetch::State::Running:
                inFlightBytes += it->fetch->ReceivedBytes();
                ++it;
                break;
            case FileFetch::State::Succeeded:
                FinishFile(*it->bundle, *it->fetch);
                it = running_.erase(it);
                break;
            case FileFetch::State::Failed: {
                const std::string file = it->bundle->file;
                const std::string error = it->fetch->Error();
                Log::Error("[Assets] " + core_->ErrorText("failed to download " + file + ": " + error));
                ReportProgress(doneCount_, doneBytes_);
                ReportError(file, error);
                Stop(core_->ErrorText("failed to download " + file + ": " + error));
                return;
            }
        }
    }
    StartQueued();
    if (!refusedFile_.empty()) {
        Stop(core_->ErrorText("refused the unsafe bundle file name " + refusedFile_));
        return;
    }
    ReportProgress(doneCount_, doneBytes_ + inFlightBytes);
    if (running_.empty() && queued_.empty()) SetStatus(EOperationStatus::Succeed);
}

}  // namespace Engine::Assets
