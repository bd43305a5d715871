/*
 * Passes each call on to the code loaders in list order. The asset loads started first must be
 * done before the modules are loaded, since a loader reports failure while its load is unfinished.
 */
#include "hotupdate/dlls_load_manager.h"

namespace Zuvo::Runtime {

void DllsLoadManager::AddDllLoader(std::shared_ptr<IDllsLoader> dllLoader) { loaders.push_back(std::move(dllLoader)); }

std::vector<std::shared_ptr<Engine::Assets::AssetHandle>> DllsLoadManager::StartLoadAllDllAssets()
{
    std::vector<std::shared_ptr<Engine::Assets::AssetHandle>> handles;
    handles.reserve(loaders.size());
    // A null handle is pushed too, so result i still belongs to loaders[i].
    for (const std::shared_ptr<IDllsLoader>& loader : loaders) handles.push_back(loader->StartLoadAssets());
    return handles;
}

Outcome DllsLoadManager::LoadAllDlls()
{
    Outcome outcome = Outcome::Succeeded();
    for (const std::shared_ptr<IDllsLoader>& loader : loaders) {
        outcome = loader->LoadDlls();
        if (!outcome.success) break;
    }
    return outcome;
}

void DllsLoadManager::Dispose()
{
    if (isDisposed_) return;
    // Set before the loop, so a nested Dispose call returns at once.
    isDisposed_ = true;
    for (const std::shared_ptr<IDllsLoader>& loader : loaders) loader->Dispose();
}

}  // namespace Zuvo::Runtime
