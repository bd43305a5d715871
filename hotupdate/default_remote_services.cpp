/*
 * Builds the download URLs of a package's files by joining text. The constructor fixes one root
 * per host, and the getters only append a slash and the file name, so an existing object keeps the
 * app version it was built with.
 */
#include "hotupdate/default_remote_services.h"

#include "hotupdate/platform_helper.h"
#include "platform/engine/application.h"

namespace Zuvo::Runtime {

DefaultRemoteServices::DefaultRemoteServices(const std::string& defaultHostUrl,
                                             const std::optional<std::string>& fallbackHostUrl)
    : _defaultRemoteRoot(RootOf(defaultHostUrl)),
      _fallbackRemoteRoot(fallbackHostUrl && !fallbackHostUrl->empty() ? RootOf(*fallbackHostUrl)
                                                                        : _defaultRemoteRoot)
{
}

std::string DefaultRemoteServices::GetRemoteMainURL(const std::string& fileName)
{
    return _defaultRemoteRoot + "/" + fileName;
}

std::string DefaultRemoteServices::GetRemoteFallbackURL(const std::string& fileName)
{
    return _fallbackRemoteRoot + "/" + fileName;
}

std::string DefaultRemoteServices::RootOf(const std::string& hostUrl)
{
    // The slashes are added here, so the host is expected without a trailing one: "h" with version
    // "1.2" on Android gives "h/Android/1.2".
    return hostUrl + "/" + PlatformHelper::GetPlatformName() + "/" + Engine::Application::Version();
}

}  // namespace Zuvo::Runtime
