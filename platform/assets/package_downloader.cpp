/*
 * Holds the counters and callbacks shared by downloaders; derived classes report totals so far,
 * not increments.
 */
#include "platform/assets/package_downloader.h"

namespace Engine::Assets {

PackageDownloader::PackageDownloader(std::string packageName, int32_t totalCount, int64_t totalBytes)
    : packageName_(std::move(packageName)), totalCount_(totalCount), totalBytes_(totalBytes)
{
}

void PackageDownloader::ReportProgress(int32_t currentCount, int64_t currentBytes)
{
    // An empty download reports 0 and 0, which equals the initial counters, so it returns here
    // without a callback.
    if (currentCount == currentCount_ && currentBytes == currentBytes_) return;
    currentCount_ = currentCount;
    currentBytes_ = currentBytes;
    // With 30 of 120 bytes this gives 0.25. The counters are stored first, so a callback reading
    // the getters sees the new values.
    const float progress = totalBytes_ > 0 ? static_cast<float>(static_cast<double>(currentBytes_) / totalBytes_) : 1.0f;
    SetProgress(progress);
    if (progressCallback_) {
        progressCallback_({packageName_, progress, totalCount_, currentCount_, totalBytes_, currentBytes_});
    }
}

void PackageDownloader::ReportError(const std::string& fileName, const std::string& errorText)
{
    if (errorCallback_) errorCallback_({packageName_, fileName, errorText});
}

}  // namespace Engine::Assets
