/*
 * Holds the process-wide manager in one slot filled on first use, which AssetManager reads,
 * InstallAssetManager swaps and the test reset refills.
 */
#include "platform/assets/asset_manager.h"

#include "platform/assets/host_asset_manager.h"
#include "platform/engine/test_reset.h"

namespace Engine::Assets {

namespace {

std::shared_ptr<IAssetManager>& Current()
{
    // Leaked on purpose (like every process-wide engine state): no exit-time
    // destructor order can bite.
    static auto* current = [] {
        auto* slot = new std::shared_ptr<IAssetManager>(std::make_shared<HostAssetManager>());
        RegisterTestReset("asset manager", [slot] {
            (*slot)->Shutdown();
            *slot = std::make_shared<HostAssetManager>();
        });
        return slot;
    }();
    return *current;
}

}  // namespace

// The reference carries no ownership: after a replacement it stays valid only while someone holds
// the previous pointer.
IAssetManager& AssetManager() { return *Current(); }

std::shared_ptr<IAssetManager> InstallAssetManager(std::shared_ptr<IAssetManager> manager)
{
    // The previous manager is handed back without a Shutdown, which is left to the caller.
    std::shared_ptr<IAssetManager> previous = std::move(Current());
    Current() = manager ? std::move(manager) : std::make_shared<HostAssetManager>();
    return previous;
}

}  // namespace Engine::Assets
