#pragma once
// HotUpdateDllsLoader: loads the game code modules of one package into the
// app (Engine::Code::LoadModule). The package tags its module assets
// ".dll.bytes"; the bundle of the first tagged asset is loaded. In that
// bundle an asset named "<Base>.dll" is a module and "<Base>.pdb" its symbol
// file; each module is loaded once, with its symbols when present, in the
// order its base name first appears.
// Threading: main thread only.

#include <memory>
#include <string>
#include <string_view>

#include "hotupdate/dlls_loader.h"

namespace Zuvo::Runtime {

class HotUpdateDllsLoader : public DllsLoader {
public:
    static constexpr std::string_view DLL_EXTENSION = ".dll";
    static constexpr std::string_view PDB_EXTENSION = ".pdb";
    static constexpr std::string_view FILE_EXTENSION = ".bytes";
    // The asset tag of game code module assets: ".dll.bytes".
    static const std::string sDllFileSuffix;

    // Throws as DllsLoader does for an unregistered package.
    explicit HotUpdateDllsLoader(const std::string& packageName);

    // Loads the bundle of the package's first ".dll.bytes" asset; none (with
    // an error log) when the package has no such asset.
    std::shared_ptr<Engine::Assets::AssetHandle> StartLoadAssets() override;

    // Loads the modules of the loaded bundle. A module the runtime refuses
    // throws Engine::Code::ModuleLoadError out of here; the modules loaded
    // before it stay loaded.
    Outcome LoadDlls() override;
};

}  // namespace Zuvo::Runtime
