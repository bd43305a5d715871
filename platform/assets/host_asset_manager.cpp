/*
 * Keeps the list of asset packages by name and drives them from the frame loop. Initialize hooks
 * Update into the ManagerUpdate phase; an update runs the game's own operations, pumps web
 * transfers, advances the packages in registration order and then runs completions. The list, the
 * default package and the initialized flag sit in Impl. Creating a package or starting an
 * operation throws before Initialize and after Shutdown, while a failed lookup just gives null.
 */
#include "platform/assets/host_asset_manager.h"

#include <algorithm>
#include <vector>

#include "platform/assets/host_asset_package.h"
#include "platform/assets/operation_system.h"
#include "platform/assets/package_names.h"
#include "platform/core/exceptions.h"
#include "platform/core/log.h"
#include "platform/engine/frame_loop.h"
#include "platform/web/web_transfer.h"

namespace Engine::Assets {

namespace {
// Bytes of local files read and hashed per update, over all packages: enough
// for a fast disk, small enough that a frame never waits long on one.
constexpr int64_t kReadBudgetPerUpdate = 32 * 1024 * 1024;
}  // namespace

class HostAssetManager::Impl {
public:
    bool initialized = false;
    FrameHookToken hook;
    std::vector<std::shared_ptr<HostAssetPackage>> packages;  // registration order
    std::shared_ptr<IAssetPackage> defaultPackage;

    std::shared_ptr<HostAssetPackage> Find(std::string_view name) const
    {
        auto found = std::find_if(packages.begin(), packages.end(), [&](const auto& p) { return p->Name() == name; });
        return found == packages.end() ? nullptr : *found;
    }
};

HostAssetManager::HostAssetManager() : impl_(std::make_unique<Impl>()) {}

HostAssetManager::~HostAssetManager() { Shutdown(); }

void HostAssetManager::Initialize()
{
    if (impl_->initialized) return;
    impl_->initialized = true;
    // The hook captures this, so it must be gone before the manager is; the destructor sees to
    // that through Shutdown.
    impl_->hook = FrameLoop::AddFrameHook(FramePhase::ManagerUpdate, [this] { Update(); });
}

bool HostAssetManager::IsInitialized() const { return impl_->initialized; }

void HostAssetManager::Shutdown()
{
    if (!impl_->initialized) return;
    impl_->initialized = false;
    FrameLoop::RemoveFrameHook(impl_->hook);
    // The list is emptied before the first Detach, and the initialized flag is already off, so
    // code that runs when a step is cancelled finds no packages and cannot create new ones.
    for (const auto& package : std::exchange(impl_->packages, {})) package->Detach("the asset manager was shut down");
    impl_->defaultPackage.reset();
    OperationSystem::Main().AbortAll();
}

void HostAssetManager::Update()
{
    if (!impl_->initialized) return;
    OperationSystem& operations = OperationSystem::Main();
    operations.UpdateGameOperations();
    WebTransferPump::Pump();
    // One budget is passed by reference through the packages: if the first uses 30 MiB, those
    // registered after it share the remaining 2 MiB.
    int64_t readBudget = kReadBudgetPerUpdate;
    // A snapshot: callbacks run inside may register or remove packages.
    std::vector<std::shared_ptr<HostAssetPackage>> packages = impl_->packages;
    for (const auto& package : packages) package->Advance(readBudget);
    operations.RunCompletions();
}

std::shared_ptr<IAssetPackage> HostAssetManager::CreatePackage(std::string_view name)
{
    if (name.empty()) throw ArgumentException("The package name is empty", "name");
    if (!IsValidPackageName(name)) throw ArgumentException("The package name is not a valid package name", "name");
    if (!impl_->initialized) throw InvalidOperationException("The asset manager is not initialized");
    // Names stay unique in the list, so Find can stop at the first match.
    if (impl_->Find(name)) throw InvalidOperationException("The package " + std::string(name) + " already exists");
    auto package = std::make_shared<HostAssetPackage>(std::string(name));
    impl_->packages.push_back(package);
    return package;
}

std::shared_ptr<IAssetPackage> HostAssetManager::GetPackage(std::string_view name)
{
    std::shared_ptr<IAssetPackage> package = TryGetPackage(name);
    if (!package) Log::Error("[Assets] Package not found: " + std::string(name));
    return package;
}

std::shared_ptr<IAssetPackage> HostAssetManager::TryGetPackage(std::string_view name) { return impl_->Find(name); }

bool HostAssetManager::ContainsPackage(std::string_view name) const { return impl_->Find(name) != nullptr; }

bool HostAssetManager::RemovePackage(std::string_view name)
{
    std::shared_ptr<HostAssetPackage> package = impl_->Find(name);
    if (!package) {
        Log::Error("[Assets] RemovePackage: package not found: " + std::string(name));
        return false;
    }
    // A refused package stays registered, which its destroy step needs: queued steps run only
    // while Update still reaches the package.
    if (!package->IsRemovable()) {
        Log::Error("[Assets] RemovePackage: package " + std::string(name) + " is not destroyed; destroy it first");
        return false;
    }
    package->Detach("the package was removed from the asset manager");
    std::erase(impl_->packages, package);
    // Otherwise GetDefaultPackage would keep handing out, and keep alive, a package that no update
    // reaches any more.
    if (impl_->defaultPackage == package) impl_->defaultPackage.reset();
    return true;
}

void HostAssetManager::SetDefaultPackage(std::shared_ptr<IAssetPackage> package)
{
    // Null is refused here, so the default is cleared only by RemovePackage or Shutdown.
    if (!package) {
        Log::Error("[Assets] SetDefaultPackage: the package is none; the default package stays");
        return;
    }
    impl_->defaultPackage = std::move(package);
}

std::shared_ptr<IAssetPackage> HostAssetManager::GetDefaultPackage() const { return impl_->defaultPackage; }

void HostAssetManager::StartOperation(std::shared_ptr<GameAsyncOperation> operation)
{
    if (!impl_->initialized) throw InvalidOperationException("The asset manager is not initialized");
    OperationSystem::Main().Start(std::move(operation));
}

}  // namespace Engine::Assets
