/*
 * Drives a hot update from the settings asset to loaded game code. StartHotUpdate awaits
 * RunHotUpdate, which copies the patch configuration, awaits the package operation and then awaits
 * LoadDlls; the outcome ends up in result. During the run the operation calls back into this
 * object for versions, and at its stages for a decision to continue, finish or abort. LoadDlls
 * puts metadata before game code in a DllsLoadManager, and OnUpdate reports that manager's
 * progress until it is disposed. An exception raised on the way becomes a failed result in
 * FailWith.
 */
#include "launcher/hot_updater.h"

#include <algorithm>
#include <string_view>

#include "hotupdate/aot_meta_dlls_loader.h"
#include "hotupdate/hot_update_dlls_loader.h"
#include "launcher/game_utils.h"
#include "launcher/native_main.h"
#include "launcher/patch_lang_tool.h"
#include "launcher/pnl_confirm_cs.h"
#include "launcher/update_info_config.h"
#include "platform/assets/asset_manager.h"
#include "platform/core/exception_text.h"
#include "platform/core/exceptions.h"
#include "platform/core/log.h"
#include "platform/core/text_format.h"

namespace NativeScripts {

using Engine::Assets::EOperationStatus;
using Zuvo::Runtime::AOTMetaDllsLoader;
using Zuvo::Runtime::DllsLoadManager;
using Zuvo::Runtime::HotUpdateDllsLoader;
using Zuvo::Runtime::IDllsLoader;
using Zuvo::Runtime::Outcome;
using Zuvo::Runtime::PackageHotUpdateDetail;
using Zuvo::Runtime::ZuvoHotUpdateOperation;

namespace {

// The mobile-data prompt; each text goes through the text table.
constexpr std::string_view kMobileConfirmLabel = "马上更新";
constexpr std::string_view kMobileTitle = "发现新内容";
constexpr std::string_view kMobileContent = "前方发现{0}新内容，马上更新吗？\n您当前不在WiFi网络环境。";

// Prefix of the error line of an update that an error stopped.
constexpr std::string_view kStoppedByError = "Failed to run the hot update: ";

// Ends a code-loading pass on every way out of LoadDlls: the normal end, an
// error raised on the way, and a routine dropped while it waits. Disposing
// stops the per-frame progress and releases the loaders' packages.
class LoadPassDisposal {
public:
    explicit LoadPassDisposal(std::shared_ptr<DllsLoadManager> manager) : manager_(std::move(manager)) {}
    ~LoadPassDisposal()
    {
        try {
            manager_->Dispose();
        } catch (...) {
            // Also reached while unwinding: nothing may escape.
            Engine::Log::CurrentException();
        }
    }
    // A copy would dispose the same manager a second time.
    LoadPassDisposal(const LoadPassDisposal&) = delete;
    LoadPassDisposal& operator=(const LoadPassDisposal&) = delete;

private:
    std::shared_ptr<DllsLoadManager> manager_;
};

// A loader's LoadDlls, with a raised error turned into a failed outcome.
Outcome LoadModules(IDllsLoader& loader)
{
    // Turning an exception into an outcome lets a loader that throws take the same log-and-stop
    // path in LoadDlls as one that reports failure.
    try {
        return loader.LoadDlls();
    } catch (...) {
        return Outcome::Failed(Engine::DescribeCurrentException());
    }
}

bool IsMetadataLoader(const std::shared_ptr<IDllsLoader>& loader)
{
    return dynamic_cast<const AOTMetaDllsLoader*>(loader.get()) != nullptr;
}

}  // namespace

// A null setting is not reported here; RunHotUpdate then fails with kSettingsMissingError.
void HotUpdater::OnCreate() { _hotUpdateSetting = Engine::RefCast<HotUpdateSetting>(setting); }

Engine::Routine HotUpdater::StartHotUpdate()
{
    // The routine runs for the caller's component; holding the driver keeps
    // its members readable until the routine ends.
    const Engine::Ref<HotUpdater> self(this);
    // Cleared first so that the result of an earlier run cannot be taken for this one's.
    result = {false, std::nullopt};
    try {
        co_await RunHotUpdate();
    } catch (...) {
        FailWith(Engine::DescribeCurrentException());
    }
}

Engine::Routine HotUpdater::RunHotUpdate()
{
    if (!_hotUpdateSetting) {
        FailWith(kSettingsMissingError);
        co_return;
    }
    // Set before the operation starts, because GetRemoteVersion reads this copy during the run and
    // AddDllLoaders reads it afterwards.
    patchConfig = _hotUpdateSetting->patchConfig;

    PackageInfos infos;
    infos.reserve(patchConfig->packageInfos.size());
    for (const PackageInfo& info : patchConfig->packageInfos) infos.push_back(std::make_shared<PackageInfo>(info));
    // The local pointer keeps the operation alive across the wait, whatever happens to the member.
    const std::shared_ptr<ZuvoHotUpdateOperation> run = StartHotUpdateOperation(infos, *this);
    _hotUpdateOperation = run;
    co_await *run;

    if (run->Status() != EOperationStatus::Succeed) {
        Engine::Log::Warning(Engine::Format("Failed to hot update in {0}: {1}", run->currentState(), run->Error()));
        result = {false, run->Error()};
        co_return;
    }
    // Capturing this is enough because the call is awaited here and StartHotUpdate holds a
    // reference to the driver. The callback has set result by the time the next line reads it.
    co_await LoadDlls([this](const Outcome& outcome) { result = {outcome.success, outcome.error}; });
    if (result.first) {
        Engine::Assets::IAssetManager& assets = Engine::Assets::AssetManager();
        // Reached only after the code has loaded, so a failed update leaves the default package as
        // it was.
        assets.SetDefaultPackage(assets.GetPackage(patchConfig->defaultPackageName));
        Engine::Log::Info("Done hot update");
    }
}

// Starts the loading of all assets together, then waits for the loaders and runs them one at a
// time in list order. The first failure ends the loop, so game code is not loaded after its
// metadata failed. An exception that escapes the block skips the callback and reaches the awaiting
// routine.
Engine::Routine HotUpdater::LoadDlls(std::function<void(const Outcome&)> callback)
{
    const auto manager = std::make_shared<DllsLoadManager>();
    _dllsLoadManager = manager;
    Outcome outcome;
    {
        // Its block closes before the callback, so at a normal end the manager is already disposed
        // when the caller learns the outcome.
        const LoadPassDisposal disposal(manager);
        AddDllLoaders(*manager);
        manager->StartLoadAllDllAssets();
        for (const std::shared_ptr<IDllsLoader>& loader : manager->loaders) {
            const std::shared_ptr<Engine::Assets::AssetHandle> handle = loader->handle();
            // A loader without a handle after the start has nothing to wait for, and dereferencing
            // it below would be invalid, so it counts as a failure.
            if (!handle) {
                std::string error = "Failed to load " + loader->package()->Name() + " dlls";
                Engine::Log::Error(error);
                outcome = Outcome::Failed(std::move(error));
                break;
            }
            co_await *handle;
            outcome = LoadModules(*loader);
            if (!outcome.success) {
                Engine::Log::Error(outcome.error.value_or(""));
                break;
            }
        }
    }
    if (callback) callback(outcome);
}

// Requires patchConfig to be set. Resource packages hold no code to load here and get no loader.
// For packages configured as game code A, resources B, metadata C and game code D, the list is
// first A, C, D and ends as C, A, D: the stable partition keeps the configured order within each
// group.
void HotUpdater::AddDllLoaders(DllsLoadManager& manager) const
{
    for (const PackageInfo& info : patchConfig->packageInfos) {
        switch (info.packageType()) {
            case EPackageType::AOTMetaDlls:
                manager.AddDllLoader(std::make_shared<AOTMetaDllsLoader>(info.packageName()));
                break;
            case EPackageType::HotUpdateDlls:
                manager.AddDllLoader(std::make_shared<HotUpdateDllsLoader>(info.packageName()));
                break;
            case EPackageType::Resources:
                break;
            default:
                // An unknown package type stops the whole pass rather than being skipped; in a
                // normal run StartHotUpdate turns the exception into a failed result.
                throw Engine::ArgumentOutOfRangeException("Specified argument was out of the range of valid values.",
                                                          "packageType");
        }
    }
    // Metadata must be registered before the game code that relies on it.
    std::stable_partition(manager.loaders.begin(), manager.loaders.end(), IsMetadataLoader);
}

// Does nothing before the first run has set patchConfig. Packages that cannot be found are
// skipped, and destruction is only started here, not awaited.
void HotUpdater::DestroyAllPackages()
{
    if (!patchConfig) return;
    Engine::Assets::IAssetManager& assets = Engine::Assets::AssetManager();
    for (const PackageInfo& info : patchConfig->packageInfos) {
        if (const auto package = assets.TryGetPackage(info.packageName())) package->DestroyAsync();
    }
}

std::optional<std::string> HotUpdater::GetRemoteVersion(ZuvoHotUpdateOperation& /*operation*/,
                                                        const PackageHotUpdateDetail& detail)
{
    // Both type and name must match an entry. Without a patch configuration no package counts as
    // metadata, and the patch version is returned.
    const bool isMetadataPackage =
        patchConfig && std::ranges::any_of(patchConfig->packageInfos, [&detail](const PackageInfo& info) {
            return info.packageType() == EPackageType::AOTMetaDlls && info.packageName() == detail.packageName;
        });
    // None makes the run take the built-in version: metadata has to match
    // the app's own code, not the patch.
    if (isMetadataPackage) return std::nullopt;
    return UpdateInfoConfig::GetPatchVersion();
}

void HotUpdater::OnInitializedAllPackages(ZuvoHotUpdateOperation& operation)
{
    for (const auto& [name, detail] : operation.handlingPackageDetails()) {
        Engine::Log::Info("Initialized package: " + name +
                          " version: " + ZuvoHotUpdater::GetLocalVersion(*detail).value_or(""));
    }
    // The run waits at this stage until it is told to go on, so leaving this call out would stall
    // the update.
    operation.Continue();
}

// Chooses how the run goes on. Nothing to download ends it through Done. With no network there is
// no mobile data to ask about, so that case continues just as WiFi does. Only a reachable network
// that is not WiFi leads to the prompt.
void HotUpdater::OnCreatedAllPackagesDownloader(ZuvoHotUpdateOperation& operation)
{
    if (operation.totalDownloadCount() == 0) {
        operation.Done();
    } else if (!GameUtils::NetAvailable() || GameUtils::IsWifi()) {
        operation.Continue();
    } else {
        AskBeforeMobileDownload(operation);
    }
}

// Returns as soon as the dialog is shown, with the run still waiting; the confirm callback
// continues it later.
void HotUpdater::AskBeforeMobileDownload(ZuvoHotUpdateOperation& operation)
{
    const Engine::Ref<NativeMain> launcher = NativeMain::Instance();
    const Engine::Ref<PnlConfirmCs> panel = launcher ? launcher->CsComfirmPanel() : nullptr;
    if (!panel) {
        // Nobody can agree to the mobile-data download: end the run rather
        // than wait forever or download without consent.
        Engine::Log::Error("HotUpdater: no confirm dialog to ask before downloading over mobile data");
        operation.Abort();
        return;
    }
    // A weak pointer, so that a callback kept by the panel does not hold a finished run in memory.
    const std::weak_ptr<ZuvoHotUpdateOperation> weakRun =
        std::static_pointer_cast<ZuvoHotUpdateOperation>(operation.shared_from_this());
    // Only a run that is still waiting may go on: a late press after an abort
    // must not start downloads.
    auto confirm = [weakRun] {
        const std::shared_ptr<ZuvoHotUpdateOperation> run = weakRun.lock();
        if (run && run->Status() == EOperationStatus::Processing) run->Continue();
    };
    // A total of 5242880 bytes is shown as "5.00MB" in place of {0}.
    const std::string size = GameUtils::GetShowUnitByBytes(static_cast<float>(operation.totalDownloadBytes()));
    panel->SetButtonLabel(PatchLangTool::TEXT(kMobileConfirmLabel), "");
    panel->Show(PatchLangTool::TEXT(kMobileTitle), PatchLangTool::FormatText(kMobileContent, size), std::move(confirm),
                nullptr);
}

void HotUpdater::OnDownloadProgress(ZuvoHotUpdateOperation& operation, const PackageHotUpdateDetail& detail)
{
    Zuvo::Runtime::DefaultHotUpdate::OnDownloadProgress(operation, detail);
    if (onDownloadProgressCallback) {
        // Passes the totals of the whole operation, not those of the package in detail.
        onDownloadProgressCallback(operation.currentDownloadCount(), operation.totalDownloadCount(),
                                   operation.currentDownloadBytes(), operation.totalDownloadBytes());
    }
}

void HotUpdater::OnUpdate() { ReportCodeLoadingProgress(); }

void HotUpdater::ReportCodeLoadingProgress()
{
    // The member still points to the manager after LoadDlls has ended; the disposed check is what
    // stops the reports then.
    if (!_dllsLoadManager || _dllsLoadManager->isDisposed()) return;
    int32_t doneHandles = 0;
    int64_t downloadedBytes = 0;
    int64_t totalBytes = 0;
    for (const std::shared_ptr<IDllsLoader>& loader : _dllsLoadManager->loaders) {
        if (!loader->handle()) continue;
        const Engine::Assets::DownloadStatus status = loader->handle()->GetDownloadStatus();
        if (status.isDone) ++doneHandles;
        downloadedBytes += status.downloadedBytes;
        totalBytes += status.totalBytes;
    }
    Engine::Log::Info(Engine::Format("DLL download progress : {0}/{1}", downloadedBytes, totalBytes));
    if (onDownloadProgressCallback) {
        // Uses the same callback as the package download, but the first two numbers now count
        // loaders. A loader without a handle is in the total but never among the done: with three
        // loaders, one lacking a handle and two finished, the callback gets 2 and 3.
        onDownloadProgressCallback(doneHandles, static_cast<int32_t>(_dllsLoadManager->loaders.size()),
                                   downloadedBytes, totalBytes);
    }
}

void HotUpdater::FailWith(std::string error)
{
    // Logged before the next line moves the text into result and leaves error without its
    // contents.
    Engine::Log::Error(std::string(kStoppedByError) + error);
    result = {false, std::move(error)};
}

}  // namespace NativeScripts
