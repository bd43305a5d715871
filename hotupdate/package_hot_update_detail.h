#pragma once
// PackageHotUpdateDetail: what a hot-update run knows about one package it
// handles (one per package that initialised successfully), handed to the
// run's delegate callbacks. The run fills it step by step.
// Threading: main thread only. Lifetime: owned by its run (shared, so the
// run's download callbacks can reach it); stable for the run's life.

#include <memory>
#include <optional>
#include <string>

#include "platform/assets/package_downloader.h"

namespace Zuvo::Runtime {

struct PackageHotUpdateDetail {
    std::string packageName;
    // The version the manifest is updated to; none until the version step.
    std::optional<std::string> requestedVersion;
    // The package's downloader; none until the downloader step.
    std::shared_ptr<Engine::Assets::PackageDownloader> downloader;
};

}  // namespace Zuvo::Runtime
