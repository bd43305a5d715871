#pragma once
// HotUpdater: the launcher's hot-update driver. As the updater it starts one
// hot-update run over the packages of the patch configuration; as that run's
// delegate it picks each package's version (metadata packages keep their
// built-in version, the others take the update information's patch version),
// asks before downloading over mobile data, and reports download progress.
// After a successful run it loads the downloaded code (metadata modules
// first, then game code modules), reporting code-loading progress every
// frame, and makes the configured default package the asset manager's
// default package.
//
//   // on the launcher's node, `setting` assigned before the node activates:
//   updater->onDownloadProgressCallback = [](int32_t c, int32_t t, int64_t b, int64_t B) { ... };
//   co_await updater->StartHotUpdate();          // inside the launcher's routine
//   if (!updater->result.first) ShowRetryDialog();
//
// The outcome of the whole update (run and code loading) is `result`; a
// failure always carries a logged reason, except a configuration without
// code packages, which ends (false, none) without a line.
//
// Threading: main thread only. Lifetime: one per launcher node, next to
// NativeMain; its settings asset is read once, when it is created. The
// mobile-data prompt's action holds the run weakly and does nothing once the
// run has ended. StartHotUpdate's routine keeps the driver readable while it
// runs; the base aborts the runs when the driver is destroyed.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "hotupdate/dlls_load_manager.h"
#include "hotupdate/outcome.h"
#include "hotupdate/zuvo_hot_updater.h"
#include "launcher/hot_update_setting.h"
#include "launcher/patch_config.h"
#include "platform/engine/routine.h"

namespace NativeScripts {

class HotUpdater : public Zuvo::Runtime::ZuvoHotUpdater {
    ENGINE_TYPE(HotUpdater, "NativeScripts.HotUpdater", Zuvo::Runtime::ZuvoHotUpdater)

public:
    using DownloadProgressDelegate =
        std::function<void(int32_t currentCount, int32_t totalCount, int64_t currentBytes, int64_t totalBytes)>;
    using OnBeforeReTryDelegate = std::function<void(const std::string& requestUrl)>;

    // The error text of a start without a HotUpdateSetting.
    static constexpr const char* kSettingsMissingError = "HotUpdater has no HotUpdateSetting";

    // Download progress (the run's totals) and code-loading progress (done
    // loads, loaders, bytes); set by the launcher.
    DownloadProgressDelegate onDownloadProgressCallback;
    // Kept for the game code; nothing in the system sets or calls it.
    OnBeforeReTryDelegate onBeforeRetryCallback;

    // The patch configuration in use: a copy of the settings asset's, taken
    // at every start; none before the first StartHotUpdate.
    std::optional<PatchConfig> patchConfig;
    // The last update's outcome (success flag, error text); (false, none)
    // from construction and from the start of every StartHotUpdate.
    std::pair<bool, std::optional<std::string>> result{false, std::nullopt};

    // One whole update: the run, then the code loading, then the default
    // package. Await it to its end inside another routine, then read
    // `result`. Never throws out of the routine: any error becomes a failed
    // result with an error line.
    Engine::Routine StartHotUpdate();

    // Before a retry: starts destroying every configured package that is
    // still registered (not awaited, not unregistered here).
    void DestroyAllPackages();

    // Delegate overrides (the rest keep the base's behaviour).
    // None for a configured metadata package (the run then takes the built-in
    // version), the update information's patch version otherwise.
    std::optional<std::string> GetRemoteVersion(Zuvo::Runtime::ZuvoHotUpdateOperation& operation,
                                                const Zuvo::Runtime::PackageHotUpdateDetail& detail) override;
    // "Initialized package: <name> version: <built-in version>" per package.
    void OnInitializedAllPackages(Zuvo::Runtime::ZuvoHotUpdateOperation& operation) override;
    // Done with nothing to download; Continue without network or on Wi-Fi;
    // on mobile data the confirm dialog asks first.
    void OnCreatedAllPackagesDownloader(Zuvo::Runtime::ZuvoHotUpdateOperation& operation) override;
    // The base's two progress lines, then onDownloadProgressCallback.
    void OnDownloadProgress(Zuvo::Runtime::ZuvoHotUpdateOperation& operation,
                            const Zuvo::Runtime::PackageHotUpdateDetail& detail) override;

protected:
    // Takes the settings asset as a HotUpdateSetting.
    void OnCreate() override;
    // Code-loading progress while a code loading runs.
    void OnUpdate() override;

private:
    Engine::Routine RunHotUpdate();
    // The code loading; `callback` gets the outcome after the loaders were
    // disposed.
    Engine::Routine LoadDlls(std::function<void(const Zuvo::Runtime::Outcome&)> callback);
    // One loader per code package of the patch configuration, metadata
    // loaders first. Throws for an unknown package type or an unregistered
    // package.
    void AddDllLoaders(Zuvo::Runtime::DllsLoadManager& manager) const;
    void AskBeforeMobileDownload(Zuvo::Runtime::ZuvoHotUpdateOperation& operation);
    void ReportCodeLoadingProgress();
    void FailWith(std::string error);

    std::shared_ptr<Zuvo::Runtime::ZuvoHotUpdateOperation> _hotUpdateOperation;
    Engine::Ref<HotUpdateSetting> _hotUpdateSetting;
    std::shared_ptr<Zuvo::Runtime::DllsLoadManager> _dllsLoadManager;
};

}  // namespace NativeScripts
