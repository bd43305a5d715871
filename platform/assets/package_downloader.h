#pragma once
// PackageDownloader: brings the bundle files of a package's active manifest
// that are neither cached-valid nor built in into the package's cache. Its
// totals are known when it is created; Begin starts the transfers.
//
// Rules of the manager's downloader:
//   - at most `downloadingMaxNumber` transfers in flight;
//   - each file gets 1 + `failedTryAgain` attempts, alternating main URL,
//     fallback URL, main URL, ...; the time-out applies to each attempt;
//   - a file is written to a temporary name in the cache and renamed into
//     place only after its size and SHA-256 match the signed manifest;
//   - the first file that fails all its attempts fails the downloader (the
//     error callback names it) and stops the other transfers;
//   - Cancel fails it with "download cancelled" and removes its partial files.
//
// Callbacks run on the main thread, inside the manager's update: the
// progress callback whenever the counters moved in that update (bytes count
// what arrived so far, files count the verified ones), the error callback
// once per file that finally failed.
// Threading: main thread only. Lifetime: shared_ptr; the manager keeps a
// running downloader alive until it is done.

#include <cstdint>
#include <functional>
#include <string>

#include "platform/assets/async_operation.h"

namespace Engine::Assets {

struct DownloadErrorData {
    std::string packageName;
    std::string fileName;
    std::string errorText;
};

struct DownloadUpdateData {
    std::string packageName;
    float progress = 0.0f;  // currentBytes / totalBytes, 1 when there is nothing to download
    int32_t totalCount = 0;
    int32_t currentCount = 0;
    int64_t totalBytes = 0;
    int64_t currentBytes = 0;
};

class PackageDownloader : public AsyncOperationBase {
public:
    using ErrorHandler = std::function<void(const DownloadErrorData& data)>;
    using ProgressHandler = std::function<void(const DownloadUpdateData& data)>;

    // The error text of a cancelled downloader.
    static constexpr const char* kCancelledError = "download cancelled";

    const std::string& PackageName() const { return packageName_; }

    void ErrorCallback(ErrorHandler handler) { errorCallback_ = std::move(handler); }
    void ProgressCallback(ProgressHandler handler) { progressCallback_ = std::move(handler); }

    // Starts the transfers; a downloader with nothing to download succeeds
    // at the next update. A second Begin does nothing.
    virtual void Begin() = 0;
    // Stops the transfers and fails the downloader with kCancelledError;
    // nothing once it is done.
    virtual void Cancel() = 0;

    int32_t TotalDownloadCount() const { return totalCount_; }
    int32_t CurrentDownloadCount() const { return currentCount_; }
    int64_t TotalDownloadBytes() const { return totalBytes_; }
    int64_t CurrentDownloadBytes() const { return currentBytes_; }

protected:
    PackageDownloader(std::string packageName, int32_t totalCount, int64_t totalBytes);

    // Updates the counters and the progress; calls the progress callback
    // when a counter changed.
    void ReportProgress(int32_t currentCount, int64_t currentBytes);
    // Calls the error callback for `fileName`.
    void ReportError(const std::string& fileName, const std::string& errorText);

private:
    std::string packageName_;
    int32_t totalCount_ = 0;
    int32_t currentCount_ = 0;
    int64_t totalBytes_ = 0;
    int64_t currentBytes_ = 0;
    ErrorHandler errorCallback_;
    ProgressHandler progressCallback_;
};

}  // namespace Engine::Assets
