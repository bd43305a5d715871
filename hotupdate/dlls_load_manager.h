#pragma once
// DllsLoadManager: an ordered list of code loaders for one loading pass
// (metadata loaders first is the caller's choice: it may reorder `loaders`
// before use). Dispose ends the pass; callers that poll the loaders'
// progress stop once isDisposed() is set.
// Threading: main thread only.

#include <memory>
#include <vector>

#include "hotupdate/dlls_loader.h"
#include "hotupdate/outcome.h"

namespace Zuvo::Runtime {

class DllsLoadManager {
public:
    // In the order added.
    std::vector<std::shared_ptr<IDllsLoader>> loaders;

    bool isDisposed() const { return isDisposed_; }

    void AddDllLoader(std::shared_ptr<IDllsLoader> dllLoader);
    // StartLoadAssets of every loader in order; their handles in the same
    // order (none for a loader that started no load).
    std::vector<std::shared_ptr<Engine::Assets::AssetHandle>> StartLoadAllDllAssets();
    // LoadDlls of every loader in order, stopping after the first failure;
    // gives the last outcome, (true, none) for no loaders.
    Outcome LoadAllDlls();
    // Once: marks the pass disposed, then disposes every loader in order.
    void Dispose();

private:
    bool isDisposed_ = false;
};

}  // namespace Zuvo::Runtime
