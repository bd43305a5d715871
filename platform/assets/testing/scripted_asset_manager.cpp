/*
 * Plays back scripted outcomes in place of real package work. A call on a package is logged,
 * copies its outcome from the shared PackageScript and returns an operation that the manager keeps
 * in pending_. The ManagerUpdate frame hook runs Update, which advances those operations and drops
 * the finished ones; package state such as the active version changes when an operation succeeds,
 * not when it is requested. Initialize must come before CreatePackage, and a package must be
 * destroyed before RemovePackage accepts it.
 */
#include "platform/assets/testing/scripted_asset_manager.h"

#include <algorithm>
#include <functional>

#include "platform/assets/operation_system.h"
#include "platform/assets/package_names.h"
#include "platform/core/enum_name.h"
#include "platform/core/exceptions.h"
#include "platform/core/log.h"
#include "platform/engine/type.h"

namespace Engine::Assets::Testing {

namespace {
constexpr const char* kShutdownError = "the asset manager was shut down";
}  // namespace

// Lets the manager drive operations with unrelated base classes through one list. It stands
// outside the unnamed namespaces because the manager's pending_ member holds pointers to it.
class ScriptedPending {
public:
    virtual ~ScriptedPending() = default;
    // Once per manager update while not finished.
    virtual void Advance() = 0;
    // Done (or released): the manager drops it.
    virtual bool IsFinished() const = 0;
    // The manager shuts down: fail if still running.
    virtual void Abandon() = 0;
};

namespace {

// An operation that completes as its ScriptedResult says.
template <class Base>
class ScriptedStep : public Base, public ScriptedPending {
public:
    // remaining_ reads result_ and not the parameter, which has been moved from by then; this
    // relies on result_ being declared first. Zero updates count as one, so such a step finishes
    // on its first Advance.
    explicit ScriptedStep(ScriptedResult result, std::function<void()> onSucceeded = {})
        : result_(std::move(result)), remaining_(std::max(result_.updates, 1)), onSucceeded_(std::move(onSucceeded))
    {
    }

    void Start() { this->SetStatus(EOperationStatus::Processing); }

    void Advance() override
    {
        // A kNever step stays in Processing until Abandon fails it at shutdown, which lets a test
        // hold an operation open.
        if (this->IsDone() || result_.updates == ScriptedResult::kNever) return;
        // With updates = 3 the counter goes 2, 1, 0, and the third Advance completes the step.
        if (--remaining_ > 0) return;
        if (result_.status == EOperationStatus::Succeed) {
            // The result is stored before the status changes, so code that sees Succeed also finds
            // the version, the objects or the new package state in place.
            OnSucceeded();
            this->SetStatus(EOperationStatus::Succeed);
        } else {
            this->Fail(result_.error);
        }
    }
    bool IsFinished() const override { return this->IsDone(); }
    void Abandon() override
    {
        // A step that has already finished keeps its own result.
        if (!this->IsDone()) this->Fail(kShutdownError);
    }

protected:
    virtual void OnSucceeded()
    {
        if (onSucceeded_) onSucceeded_();
    }

private:
    ScriptedResult result_;
    int32_t remaining_;
    std::function<void()> onSucceeded_;
};

// Hands out the scripted version on success; after a failure the version is left unset.
class ScriptedVersionRequest final : public ScriptedStep<RequestPackageVersionOperation> {
public:
    ScriptedVersionRequest(ScriptedResult result, std::string version)
        : ScriptedStep(std::move(result)), version_(std::move(version))
    {
    }

protected:
    void OnSucceeded() override { SetPackageVersion(version_); }

private:
    std::string version_;
};

// Unlike a ScriptedStep, it waits for Begin before it advances. Each update then replays one
// progress entry, and the update after the last entry ends the download, so two entries finish on
// the third Advance. Until it is begun, cancelled or abandoned it stays in the manager's list.
class ScriptedDownloader final : public PackageDownloader, public ScriptedPending {
public:
    using Logger = std::function<void(std::string_view call)>;

    ScriptedDownloader(const std::string& packageName, DownloaderScript script, Logger log)
        : PackageDownloader(packageName, script.totalCount, script.totalBytes),
          script_(std::move(script)),
          log_(std::move(log))
    {
    }

    void Begin() override
    {
        // Logged before the check, so repeated calls show up too, although they change nothing.
        // Begin after Cancel has no effect, because the download is already done.
        log_("Begin()");
        if (begun_ || IsDone()) return;
        begun_ = true;
        SetStatus(EOperationStatus::Processing);
    }

    void Cancel() override
    {
        log_("Cancel()");
        if (!IsDone()) Fail(kCancelledError);
    }

    void Advance() override
    {
        if (!begun_ || IsDone()) return;
        if (step_ < script_.progress.size()) {
            // step_ moves on before the report goes out, and the return keeps the end of the
            // download for a later update.
            const auto [count, bytes] = script_.progress[step_++];
            ReportProgress(count, bytes);
            return;
        }
        if (script_.failure) {
            // The file's error is reported while the operation is still running; Fail then ends it
            // with the same text.
            ReportError(script_.failure->fileName, script_.failure->errorText);
            Fail(script_.failure->errorText);
        } else {
            SetStatus(EOperationStatus::Succeed);
        }
    }
    bool IsFinished() const override { return IsDone(); }
    void Abandon() override
    {
        // Shutdown looks like a cancellation here, with kCancelledError where a ScriptedStep gives
        // kShutdownError. A downloader that was not begun fails as well.
        if (!IsDone()) Fail(kCancelledError);
    }

private:
    DownloaderScript script_;
    Logger log_;
    size_t step_ = 0;
    bool begun_ = false;
};

class ScriptedHandle final : public ScriptedStep<AssetHandle> {
public:
    // The base class copies script.result before the member takes over the rest of the script;
    // base classes are initialized first.
    ScriptedHandle(LoadScript script, ScriptedDownloader::Logger log)
        : ScriptedStep(script.result), script_(std::move(script)), log_(std::move(log))
    {
    }

    DownloadStatus GetDownloadStatus() const override
    {
        // The byte counts come from the script and are the same from the start; what changes over
        // time is the done flag.
        return {IsDone(), script_.downloadedBytes, script_.totalBytes};
    }

protected:
    void OnSucceeded() override { SetAssetObjects(script_.objects, 0); }
    void OnRelease() override { log_("Release()"); }

private:
    LoadScript script_;
    ScriptedDownloader::Logger log_;
};

}  // namespace

// --- ScriptedAssetManager ---------------------------------------------------

ScriptedAssetManager::~ScriptedAssetManager() { Shutdown(); }

// The manager has to be owned by a shared_ptr, because CreatePackage passes weak_from_this() to
// its packages.
std::shared_ptr<ScriptedAssetManager> ScriptedAssetManager::Install()
{
    auto manager = std::make_shared<ScriptedAssetManager>();
    InstallAssetManager(manager);
    manager->Initialize();
    return manager;
}

// Creates the script on first use, so a test can fill it before the package exists. The package
// shares this object: an edit affects later calls, while running operations keep the copy they
// were started with.
PackageScript& ScriptedAssetManager::Script(std::string_view packageName) { return *SharedScript(packageName); }

// Scripts are kept by name apart from the packages, so a package that is removed and created again
// under the same name meets the same script.
std::shared_ptr<PackageScript> ScriptedAssetManager::SharedScript(std::string_view packageName)
{
    auto found = scripts_.find(packageName);
    if (found == scripts_.end()) {
        found = scripts_.emplace(std::string(packageName), std::make_shared<PackageScript>()).first;
    }
    return found->second;
}

std::shared_ptr<ScriptedAssetPackage> ScriptedAssetManager::Package(std::string_view packageName) const
{
    return Find(packageName);
}

// Counts entries equal to the whole text; a part of an entry doesn't match.
int32_t ScriptedAssetManager::Count(std::string_view entry) const
{
    return static_cast<int32_t>(std::count(journal_.begin(), journal_.end(), entry));
}

void ScriptedAssetManager::Initialize()
{
    // A second call must not add another hook, or operations would advance twice in a frame. The
    // hook captures `this`, and Shutdown, which the destructor also calls, removes it.
    if (initialized_) return;
    initialized_ = true;
    hook_ = FrameLoop::AddFrameHook(FramePhase::ManagerUpdate, [this] { Update(); });
}

void ScriptedAssetManager::Shutdown()
{
    if (!initialized_) return;
    // Cleared first, so code that runs during the steps below can't create packages or start
    // operations, and a nested Shutdown returns at once.
    initialized_ = false;
    FrameLoop::RemoveFrameHook(hook_);
    // The list is moved out before the walk, because a callback that tracks a new operation would
    // otherwise change the vector being iterated.
    for (const auto& pending : std::exchange(pending_, {})) pending->Abandon();
    packages_.clear();
    defaultPackage_.reset();
    OperationSystem::Main().AbortAll();
}

void ScriptedAssetManager::Update()
{
    if (!initialized_) return;
    OperationSystem& operations = OperationSystem::Main();
    // Game operations run first. A scripted operation they start is already in the snapshot below,
    // so with updates = 1 it finishes within this same update.
    operations.UpdateGameOperations();
    // A snapshot: callbacks of downloaders may start further operations.
    const std::vector<std::shared_ptr<ScriptedPending>> advancing = pending_;
    // Operations tracked during this loop aren't in the snapshot and get their first Advance in
    // the next update. The snapshot's shared pointers also keep the current ones alive throughout.
    for (const auto& pending : advancing) pending->Advance();
    // Works on pending_ and not on the snapshot, so operations added during the loop are kept.
    std::erase_if(pending_, [](const auto& pending) { return pending->IsFinished(); });
    operations.RunCompletions();
}

std::shared_ptr<IAssetPackage> ScriptedAssetManager::CreatePackage(std::string_view name)
{
    // Logged before the checks, so refused calls are recorded too.
    Log("CreatePackage(" + std::string(name) + ")");
    // Tested apart from the name rule, which would refuse an empty name as well, to give it its
    // own message.
    if (name.empty()) throw ArgumentException("The package name is empty", "name");
    if (!IsValidPackageName(name)) throw ArgumentException("The package name is not a valid package name", "name");
    if (!initialized_) throw InvalidOperationException("The asset manager is not initialized");
    if (Find(name)) throw InvalidOperationException("The package " + std::string(name) + " already exists");
    auto package = std::make_shared<ScriptedAssetPackage>(weak_from_this(), std::string(name), SharedScript(name));
    packages_.push_back(package);
    return package;
}

// Returns null and logs an error for an unknown name; TryGetPackage is the silent form.
std::shared_ptr<IAssetPackage> ScriptedAssetManager::GetPackage(std::string_view name)
{
    std::shared_ptr<IAssetPackage> package = Find(name);
    if (!package) Engine::Log::Error("[Assets] Package not found: " + std::string(name));
    return package;
}

std::shared_ptr<IAssetPackage> ScriptedAssetManager::TryGetPackage(std::string_view name) { return Find(name); }

bool ScriptedAssetManager::ContainsPackage(std::string_view name) const { return Find(name) != nullptr; }

bool ScriptedAssetManager::RemovePackage(std::string_view name)
{
    Log("RemovePackage(" + std::string(name) + ")");
    const std::shared_ptr<ScriptedAssetPackage> package = Find(name);
    if (!package) {
        Engine::Log::Error("[Assets] RemovePackage: package not found: " + std::string(name));
        return false;
    }
    // DestroyAsync has to succeed first, which takes at least one Update after the call.
    if (!package->IsDestroyed()) {
        Engine::Log::Error("[Assets] RemovePackage: package " + std::string(name) +
                           " is not destroyed; destroy it first");
        return false;
    }
    std::erase(packages_, package);
    // Without this the default would keep the removed package alive and in use.
    if (defaultPackage_ == package) defaultPackage_.reset();
    return true;
}

void ScriptedAssetManager::SetDefaultPackage(std::shared_ptr<IAssetPackage> package)
{
    if (!package) {
        Engine::Log::Error("[Assets] SetDefaultPackage: the package is none; the default package stays");
        return;
    }
    defaultPackage_ = std::move(package);
}

// Runs the operation in the shared OperationSystem, which Update drives and Shutdown aborts.
void ScriptedAssetManager::StartOperation(std::shared_ptr<GameAsyncOperation> operation)
{
    if (!initialized_) throw InvalidOperationException("The asset manager is not initialized");
    OperationSystem::Main().Start(std::move(operation));
}

// Gives the first match or null. Names are unique in the list because CreatePackage refuses one
// that is present.
std::shared_ptr<ScriptedAssetPackage> ScriptedAssetManager::Find(std::string_view name) const
{
    const auto found =
        std::find_if(packages_.begin(), packages_.end(), [&](const auto& package) { return package->Name() == name; });
    return found == packages_.end() ? nullptr : *found;
}

// --- ScriptedAssetPackage ---------------------------------------------------

ScriptedAssetPackage::ScriptedAssetPackage(std::weak_ptr<ScriptedAssetManager> manager, std::string name,
                                           std::shared_ptr<PackageScript> script)
    : manager_(std::move(manager)), name_(std::move(name)), script_(std::move(script))
{
}

// Throws once the manager is gone, unlike Log, which stays silent. The reference doesn't keep the
// manager alive, so use it at once and don't store it.
ScriptedAssetManager& ScriptedAssetPackage::Manager() const
{
    const std::shared_ptr<ScriptedAssetManager> manager = manager_.lock();
    if (!manager) throw InvalidOperationException("The scripted asset manager of package " + name_ + " is gone");
    return *manager;
}

void ScriptedAssetPackage::Log(std::string_view call) const
{
    // Silent once the manager is gone (its destructor abandons what is left).
    if (const auto manager = manager_.lock()) manager->Log(name_ + ": " + std::string(call));
}

// Starts the operation before the manager lists it, so the caller receives it in Processing; it
// advances from a later pass of Update.
template <class Operation>
std::shared_ptr<Operation> ScriptedAssetPackage::Track(std::shared_ptr<Operation> operation)
{
    operation->Start();
    Manager().Track(operation);
    return operation;
}

std::shared_ptr<AsyncOperationBase> ScriptedAssetPackage::InitializeAsync(const InitializeParameters& parameters)
{
    Log("InitializeAsync(" + EnumName(parameters.playMode) + ")");
    // Stored before the early return, so a test can inspect the parameters even when the script
    // yields no operation.
    lastParameters_ = parameters;
    if (script_->initializeGivesNone) return nullptr;
    // Weak, because an operation may outlive its package and must not keep it alive; the callback
    // then does nothing.
    std::weak_ptr<ScriptedAssetPackage> self = weak_from_this();
    return Track(std::make_shared<ScriptedStep<AsyncOperationBase>>(script_->initialize, [self] {
        // A successful initialization makes a destroyed package usable again, so RemovePackage may
        // refuse it from then on.
        if (const auto package = self.lock()) package->destroyed_ = false;
    }));
}

std::shared_ptr<RequestPackageVersionOperation> ScriptedAssetPackage::RequestVersionAsync(bool appendTimeStamp,
                                                                                         int32_t timeout)
{
    Log(std::string("RequestVersionAsync(") + (appendTimeStamp ? "true" : "false") + ", " + std::to_string(timeout) +
        ")");
    return Track(std::make_shared<ScriptedVersionRequest>(script_->requestVersion, script_->packageVersion));
}

std::shared_ptr<AsyncOperationBase> ScriptedAssetPackage::UpdateManifestAsync(const std::string& packageVersion,
                                                                              int32_t timeout)
{
    Log("UpdateManifestAsync(" + packageVersion + ", " + std::to_string(timeout) + ")");
    std::weak_ptr<ScriptedAssetPackage> self = weak_from_this();
    // The version is captured by value and takes effect on success; a failed update leaves the
    // previous active version in place.
    return Track(std::make_shared<ScriptedStep<AsyncOperationBase>>(script_->updateManifest, [self, packageVersion] {
        if (const auto package = self.lock()) {
            package->valid_ = true;
            package->activeVersion_ = packageVersion;
        }
    }));
}

std::shared_ptr<AsyncOperationBase> ScriptedAssetPackage::ClearCacheAsync(EClearMode mode)
{
    Log("ClearCacheAsync(" + EnumName(mode) + ")");
    // Passes no success callback: clearing the cache leaves the package's state as it is.
    return Track(std::make_shared<ScriptedStep<AsyncOperationBase>>(script_->clearCache));
}

std::shared_ptr<PackageDownloader> ScriptedAssetPackage::CreateDownloader(int32_t downloadingMaxNumber,
                                                                          int32_t failedTryAgain, int32_t timeout)
{
    Log("CreateDownloader(" + std::to_string(downloadingMaxNumber) + ", " + std::to_string(failedTryAgain) + ", " +
        std::to_string(timeout) + ")");
    std::weak_ptr<ScriptedAssetPackage> self = weak_from_this();
    auto downloader = std::make_shared<ScriptedDownloader>(name_, script_->downloader, [self](std::string_view call) {
        if (const auto package = self.lock()) package->Log(call);
    });
    // Goes straight to the manager and not through the package's own Track, which would call
    // Start; the caller starts the download with Begin. The three numbers are logged but don't
    // shape the download, which follows the script.
    Manager().Track(downloader);
    return downloader;
}

// An empty tag selects every entry; otherwise the tag must match exactly. The script's order is
// kept.
std::vector<AssetInfo> ScriptedAssetPackage::GetAssetInfos(std::string_view tag) const
{
    std::vector<AssetInfo> tagged;
    for (const AssetInfo& info : script_->assetInfos) {
        if (tag.empty() || std::find(info.Tags.begin(), info.Tags.end(), tag) != info.Tags.end()) {
            tagged.push_back(info);
        }
    }
    return tagged;
}

std::shared_ptr<AssetHandle> ScriptedAssetPackage::LoadAllAssetsAsync(std::string_view location,
                                                                      const Type& assetType, uint32_t priority)
{
    return Load("LoadAllAssetsAsync", location, assetType, priority);
}

std::shared_ptr<AssetHandle> ScriptedAssetPackage::LoadAssetAsync(std::string_view location, const Type& assetType,
                                                                  uint32_t priority)
{
    return Load("LoadAssetAsync", location, assetType, priority);
}

// Serves both load calls, which differ here only in the logged name: both hand out the objects of
// script_->load, whatever the location or type.
std::shared_ptr<AssetHandle> ScriptedAssetPackage::Load(std::string_view call, std::string_view location,
                                                        const Type& assetType, uint32_t priority)
{
    Log(std::string(call) + "(" + std::string(location) + ", " + assetType.FullName() + ", " +
        std::to_string(priority) + ")");
    std::weak_ptr<ScriptedAssetPackage> self = weak_from_this();
    return Track(std::make_shared<ScriptedHandle>(script_->load, [self](std::string_view handleCall) {
        if (const auto package = self.lock()) package->Log(handleCall);
    }));
}

// Both flags change when the operation succeeds. If the script makes it fail, the package keeps
// its state.
std::shared_ptr<AsyncOperationBase> ScriptedAssetPackage::DestroyAsync()
{
    Log("DestroyAsync()");
    std::weak_ptr<ScriptedAssetPackage> self = weak_from_this();
    return Track(std::make_shared<ScriptedStep<AsyncOperationBase>>(script_->destroy, [self] {
        if (const auto package = self.lock()) {
            package->valid_ = false;
            package->destroyed_ = true;
        }
    }));
}

}  // namespace Engine::Assets::Testing
