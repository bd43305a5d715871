/*
 * Starts an asynchronous destroy and leaves the rest to its completion callback, so the package
 * may still be registered when the function returns.
 */
#include "hotupdate/package_destruction.h"

#include "platform/assets/asset_manager.h"
#include "platform/core/log.h"

namespace Zuvo::Runtime {

void DestroyAndUnregister(const std::shared_ptr<Engine::Assets::IAssetPackage>& package,
                          const std::string& failureLogPrefix)
{
    const std::shared_ptr<Engine::Assets::AsyncOperationBase> destroy = package->DestroyAsync();
    // Without an operation there is no result to wait for: nothing is logged or unregistered.
    if (!destroy) return;
    // The name and prefix are captured by value because the callback can outlive the caller's
    // arguments.
    destroy->AddCompleted([name = package->Name(), failureLogPrefix](Engine::Assets::AsyncOperationBase& operation) {
        if (operation.Status() == Engine::Assets::EOperationStatus::Succeed) {
            Engine::Assets::AssetManager().RemovePackage(name);
        } else {
            Engine::Log::Error(failureLogPrefix + name + " failed: " + operation.Error());
        }
    });
}

}  // namespace Zuvo::Runtime
