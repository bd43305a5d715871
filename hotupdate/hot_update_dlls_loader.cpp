/*
 * Finds a package's tagged code assets, loads their bundle and hands the bytes to the runtime.
 * StartLoadAssets must come first and its load must finish; LoadDlls then works in two passes,
 * first pairing modules with symbols by base name, then loading each module. Pairing first makes
 * the result independent of whether a module or its symbols comes first in the bundle.
 */
#include "hotupdate/hot_update_dlls_loader.h"

#include "platform/code/module_loader.h"
#include "platform/core/insertion_ordered_map.h"
#include "platform/core/log.h"
#include "platform/core/text_format.h"
#include "platform/engine/object.h"
#include "platform/resources/text_asset.h"

namespace Zuvo::Runtime {

namespace {

// A module asset and its symbol asset, either may be missing.
struct ModuleAssets {
    Engine::Ref<Engine::TextAsset> module;
    Engine::Ref<Engine::TextAsset> symbols;
};

// "Game.dll" -> ("Game", ".dll"); a name without a dot has no extension.
std::pair<std::string, std::string> SplitExtension(const std::string& name)
{
    // The last dot counts, so "Game.Core.dll" splits into "Game.Core" and ".dll", and the
    // extension keeps its dot to match the constants.
    const size_t dot = name.rfind('.');
    if (dot == std::string::npos) return {name, {}};
    return {name.substr(0, dot), name.substr(dot)};
}

}  // namespace

// Joins ".dll" and ".bytes" into ".dll.bytes". The string is built during static initialisation,
// so static initialisers in other source files must not rely on it.
const std::string HotUpdateDllsLoader::sDllFileSuffix =
    std::string(HotUpdateDllsLoader::DLL_EXTENSION) + std::string(HotUpdateDllsLoader::FILE_EXTENSION);

HotUpdateDllsLoader::HotUpdateDllsLoader(const std::string& packageName) : DllsLoader(packageName) {}

std::shared_ptr<Engine::Assets::AssetHandle> HotUpdateDllsLoader::StartLoadAssets()
{
    const std::vector<Engine::Assets::AssetInfo> tagged = package()->GetAssetInfos(sDllFileSuffix);
    if (tagged.empty()) {
        Engine::Log::Error(
            "HotUpdateDllsLoader Get Dll asset location failed! Please ensure the DLL assets contain the '" +
            sDllFileSuffix + "' tag");
        return nullptr;
    }
    // One tagged asset is enough to name the bundle, and the load brings in everything else in it.
    // Modules placed in another bundle are not loaded.
    return StartLoadBundle(tagged.front().AssetPath);
}

Outcome HotUpdateDllsLoader::LoadDlls()
{
    Engine::Log::Info("HotUpdateDllsLoader LoadDlls");
    if (std::optional<Outcome> notLoaded = CheckLoaded("HotUpdateDlls 资源未加载完毕")) return *notLoaded;

    // Keeps insertion order, so modules load in the order their base names first appear; a sorted
    // or hashed map would change that order.
    Engine::InsertionOrderedMap<std::string, ModuleAssets> modules;
    for (const Engine::Ref<Engine::Object>& object : handle()->AllAssetObjects()) {
        const Engine::Ref<Engine::TextAsset> asset = AsRawAsset(object);
        if (!asset) continue;
        const auto [baseName, extension] = SplitExtension(asset->Name());
        // The entry is added before the extension is checked, so a text asset of another kind
        // leaves an empty pair, which the second pass skips. If two assets share a full name, the
        // later one replaces the earlier.
        ModuleAssets& pair = modules.GetOrAdd(baseName);
        if (extension == DLL_EXTENSION) {
            pair.module = asset;
        } else if (extension == PDB_EXTENSION) {
            pair.symbols = asset;
        }
    }

    for (const auto& [baseName, pair] : modules) {
        // Symbols without a module are dropped silently, since there is no code to attach them to.
        if (!pair.module) continue;
        if (!pair.symbols) {
            Engine::Code::LoadModule(pair.module->Bytes());
            Engine::Log::Info("Load HotUpdate dll succeeded: " + pair.module->Name());
        } else {
            Engine::Code::LoadModule(pair.module->Bytes(), pair.symbols->Bytes());
            Engine::Log::Info("Load HotUpdate dll and pdb succeeded: " + pair.module->Name() + " " +
                              pair.symbols->Name());
        }
    }
    return Outcome::Succeeded();
}

}  // namespace Zuvo::Runtime
