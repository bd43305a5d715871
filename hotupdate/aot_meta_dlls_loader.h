#pragma once
// AOTMetaDllsLoader: registers the metadata modules of one package with the
// code-module runtime (Engine::Code::RegisterMetadata, super-set mode): every
// raw text asset of the bundle that holds the asset at "corelib.dll".
// Threading: main thread only.

#include <memory>
#include <string>
#include <string_view>

#include "hotupdate/dlls_loader.h"

namespace Zuvo::Runtime {

class AOTMetaDllsLoader : public DllsLoader {
public:
    // The address of an asset in the metadata bundle.
    static constexpr std::string_view kCoreLibLocation = "corelib.dll";

    // Throws as DllsLoader does for an unregistered package.
    explicit AOTMetaDllsLoader(const std::string& packageName);

    // StartLoadAssets(kCoreLibLocation).
    std::shared_ptr<Engine::Assets::AssetHandle> StartLoadAssets() override;
    // Loads every asset of the bundle that holds `location`, as raw text
    // assets at priority 0.
    std::shared_ptr<Engine::Assets::AssetHandle> StartLoadAssets(std::string_view location);

    // Registers each raw text asset in bundle order (other objects are
    // skipped with a warning) and stops at the first refusal, which the
    // outcome names with the runtime's code.
    Outcome LoadDlls() override;
};

}  // namespace Zuvo::Runtime
