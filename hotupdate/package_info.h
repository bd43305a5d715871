#pragma once
// IPackageInfo: one content package to bring up to date: its name and the
// remote services that give the URLs of its files on the content server.
// Implemented by the launcher's patch-configuration entries.
// Threading: main thread only.

#include <memory>
#include <string>

#include "platform/assets/remote_services.h"

namespace Zuvo::Runtime {

class IPackageInfo {
public:
    virtual ~IPackageInfo() = default;

    virtual const std::string& packageName() const = 0;
    virtual void packageName(std::string value) = 0;
    virtual std::shared_ptr<Engine::Assets::IRemoteServices> remoteServices() const = 0;
    virtual void remoteServices(std::shared_ptr<Engine::Assets::IRemoteServices> value) = 0;
};

}  // namespace Zuvo::Runtime
