#pragma once
// HostAssetPackage: a package of the real manager (host_asset_manager.h).
// Its asynchronous calls queue steps that run one at a time in call order;
// its downloaders and loads run beside the queue. The manager advances all
// of them once per update (Advance), so nothing finishes inside the call
// that started it. A DestroyAsync stops the steps queued before it.
// Internal to HostAssetManager. Threading: main thread only.

#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "platform/assets/asset_package.h"
#include "platform/assets/package_core.h"

namespace Engine::Assets {

class HostDownloader;
class HostAssetHandle;

// One queued step of a package.
class PackageStep {
public:
    virtual ~PackageStep() = default;
    virtual AsyncOperationBase& Operation() = 0;
    // Called once per update while the step is at the head and not done.
    virtual void Advance(int64_t& readBudget) = 0;
    // Stops the step's I/O and fails it with `reason`.
    virtual void Cancel(const std::string& reason) = 0;
    virtual bool IsDestroy() const { return false; }
};

class HostAssetPackage final : public IAssetPackage, public std::enable_shared_from_this<HostAssetPackage> {
public:
    enum class State { Created, Initialized, Destroyed };

    explicit HostAssetPackage(std::string name);
    ~HostAssetPackage() override;

    const std::string& Name() const override { return core_->name; }
    bool IsValid() const override { return state_ == State::Initialized && core_->manifest != nullptr; }
    std::string ActiveVersion() const override;

    std::shared_ptr<AsyncOperationBase> InitializeAsync(const InitializeParameters& parameters) override;
    std::shared_ptr<RequestPackageVersionOperation> RequestVersionAsync(bool appendTimeStamp, int32_t timeout) override;
    std::shared_ptr<AsyncOperationBase> UpdateManifestAsync(const std::string& packageVersion, int32_t timeout) override;
    std::shared_ptr<AsyncOperationBase> ClearCacheAsync(EClearMode mode) override;
    std::shared_ptr<PackageDownloader> CreateDownloader(int32_t downloadingMaxNumber, int32_t failedTryAgain,
                                                        int32_t timeout) override;
    std::vector<AssetInfo> GetAssetInfos(std::string_view tag) const override;
    std::shared_ptr<AssetHandle> LoadAllAssetsAsync(std::string_view location, const Type& assetType,
                                                    uint32_t priority) override;
    std::shared_ptr<AssetHandle> LoadAssetAsync(std::string_view location, const Type& assetType,
                                                uint32_t priority) override;
    std::shared_ptr<AsyncOperationBase> DestroyAsync() override;

    // Manager side.
    void Advance(int64_t& readBudget);
    // Destroyed, with nothing queued: may be unregistered.
    bool IsRemovable() const { return state_ == State::Destroyed && steps_.empty(); }
    // No longer served by a manager (removed, or the manager shut down):
    // stops everything; later calls fail at once.
    void Detach(const std::string& reason);

    // Steps' side.
    State GetState() const { return state_; }
    void SetState(State state) { state_ = state; }
    PackageCore& Core() { return *core_; }
    const std::shared_ptr<PackageCore>& SharedCore() const { return core_; }
    // Fails every downloader and load of the package with `reason`.
    void StopTransfers(const std::string& reason);

private:
    template <class Step, class... Args>
    std::shared_ptr<Step> Enqueue(Args&&... args);
    std::shared_ptr<AssetHandle> StartLoad(std::string_view location, const Type& assetType, uint32_t priority,
                                           bool allAssets);

    std::shared_ptr<PackageCore> core_;
    State state_ = State::Created;
    std::string detachedReason_;  // set once detached
    std::deque<std::shared_ptr<PackageStep>> steps_;
    std::vector<std::shared_ptr<HostDownloader>> downloaders_;
    std::vector<std::shared_ptr<HostAssetHandle>> loads_;
};

}  // namespace Engine::Assets
