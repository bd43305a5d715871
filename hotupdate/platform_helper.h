#pragma once
// PlatformHelper: the platform name used in content-server paths.
// Stateless; call from any thread.

#include <string>

namespace Zuvo::Runtime {

class PlatformHelper {
public:
    // "Android": the platform whose content the app fetches.
    static std::string GetPlatformName();
};

}  // namespace Zuvo::Runtime
