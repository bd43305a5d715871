#pragma once
// ScriptedAssetManager: an IAssetManager for unit tests. Every operation a
// package hands out completes as its package's script says (status, error
// text, after how many manager updates), and every call is written to a
// journal, so a test can drive a hot-update run or a code loader frame by
// frame and check what it asked for, in which order.
//
//   Engine::TestPlayer player;
//   auto assets = ScriptedAssetManager::Install();          // installed and initialised
//   assets->Script("game").packageVersion = "1.2.0";
//   assets->Script("game").downloader = DownloaderScript::Reporting(2, 30, {{1, 10}, {2, 30}});
//   assets->Script("game").updateManifest = ScriptedResult::Failed("manifest broken");
//   ... start the run; player.StepFrame() ...
//   EXPECT_EQ(assets->Count("game: UpdateManifestAsync(1.2.0, 60)"), 1);
//
// Behaves like the real manager where callers can tell: Update runs the game
// operations, then advances the scripted operations (in creation order),
// then the completion callbacks; nothing completes inside the call that made
// it; the error texts of bad package names, missing packages, removals of
// packages that are not destroyed and a none default package are the real
// manager's. A package is valid after its first successful manifest update
// (or SetValid), and removable once a destroy succeeded. Downloaders report
// one scripted progress step per update after Begin, then fail with the
// scripted file error or succeed.
//
// Journal entries, one per call: "CreatePackage(<name>)",
// "RemovePackage(<name>)", "<name>: InitializeAsync(<play mode>)",
// "<name>: RequestVersionAsync(<true|false>, <timeout>)",
// "<name>: UpdateManifestAsync(<version>, <timeout>)",
// "<name>: ClearCacheAsync(<mode>)",
// "<name>: CreateDownloader(<max>, <retries>, <timeout>)", "<name>: Begin()",
// "<name>: Cancel()", "<name>: LoadAllAssetsAsync(<location>, <type>, <priority>)",
// "<name>: LoadAssetAsync(<location>, <type>, <priority>)", "<name>: Release()",
// "<name>: DestroyAsync()".
//
// Threading: main thread only. Lifetime: install it for one test; the
// engine's test reset shuts it down and puts the real manager back.

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/assets/asset_manager.h"
#include "platform/engine/frame_loop.h"

namespace Engine::Assets::Testing {

// How one operation ends and when.
struct ScriptedResult {
    // An operation that never completes by itself (abort and release tests).
    static constexpr int32_t kNever = -1;

    EOperationStatus status = EOperationStatus::Succeed;
    std::string error;
    // Manager updates from its creation until it is done: 1 is the next
    // update; kNever holds it processing.
    int32_t updates = 1;

    static ScriptedResult Failed(std::string error, int32_t updates = 1)
    {
        return {EOperationStatus::Failed, std::move(error), updates};
    }
    static ScriptedResult After(int32_t updates) { return {EOperationStatus::Succeed, {}, updates}; }
};

struct DownloaderScript {
    int32_t totalCount = 0;
    int64_t totalBytes = 0;
    // (current count, current bytes) reported one per update after Begin.
    std::vector<std::pair<int32_t, int64_t>> progress;
    // When set: after the progress, the downloader reports this file's error
    // through its error callback and fails with the error text.
    struct Failure {
        std::string fileName;
        std::string errorText;
    };
    std::optional<Failure> failure;

    // Reports `progress`, then succeeds.
    static DownloaderScript Reporting(int32_t totalCount, int64_t totalBytes,
                                      std::vector<std::pair<int32_t, int64_t>> progress)
    {
        return {totalCount, totalBytes, std::move(progress), std::nullopt};
    }
    // Reports `fileName` failed with `errorText` at the first update, then fails.
    static DownloaderScript FailingOn(int32_t totalCount, int64_t totalBytes, std::string fileName,
                                      std::string errorText)
    {
        return {totalCount, totalBytes, {}, Failure{std::move(fileName), std::move(errorText)}};
    }
};

struct LoadScript {
    ScriptedResult result;
    // The bundle's objects, in bundle order, handed over on success.
    std::vector<Ref<Object>> objects;
    // What GetDownloadStatus answers (its isDone follows the handle).
    int64_t downloadedBytes = 0;
    int64_t totalBytes = 0;
};

// The script of one package; read at each call, so a test may change it
// between frames.
struct PackageScript {
    ScriptedResult initialize;
    // InitializeAsync gives no operation at all.
    bool initializeGivesNone = false;
    ScriptedResult requestVersion;
    std::string packageVersion = "1.0.0";
    ScriptedResult updateManifest;
    ScriptedResult clearCache;
    ScriptedResult destroy;
    DownloaderScript downloader;
    // What GetAssetInfos filters by tag.
    std::vector<AssetInfo> assetInfos;
    LoadScript load;
};

class ScriptedAssetPackage;
// One scripted operation in flight (defined with the manager).
class ScriptedPending;

class ScriptedAssetManager final : public IAssetManager, public std::enable_shared_from_this<ScriptedAssetManager> {
public:
    ScriptedAssetManager() = default;
    ~ScriptedAssetManager() override;
    ScriptedAssetManager(const ScriptedAssetManager&) = delete;
    ScriptedAssetManager& operator=(const ScriptedAssetManager&) = delete;

    // A new manager, installed as the process-wide one and initialised.
    static std::shared_ptr<ScriptedAssetManager> Install();

    // The script of the package of that name (made on first use; a package
    // created later follows it).
    PackageScript& Script(std::string_view packageName);
    // The registered scripted package of that name, or null.
    std::shared_ptr<ScriptedAssetPackage> Package(std::string_view packageName) const;

    const std::vector<std::string>& Journal() const { return journal_; }
    // How many journal entries are exactly `entry`.
    int32_t Count(std::string_view entry) const;
    void ClearJournal() { journal_.clear(); }

    void Initialize() override;
    bool IsInitialized() const override { return initialized_; }
    void Shutdown() override;
    void Update() override;

    std::shared_ptr<IAssetPackage> CreatePackage(std::string_view name) override;
    std::shared_ptr<IAssetPackage> GetPackage(std::string_view name) override;
    std::shared_ptr<IAssetPackage> TryGetPackage(std::string_view name) override;
    bool ContainsPackage(std::string_view name) const override;
    bool RemovePackage(std::string_view name) override;

    void SetDefaultPackage(std::shared_ptr<IAssetPackage> package) override;
    std::shared_ptr<IAssetPackage> GetDefaultPackage() const override { return defaultPackage_; }

    void StartOperation(std::shared_ptr<GameAsyncOperation> operation) override;

private:
    friend class ScriptedAssetPackage;

    void Log(std::string entry) { journal_.push_back(std::move(entry)); }
    void Track(std::shared_ptr<ScriptedPending> pending) { pending_.push_back(std::move(pending)); }
    std::shared_ptr<ScriptedAssetPackage> Find(std::string_view name) const;
    std::shared_ptr<PackageScript> SharedScript(std::string_view packageName);

    bool initialized_ = false;
    FrameHookToken hook_;
    std::map<std::string, std::shared_ptr<PackageScript>, std::less<>> scripts_;
    std::vector<std::shared_ptr<ScriptedAssetPackage>> packages_;  // registration order
    std::shared_ptr<IAssetPackage> defaultPackage_;
    std::vector<std::shared_ptr<ScriptedPending>> pending_;  // creation order
    std::vector<std::string> journal_;
};

class ScriptedAssetPackage final : public IAssetPackage, public std::enable_shared_from_this<ScriptedAssetPackage> {
public:
    ScriptedAssetPackage(std::weak_ptr<ScriptedAssetManager> manager, std::string name,
                         std::shared_ptr<PackageScript> script);

    PackageScript& Script() { return *script_; }
    void SetValid(bool valid) { valid_ = valid; }
    bool IsDestroyed() const { return destroyed_; }
    // The parameters of the last InitializeAsync, none before the first.
    const std::optional<InitializeParameters>& LastInitializeParameters() const { return lastParameters_; }

    const std::string& Name() const override { return name_; }
    bool IsValid() const override { return valid_; }
    std::string ActiveVersion() const override { return valid_ ? activeVersion_ : std::string(); }

    std::shared_ptr<AsyncOperationBase> InitializeAsync(const InitializeParameters& parameters) override;
    std::shared_ptr<RequestPackageVersionOperation> RequestVersionAsync(bool appendTimeStamp = true,
                                                                         int32_t timeout = 60) override;
    std::shared_ptr<AsyncOperationBase> UpdateManifestAsync(const std::string& packageVersion,
                                                            int32_t timeout = 60) override;
    std::shared_ptr<AsyncOperationBase> ClearCacheAsync(EClearMode mode) override;
    std::shared_ptr<PackageDownloader> CreateDownloader(int32_t downloadingMaxNumber, int32_t failedTryAgain,
                                                        int32_t timeout = 60) override;
    std::vector<AssetInfo> GetAssetInfos(std::string_view tag) const override;
    std::shared_ptr<AssetHandle> LoadAllAssetsAsync(std::string_view location, const Type& assetType,
                                                    uint32_t priority = 0) override;
    std::shared_ptr<AssetHandle> LoadAssetAsync(std::string_view location, const Type& assetType,
                                                uint32_t priority = 0) override;
    std::shared_ptr<AsyncOperationBase> DestroyAsync() override;

private:
    friend class ScriptedAssetManager;

    // The manager; throws InvalidOperationException once it is gone.
    ScriptedAssetManager& Manager() const;
    void Log(std::string_view call) const;
    // Starts a scripted operation and hands it to the manager to advance.
    template <class Operation>
    std::shared_ptr<Operation> Track(std::shared_ptr<Operation> operation);
    std::shared_ptr<AssetHandle> Load(std::string_view call, std::string_view location, const Type& assetType,
                                      uint32_t priority);

    // A removed package keeps following its script through its manager.
    std::weak_ptr<ScriptedAssetManager> manager_;
    std::string name_;
    std::shared_ptr<PackageScript> script_;
    std::optional<InitializeParameters> lastParameters_;
    std::string activeVersion_;
    bool valid_ = false;
    bool destroyed_ = false;
};

}  // namespace Engine::Assets::Testing
