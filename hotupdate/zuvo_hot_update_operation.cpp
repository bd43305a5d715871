#include "hotupdate/zuvo_hot_update_operation.h"

#include <string_view>
#include <utility>

#include "hotupdate/package_destruction.h"
#include "hotupdate/zuvo_hot_updater.h"
#include "platform/assets/asset_manager.h"
#include "platform/core/exception_text.h"
#include "platform/core/exceptions.h"
#include "platform/core/log.h"
#include "platform/core/text_format.h"

namespace Zuvo::Runtime {

using Engine::Assets::AssetManager;
using Engine::Assets::AsyncOperationBase;
using Engine::Assets::EOperationStatus;
using Engine::Assets::EPlayMode;
using Engine::Assets::IAssetPackage;
using Engine::Assets::PackageDownloader;
using State = EHotUpdateState;
using Trigger = ZuvoHotUpdateOperation::ETrigger;

namespace {

// Runs while constructor arguments are being evaluated, before the main constructor's own null
// check, so it has to test the updater itself before reading the setting.
const ZuvoHotUpdateSetting& RequireSetting(const Engine::Ref<ZuvoHotUpdater>& hotUpdater)
{
    if (!hotUpdater) throw Engine::ArgumentNullException("the hot updater is none", "hotUpdater");
    if (!hotUpdater->setting) throw Engine::InvalidOperationException("ZuvoHotUpdater has no setting");
    return *hotUpdater->setting;
}

// Lets the updater serve as its own delegate; the null test must come before the dereference that
// forms the reference.
ZuvoHotUpdater& RequireUpdater(const Engine::Ref<ZuvoHotUpdater>& hotUpdater)
{
    if (!hotUpdater) throw Engine::ArgumentNullException("the hot updater is none", "hotUpdater");
    return *hotUpdater;
}

// With step "ClearPackagesCache" and count 3 the result is "[HotUpdate] ClearPackagesCache.
// Handling Count: 3"; a separator of ":" drops the space before the number.
std::string HandlingCountLine(std::string_view step, size_t count, std::string_view separator = ": ")
{
    return "[HotUpdate] " + std::string(step) + ". Handling Count" + std::string(separator) + std::to_string(count);
}

}  // namespace

// The delegate is kept as a plain pointer, so the run does not extend its life, whereas the
// updater is held through a Ref.
ZuvoHotUpdateOperation::ZuvoHotUpdateOperation(Engine::Ref<Engine::Component> hotUpdater, EPlayMode playMode,
                                               PackageInfos infos, IHotUpdateDelegate& hotUpdateDelegate,
                                               int32_t downloadingMax, int32_t retryDownloadTimes,
                                               std::string manifestPublicKey)
    : _hotUpdater(std::move(hotUpdater)),
      _hotUpdateDelegate(&hotUpdateDelegate),
      _downloadingMax(downloadingMax),
      _retryDownloadTimes(retryDownloadTimes),
      infos_(std::move(infos)),
      playMode_(playMode),
      manifestPublicKey_(std::move(manifestPublicKey))
{
    // Tests the member because the parameter has already been moved from.
    if (!_hotUpdater) throw Engine::ArgumentNullException("the hot updater is none", "hotUpdater");
}

ZuvoHotUpdateOperation::ZuvoHotUpdateOperation(const Engine::Ref<ZuvoHotUpdater>& hotUpdater, PackageInfos infos,
                                               IHotUpdateDelegate& hotUpdateDelegate)
    : ZuvoHotUpdateOperation(hotUpdater, RequireSetting(hotUpdater), std::move(infos), hotUpdateDelegate)
{
}

// The setting is only read here: play mode, limits and key are copied into the run, so later
// changes to the setting do not affect it.
ZuvoHotUpdateOperation::ZuvoHotUpdateOperation(Engine::Ref<Engine::Component> hotUpdater,
                                               const ZuvoHotUpdateSetting& setting, PackageInfos infos,
                                               IHotUpdateDelegate& hotUpdateDelegate)
    : ZuvoHotUpdateOperation(std::move(hotUpdater), setting.GetRuntimePlayMode(), std::move(infos), hotUpdateDelegate,
                             setting.downloadingMax, setting.retryDownloadTimes, setting.manifestPublicKey)
{
}

ZuvoHotUpdateOperation::ZuvoHotUpdateOperation(const Engine::Ref<ZuvoHotUpdater>& hotUpdater, PackageInfos infos)
    : ZuvoHotUpdateOperation(hotUpdater, std::move(infos), RequireUpdater(hotUpdater))
{
}

// In a state without a Next permit the machine logs a warning and drops the trigger, so a call
// made during a working step is not remembered for later.
void ZuvoHotUpdateOperation::Continue() { FireKeepingAlive(Trigger::Next); }

// Permitted after the manifest update, after cache clearing, after downloader creation and after
// the download. Called in UpdatedPackagesManifest, for example, it skips both clearing and
// downloading, and the run still succeeds.
void ZuvoHotUpdateOperation::Done() { FireKeepingAlive(Trigger::Done); }

void ZuvoHotUpdateOperation::Abort()
{
    // Fail gives false once the run has ended, so a late abort leaves both the result and the
    // aborted mark as they were.
    if (Fail(kAbortError)) OnAbort();
}

void ZuvoHotUpdateOperation::OnStart()
{
    // The table must exist before Start is fired: without a definition for None the machine logs
    // an error and the trigger is lost. It can be built only once, since repeating a Permit for
    // the same trigger throws.
    InitStateMachine();
    FireKeepingAlive(Trigger::Start);
}

void ZuvoHotUpdateOperation::OnUpdate() {}

void ZuvoHotUpdateOperation::OnAbort() { isAborted_ = true; }

void ZuvoHotUpdateOperation::InitStateMachine()
{
    // The callbacks capture a bare pointer to the run, which works because the machine holding
    // them is a member of that run. Ownership for the coroutine itself is added in StartStep.
    auto routineStep = [this](Step step) { return [this, step](State, Trigger) { StartStep(step); }; };
    auto& machine = _stateMachine;

    // None is the current state when it is configured, so its definition starts out active; Exit
    // would otherwise refuse and the first transition would not complete.
    machine.Config(State::None).Permit(Trigger::Start, State::InitializePackages);
    machine.Config(State::InitializePackages)
        .OnEnter(routineStep(&ZuvoHotUpdateOperation::InitializePackages))
        .Permit(Trigger::InitializedPackages, State::InitializedPackages);
    // The delegate may call Continue from inside this callback. The trigger is then queued and
    // handled after Enter has marked the state active, which the following Exit requires.
    machine.Config(State::InitializedPackages)
        .OnEnter([this](State, Trigger) { _hotUpdateDelegate->OnInitializedAllPackages(*this); })
        .Permit(Trigger::Next, State::RequestPackagesVersion);
    machine.Config(State::RequestPackagesVersion)
        .OnEnter(routineStep(&ZuvoHotUpdateOperation::RequestPackagesVersion))
        .Permit(Trigger::RequestedPackagesVersion, State::RequestedPackagesVersion);
    machine.Config(State::RequestedPackagesVersion)
        .OnEnter([this](State, Trigger) { _hotUpdateDelegate->OnRequestedAllPackagesVersion(*this); })
        .Permit(Trigger::Next, State::UpdatePackagesManifest);
    machine.Config(State::UpdatePackagesManifest)
        .OnEnter(routineStep(&ZuvoHotUpdateOperation::UpdatePackagesManifest))
        .Permit(Trigger::UpdatedPackagesManifest, State::UpdatedPackagesManifest);
    machine.Config(State::UpdatedPackagesManifest)
        .OnEnter([this](State, Trigger) { _hotUpdateDelegate->OnUpdatedAllPackagesManifest(*this); })
        .Permit(Trigger::Next, State::ClearPackagesCache)
        .Permit(Trigger::Done, State::Done);
    machine.Config(State::ClearPackagesCache)
        .OnEnter(routineStep(&ZuvoHotUpdateOperation::ClearPackagesCache))
        .Permit(Trigger::ClearedPackagesCache, State::ClearedPackagesCache);
    machine.Config(State::ClearedPackagesCache)
        .OnEnter([this](State, Trigger) { _hotUpdateDelegate->OnClearedAllPackagesCache(*this); })
        .Permit(Trigger::Next, State::CreatePackagesDownloader)
        .Permit(Trigger::Done, State::Done);
    // This state does the work and also asks the delegate, so it has no past-tense partner and
    // takes Next and Done itself.
    machine.Config(State::CreatePackagesDownloader)
        .OnEnter([this](State, Trigger) { CreatePackagesDownloader(); })
        .Permit(Trigger::Next, State::DownloadPackagesFiles)
        .Permit(Trigger::Done, State::Done);
    machine.Config(State::DownloadPackagesFiles)
        .OnEnter(routineStep(&ZuvoHotUpdateOperation::DownloadPackagesFiles))
        .Permit(Trigger::DownloadedPackagesFiles, State::DownloadedPackagesFiles);
    machine.Config(State::DownloadedPackagesFiles)
        .OnEnter([this](State, Trigger) { _hotUpdateDelegate->OnDownloadedAllPackagesFiles(*this); })
        .Permit(Trigger::Next, State::Done)
        .Permit(Trigger::Done, State::Done);
    // Done has no permits, so a further trigger only logs a warning.
    machine.Config(State::Done).OnEnter([this](State, Trigger) { Succeed(); });
}

bool ZuvoHotUpdateOperation::Succeed()
{
    // A run that has already failed can still be moved to Done by a late trigger; this test keeps
    // its failed status.
    if (!CheckStatus()) return false;
    Engine::Log::Info("[HotUpdate] Process Succeed!");
    SetStatus(EOperationStatus::Succeed);
    return true;
}

bool ZuvoHotUpdateOperation::Fail(const std::string& error)
{
    // The first outcome wins: a second failure changes neither the error text nor the status, and
    // does not destroy the packages again.
    if (!CheckStatus()) return false;
    // The error is set before the status, so whoever sees Failed also finds the text.
    SetError(error);
    SetStatus(EOperationStatus::Failed);
    // Cancelling comes after the status change, so reports that downloaders send while being
    // cancelled fail the CheckStatus test in their callbacks and do not reach the delegate.
    CancelDownloads();
    DestroyPackages();
    return true;
}

// Packages are initialised one after another in list order. The first failure ends the step
// without firing its trigger, so the machine stays in this state.
Engine::Routine ZuvoHotUpdateOperation::InitializePackages()
{
    Engine::Log::Info("[HotUpdate] InitializePackages");
    if (!CheckStatus()) co_return;
    for (const std::shared_ptr<IPackageInfo>& info : infos_) {
        const std::string packageName = info->packageName();
        std::shared_ptr<IAssetPackage> package;
        try {
            package = AssetManager().TryGetPackage(packageName);
            // A package that is already registered is reused; only an unknown name creates a new
            // one.
            if (!package) package = AssetManager().CreatePackage(packageName);
        } catch (const std::exception& error) {
            // The manager refuses a bad name or an uninitialised manager.
            Fail(error.what());
            co_return;
        }

        std::optional<Engine::Assets::InitializeParameters> parameters;
        // Caught here, not left to RunStep, so that the error text names the package and the play
        // mode.
        try {
            parameters = _hotUpdateDelegate->GetInitializeParameters(*this, *info);
        } catch (const std::exception& error) {
            Fail(Engine::Format("{0} {1} initializeParameters error: {2}", packageName, playMode_,
                                std::string_view(error.what())));
            co_return;
        }
        // An empty result is how the delegate reports that it has no parameters; the run cannot go
        // on without them.
        if (!parameters) {
            Fail(Engine::Format("{0} {1} initializeParameters is null", packageName, playMode_));
            co_return;
        }

        std::shared_ptr<AsyncOperationBase> initialization = package->InitializeAsync(*parameters);
        if (!initialization) {
            Fail(Engine::Format("{0} {1} initializationOperation is null", packageName, playMode_));
            co_return;
        }
        co_await *initialization;
        if (!CheckContext(State::InitializePackages, *initialization)) co_return;
        // Added only after successful initialisation, so the later steps see only packages that
        // are ready. A name listed twice still gets a single detail.
        AddPackageHotUpdateDetail(packageName);
    }
    // A plain Fire is enough here, since RunStep holds the run while the step executes. An empty
    // package list arrives here at once.
    _stateMachine.Fire(Trigger::InitializedPackages);
}

Engine::Routine ZuvoHotUpdateOperation::RequestPackagesVersion()
{
    Engine::Log::Info(HandlingCountLine("RequestPackagesVersion", handlingPackageDetails_.size(), ":"));
    if (!CheckStatus()) co_return;
    for (const auto& [packageName, detail] : handlingPackageDetails_) {
        std::optional<std::string> version;
        // Simulation uses a fixed version and asks neither the delegate nor the package.
        if (playMode_ == EPlayMode::EditorSimulate) {
            version = kSimulateVersion;
        } else {
            version = _hotUpdateDelegate->GetRemoteVersion(*this, *detail);
            // The local version is consulted only when the remote one is absent. A remote version
            // that is present but empty skips this and leads to the package request below.
            if (!version) version = _hotUpdateDelegate->GetLocalVersion(*detail);
        }
        if (!version || version->empty()) {
            std::shared_ptr<IAssetPackage> package = HandledPackage(packageName);
            // HandledPackage has already failed the run, so the step only needs to stop.
            if (!package) co_return;
            std::shared_ptr<Engine::Assets::RequestPackageVersionOperation> request =
                package->RequestVersionAsync(true, kStepTimeoutSeconds);
            co_await *request;
            // Must precede reading the version, which is meaningful only if the request succeeded
            // and the run is still processing.
            if (!CheckContext(State::RequestPackagesVersion, *request)) co_return;
            version = request->PackageVersion();
        }
        detail->requestedVersion = std::move(version);
    }
    _stateMachine.Fire(Trigger::RequestedPackagesVersion);
}

Engine::Routine ZuvoHotUpdateOperation::UpdatePackagesManifest()
{
    Engine::Log::Info(HandlingCountLine("UpdatePackagesManifest", handlingPackageDetails_.size()));
    if (!CheckStatus()) co_return;
    for (const auto& [packageName, detail] : handlingPackageDetails_) {
        // Looked up by name again in each step, because the package may have been unregistered
        // since the previous one.
        std::shared_ptr<IAssetPackage> package = HandledPackage(packageName);
        if (!package) co_return;
        // Uses the version stored by RequestPackagesVersion, which is why that step has to finish
        // for all packages first.
        std::shared_ptr<AsyncOperationBase> update =
            package->UpdateManifestAsync(detail->requestedVersion.value_or(""), kStepTimeoutSeconds);
        co_await *update;
        if (!CheckContext(State::UpdatePackagesManifest, *update)) co_return;
    }
    _stateMachine.Fire(Trigger::UpdatedPackagesManifest);
}

Engine::Routine ZuvoHotUpdateOperation::ClearPackagesCache()
{
    Engine::Log::Info(HandlingCountLine("ClearPackagesCache", handlingPackageDetails_.size()));
    if (!CheckStatus()) co_return;
    // Reached only if the delegate answered the manifest update with Next; packages are cleared
    // one at a time.
    for (const auto& [packageName, detail] : handlingPackageDetails_) {
        std::shared_ptr<IAssetPackage> package = HandledPackage(packageName);
        if (!package) co_return;
        std::shared_ptr<AsyncOperationBase> clear =
            package->ClearCacheAsync(Engine::Assets::EClearMode::ClearUnusedBundleFiles);
        co_await *clear;
        if (!CheckContext(State::ClearPackagesCache, *clear)) co_return;
    }
    _stateMachine.Fire(Trigger::ClearedPackagesCache);
}

void ZuvoHotUpdateOperation::CreatePackagesDownloader()
{
    Engine::Log::Info(HandlingCountLine("CreatePackagesDownloader", handlingPackageDetails_.size()));
    if (!CheckStatus()) return;
    for (const auto& [packageName, detail] : handlingPackageDetails_) {
        std::shared_ptr<IAssetPackage> package = HandledPackage(packageName);
        if (!package) return;
        // The detail shares ownership of the downloader, keeping it available for
        // DownloadPackagesFiles and CancelDownloads. Nothing is transferred until Begin is called
        // there.
        detail->downloader = package->CreateDownloader(_downloadingMax, _retryDownloadTimes, kStepTimeoutSeconds);
        const PackageDownloader& downloader = *detail->downloader;
        Engine::Log::Info(Engine::Format("Create downloader for {0} total count:{1} total bytes:{2}", packageName,
                                         downloader.TotalDownloadCount(), downloader.TotalDownloadBytes()));
        // Sums over the packages: downloaders with 3 files of 100 bytes in total and 2 files of 50
        // bytes in total give 5 files and 150 bytes.
        totalDownloadCount_ += downloader.TotalDownloadCount();
        totalDownloadBytes_ += downloader.TotalDownloadBytes();
    }
    // Called even when the totals are zero; the run does not skip the download by itself, so the
    // delegate has to answer with Continue or Done.
    _hotUpdateDelegate->OnCreatedAllPackagesDownloader(*this);
}

Engine::Routine ZuvoHotUpdateOperation::DownloadPackagesFiles()
{
    Engine::Log::Info(HandlingCountLine("DownloadPackagesFiles", handlingPackageDetails_.size()));
    if (!CheckStatus()) co_return;

    // Downloader callbacks hold the run weakly (a downloader must not keep
    // its run alive) and stop reaching the delegate once the run has ended.
    const std::weak_ptr<ZuvoHotUpdateOperation> weakSelf = SharedSelf();
    auto onError = [weakSelf](const Engine::Assets::DownloadErrorData& errorData) {
        const auto self = weakSelf.lock();
        if (self && self->CheckStatus()) self->_hotUpdateDelegate->OnDownloadError(*self, errorData);
    };
    // Every downloader is started before any is awaited, so the packages' downloads can overlap.
    // Callbacks are installed before Begin so that no early report is missed.
    for (const auto& [packageName, detail] : handlingPackageDetails_) {
        PackageDownloader& downloader = *detail->downloader;
        PackageHotUpdateDetail* reportedDetail = detail.get();  // owned by the run, which the callback locks
        downloader.ErrorCallback(onError);
        downloader.ProgressCallback(
            [weakSelf, &downloader, reportedDetail](const Engine::Assets::DownloadUpdateData& data) {
                const auto self = weakSelf.lock();
                if (self && self->CheckStatus()) self->AddDownloadProgress(downloader, *reportedDetail, data);
            });
        downloader.Begin();
    }
    // Results are checked in list order. A failure in a later package ends the run when its turn
    // comes, though onError may have told the delegate earlier.
    for (const auto& [packageName, detail] : handlingPackageDetails_) {
        // The copied pointer keeps the downloader alive across the wait.
        const std::shared_ptr<PackageDownloader> downloader = detail->downloader;
        co_await *downloader;
        if (!CheckContext(State::DownloadPackagesFiles, *downloader)) co_return;
    }
    _stateMachine.Fire(Trigger::DownloadedPackagesFiles);
}

void ZuvoHotUpdateOperation::AddDownloadProgress(const PackageDownloader& downloader, PackageHotUpdateDetail& detail,
                                                 const Engine::Assets::DownloadUpdateData& data)
{
    // Each downloader reports its own running totals; the run adds what
    // moved since that downloader's previous report.
    auto [last, added] = lastReportedProgress_.try_emplace(&downloader, 0, 0);
    // Adding the raw totals would count earlier progress twice. If one downloader reports 40 and
    // then 100 bytes, 40 and then 60 are added; a first report of 30 from another brings the run
    // to 130.
    currentDownloadCount_ += data.currentCount - last->second.first;
    currentDownloadBytes_ += data.currentBytes - last->second.second;
    // Stored after both subtractions, which need the previous report, and before the delegate
    // call.
    last->second = {data.currentCount, data.currentBytes};
    _hotUpdateDelegate->OnDownloadProgress(*this, detail);
}

void ZuvoHotUpdateOperation::CancelDownloads()
{
    // Outside this state the downloaders are either missing, not yet begun or already finished.
    if (currentState() != State::DownloadPackagesFiles) return;
    for (const auto& [packageName, detail] : handlingPackageDetails_) {
        if (detail->downloader) detail->downloader->Cancel();
    }
}

void ZuvoHotUpdateOperation::DestroyPackages()
{
    // Walks the requested list, not the details, so a package whose initialisation failed is
    // destroyed too. Packages that were registered before the run are included; unregistered names
    // are skipped.
    for (const std::shared_ptr<IPackageInfo>& info : infos_) {
        if (const std::shared_ptr<IAssetPackage> package = AssetManager().TryGetPackage(info->packageName())) {
            DestroyAndUnregister(package, "[HotUpdate] Destroy package ");
        }
    }
}

PackageHotUpdateDetail& ZuvoHotUpdateOperation::AddPackageHotUpdateDetail(const std::string& packageName)
{
    std::shared_ptr<PackageHotUpdateDetail>& detail = handlingPackageDetails_.GetOrAdd(packageName);
    // A new slot holds a null pointer, which marks the name as new. For a known name the existing
    // detail is returned with its version and downloader intact.
    if (!detail) {
        detail = std::make_shared<PackageHotUpdateDetail>();
        detail->packageName = packageName;
    }
    return *detail;
}

bool ZuvoHotUpdateOperation::CheckStatus() const { return Status() == EOperationStatus::Processing; }

bool ZuvoHotUpdateOperation::CheckStepOperation(const AsyncOperationBase& stepOperation)
{
    // Anything other than Succeed counts as failure, so call this only after the operation has
    // been awaited.
    if (stepOperation.Status() == EOperationStatus::Succeed) return true;
    Fail(stepOperation.Error());
    return false;
}

bool ZuvoHotUpdateOperation::CheckContext(EHotUpdateState /*state*/, const AsyncOperationBase& operation)
{
    // The run's status comes first: if it was aborted during the wait, the step stops whatever the
    // operation's own result was.
    return CheckStatus() && CheckStepOperation(operation);
}

std::shared_ptr<ZuvoHotUpdateOperation> ZuvoHotUpdateOperation::SharedSelf()
{
    // Throws std::bad_weak_ptr if no shared_ptr owns the run.
    return std::static_pointer_cast<ZuvoHotUpdateOperation>(shared_from_this());
}

void ZuvoHotUpdateOperation::FireKeepingAlive(ETrigger trigger)
{
    const std::shared_ptr<AsyncOperationBase> keepAlive = weak_from_this().lock();
    // Continue() and Done() may come from outside any routine (a dialog's
    // button, a later frame); the states they enter can run steps at once
    // (the downloader creation and its delegate callback), so a throw there
    // fails the run like a throw in a step routine, instead of reaching the
    // caller and leaving the run processing.
    try {
        _stateMachine.Fire(trigger);
    } catch (const std::exception& error) {
        Engine::Log::Exception(error);
        Fail(Engine::DescribeException(error));
    }
}

void ZuvoHotUpdateOperation::StartStep(Step step)
{
    // The step is called through a member pointer to a virtual method, so a subclass's override is
    // the one that runs.
    _hotUpdater->StartRoutine(RunStep(SharedSelf(), (this->*step)()));
}

// The pointer is taken by value so that it lives in this coroutine's frame: the step has only a
// bare this, which stays valid until the wrapper ends.
Engine::Routine ZuvoHotUpdateOperation::RunStep(std::shared_ptr<ZuvoHotUpdateOperation> self, Engine::Routine step)
{
    try {
        co_await step;
    } catch (const std::exception& error) {
        // A step that throws (a delegate callback, the manager) would
        // otherwise leave the run processing forever.
        Engine::Log::Exception(error);
        // Does nothing if the run ended before the exception arrived, so an earlier error text is
        // kept.
        self->Fail(Engine::DescribeException(error));
    }
}

std::shared_ptr<IAssetPackage> ZuvoHotUpdateOperation::HandledPackage(const std::string& packageName)
{
    std::shared_ptr<IAssetPackage> package = AssetManager().GetPackage(packageName);
    // A null result therefore means the run is no longer processing, and callers return without
    // reporting anything themselves.
    if (!package) Fail("[HotUpdate] Package " + packageName + " is no longer registered");
    return package;
}

}  // namespace Zuvo::Runtime
