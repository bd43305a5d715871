#pragma once
// RemoteServices: where the content server holds the files of the launcher's
// packages: the update information's resource URL (GameUtils::
// GetRemoteRootUrl, the verify twin in a review build) + "/" + file name,
// read anew at every call. Main and fallback URL are the same. No state.
// Threading: main thread only (the update information is main-thread data).

#include <string>

#include "platform/assets/remote_services.h"

namespace NativeScripts {

class RemoteServices : public Engine::Assets::IRemoteServices {
public:
    std::string GetRemoteMainURL(const std::string& fileName) override;
    std::string GetRemoteFallbackURL(const std::string& fileName) override;
};

}  // namespace NativeScripts
