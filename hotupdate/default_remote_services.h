#pragma once
// DefaultRemoteServices: a ready-made source of a package's file URLs for
// game code and other users: "<host>/Android/<app version>/<file name>",
// with an optional second host for the fallback URL.
// Threading: main thread only (reads the app version at construction).

#include <optional>
#include <string>

#include "platform/assets/remote_services.h"

namespace Zuvo::Runtime {

class DefaultRemoteServices : public Engine::Assets::IRemoteServices {
public:
    // A fallback host that is none or empty falls back to the default host.
    explicit DefaultRemoteServices(const std::string& defaultHostUrl,
                                   const std::optional<std::string>& fallbackHostUrl = std::nullopt);

    std::string GetRemoteMainURL(const std::string& fileName) override;
    std::string GetRemoteFallbackURL(const std::string& fileName) override;

private:
    // "<url>/Android/<app version>".
    static std::string RootOf(const std::string& hostUrl);

    std::string _defaultRemoteRoot;
    std::string _fallbackRemoteRoot;
};

}  // namespace Zuvo::Runtime
