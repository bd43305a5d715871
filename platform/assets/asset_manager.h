#pragma once
// IAssetManager: the registry of content packages and the operation system
// they run on. The app uses one process-wide manager (AssetManager()); the
// real one serves packages from built-in files, a verified cache and the
// content server (HostAssetManager); tests may install a scripted one.
//
// Update order, once per frame in the engine's ManagerUpdate phase (the
// manager adds that frame hook in Initialize and removes it in Shutdown):
//   1. OnUpdate of the processing game operations;
//   2. I/O (transfers, file reads);
//   3. internal operations advance;
//   4. completion callbacks of the operations that became done.
//
// Threading: main thread only. Lifetime: the process-wide manager lives
// until replaced; Shutdown aborts its operations, stops its transfers and
// closes its files, and nothing it owned calls back afterwards.

#include <memory>
#include <string>
#include <string_view>

#include "platform/assets/asset_package.h"
#include "platform/assets/async_operation.h"

namespace Engine::Assets {

class IAssetManager {
public:
    virtual ~IAssetManager() = default;

    // At launcher creation; a second call does nothing.
    virtual void Initialize() = 0;
    virtual bool IsInitialized() const = 0;
    // Aborts the game operations through their abort path, cancels every
    // transfer, closes every file and forgets every package.
    virtual void Shutdown() = 0;
    virtual void Update() = 0;

    // Registers a new package. Throws ArgumentException for a name that is
    // empty or not a valid package name (letters, digits, '.', '_', '-';
    // at most 128; not "." or ".."), InvalidOperationException before
    // Initialize and for a name already registered.
    virtual std::shared_ptr<IAssetPackage> CreatePackage(std::string_view name) = 0;
    // None, with an error log, when there is no such package.
    virtual std::shared_ptr<IAssetPackage> GetPackage(std::string_view name) = 0;
    // None, silently, when there is no such package.
    virtual std::shared_ptr<IAssetPackage> TryGetPackage(std::string_view name) = 0;
    virtual bool ContainsPackage(std::string_view name) const = 0;
    // Unregisters a destroyed package with no pending operation; anything
    // else is refused with an error log (false).
    virtual bool RemovePackage(std::string_view name) = 0;

    // None is refused with an error log; the previous default stays.
    virtual void SetDefaultPackage(std::shared_ptr<IAssetPackage> package) = 0;
    virtual std::shared_ptr<IAssetPackage> GetDefaultPackage() const = 0;

    // Starts a game operation in the operation system. Throws
    // InvalidOperationException before Initialize.
    virtual void StartOperation(std::shared_ptr<GameAsyncOperation> operation) = 0;
};

// The process-wide manager: a HostAssetManager unless one was installed.
IAssetManager& AssetManager();
// Replaces the process-wide manager (tests install scripted ones; none puts
// a fresh HostAssetManager back); returns the previous one. The test reset shuts the manager down and puts a fresh
// HostAssetManager back.
std::shared_ptr<IAssetManager> InstallAssetManager(std::shared_ptr<IAssetManager> manager);

}  // namespace Engine::Assets
