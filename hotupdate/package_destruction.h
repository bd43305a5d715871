#pragma once
// Destroying a package and unregistering it once the destroy succeeded: what
// a failed run and a finished code loader both do with their packages.
// Threading: main thread only.

#include <memory>
#include <string>

#include "platform/assets/asset_package.h"

namespace Zuvo::Runtime {

// Starts destroying `package`. When the destroy succeeds the package is
// removed from the manager by name (the manager refuses a package that was
// initialised again meanwhile); when it fails, logs the error
// `failureLogPrefix` + name + " failed: " + the destroy's error text and the
// package stays registered.
void DestroyAndUnregister(const std::shared_ptr<Engine::Assets::IAssetPackage>& package,
                          const std::string& failureLogPrefix);

}  // namespace Zuvo::Runtime
