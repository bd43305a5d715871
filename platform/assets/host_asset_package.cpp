/*
 * Runs a package's life as a queue of steps and drives its downloads and loads. Public calls such
 * as UpdateManifestAsync append a step; Advance works on the front one until it is done, goes on
 * to the next, and afterwards moves the downloaders and the loads. Steps and loads draw on one
 * read budget. InitializeStep sets up the sources and the key in the PackageCore that handles and
 * downloaders share, and UpdateManifestStep then puts a manifest and its bundle records there.
 * After Detach, new requests come back already failed.
 */
#include "platform/assets/host_asset_package.h"

#include <algorithm>
#include <chrono>

#include "platform/assets/file_check.h"
#include "platform/assets/file_fetch.h"
#include "platform/assets/host_asset_handle.h"
#include "platform/assets/host_downloader.h"
#include "platform/assets/package_names.h"
#include "platform/core/log.h"
#include "platform/engine/application.h"
#include "platform/engine/type.h"
#include "platform/resources/text_asset.h"

namespace Engine::Assets {

namespace fs = std::filesystem;

namespace {

// Version files are one short line; anything longer is not one.
constexpr int64_t kMaxVersionFileBytes = 1024;
// Metadata requests (version file, manifest): main URL, then fallback URL.
constexpr int32_t kMetadataAttempts = 2;
// Cache entries removed per update by a clear, so a large cache does not stall a frame.
constexpr size_t kRemovalsPerUpdate = 256;

// A downloaded text quoted for an error: at most 64 printable characters.
std::string Quoted(std::string_view text)
{
    // Works on bytes: anything outside printable ASCII becomes one '?' per byte, so line breaks or
    // control codes in downloaded text cannot disturb the log. A text of 70 characters gives its
    // first 64 and "...", and the result is never longer than 69 characters with its quotes.
    std::string quoted = "\"";
    for (char c : text.substr(0, 64)) quoted.push_back(c >= 0x20 && c < 0x7F ? c : '?');
    if (text.size() > 64) quoted += "...";
    return quoted + "\"";
}

std::string TrimVersionText(std::string text)
{
    // The UTF-8 byte order mark goes first, as isSpace does not know it and would stop there. With
    // the mark, " 1.2\r\n" becomes "1.2"; a text of blanks alone becomes empty, which Accept then
    // refuses as a package name.
    if (text.rfind("\xEF\xBB\xBF", 0) == 0) text.erase(0, 3);
    const auto isSpace = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    while (!text.empty() && isSpace(text.back())) text.pop_back();
    size_t start = 0;
    while (start < text.size() && isSpace(text[start])) ++start;
    return text.substr(start);
}

std::string TimeStampQuery()
{
    // Whole seconds, so the URL changes once a second and a cache keyed by the full URL does not
    // answer with an older version file.
    const auto now = std::chrono::system_clock::now().time_since_epoch();
    return "?" + std::to_string(std::chrono::duration_cast<std::chrono::seconds>(now).count());
}

// The base of every queued step: an operation of type Base that is Processing
// from its creation and knows its package.
template <class Base>
class StepOf : public Base, public PackageStep {
public:
    // The step keeps a plain reference to its package, so Advance must not run once the package is
    // gone. Cancel does not touch the package and expects a reason that has already been through
    // ErrorText, while FailWith adds that itself.
    explicit StepOf(HostAssetPackage& package) : package_(package) { this->SetStatus(EOperationStatus::Processing); }

    AsyncOperationBase& Operation() override { return *this; }
    void Cancel(const std::string& reason) override
    {
        // Transfers and checks stop before the failure is set, so no work is left running behind a
        // finished operation. A step that is already done keeps its result.
        StopIo();
        if (!this->IsDone()) this->Fail(reason);
    }

protected:
    virtual void StopIo() {}
    void Succeed() { this->SetStatus(EOperationStatus::Succeed); }
    void FailWith(const std::string& text) { this->Fail(Core().ErrorText(text)); }
    PackageCore& Core() const { return package_.Core(); }
    bool RequireInitialized()
    {
        // Asked when the step runs, not when it is queued, so callers may queue a version request
        // right behind InitializeAsync without waiting for it.
        if (package_.GetState() == HostAssetPackage::State::Initialized) return true;
        FailWith("the package is not initialized");
        return false;
    }

    HostAssetPackage& package_;
};

// ---- Initialize ---------------------------------------------------------

class InitializeStep final : public StepOf<AsyncOperationBase> {
public:
    InitializeStep(HostAssetPackage& package, InitializeParameters parameters)
        : StepOf(package), parameters_(std::move(parameters))
    {
    }

    void Advance(int64_t&) override
    {
        // A second initialisation fails before Configure, which would otherwise reset what the
        // running package serves from.
        if (package_.GetState() == HostAssetPackage::State::Initialized) {
            FailWith("the package is already initialized");
            return;
        }
        std::string error = Configure();
        if (!error.empty()) {
            // Configure may have filled part of the core before it failed. The reset drops that
            // part, and the package state is left as it was, so another InitializeAsync can try
            // again.
            Core().ResetServing();
            FailWith(error);
            return;
        }
        package_.SetState(HostAssetPackage::State::Initialized);
        Log::Info("[Assets] Initialized package " + Core().name + " in play mode " + EnumName(parameters_.playMode));
        Succeed();
    }

private:
    const FileSystemParameters* Find(EFileSystemKind kind) const
    {
        for (const FileSystemParameters& fileSystem : parameters_.fileSystems) {
            if (fileSystem.kind == kind) return &fileSystem;
        }
        return nullptr;
    }

    // Checks that the file systems are exactly `kinds`; "" when they are.
    std::string RequireFileSystems(std::initializer_list<EFileSystemKind> kinds) const
    {
        const std::string mode = EnumName(parameters_.playMode);
        // Equal counts plus a match for each wanted kind rule out extra and duplicate entries,
        // because the callers pass distinct kinds. Two Builtin entries in Host mode pass the count
        // of 2 but then fail for the missing Cache.
        if (parameters_.fileSystems.size() != kinds.size()) {
            return "play mode " + mode + " needs " + std::to_string(kinds.size()) + " file system(s), got " +
                   std::to_string(parameters_.fileSystems.size());
        }
        for (EFileSystemKind kind : kinds) {
            if (Find(kind) == nullptr) return "play mode " + mode + " needs a " + EnumName(kind) + " file system";
        }
        for (const FileSystemParameters& fileSystem : parameters_.fileSystems) {
            if (fileSystem.decryption) return "encrypted bundles are not supported";
            const bool remote = fileSystem.kind == EFileSystemKind::Cache || fileSystem.kind == EFileSystemKind::WebRemote;
            if (remote && !fileSystem.remoteServices) return EnumName(fileSystem.kind) + " file system has no remote services";
        }
        return {};
    }

    std::string PrepareCache(const std::string& rootDirectory)
    {
        const fs::path root =
            rootDirectory.empty() ? fs::path(Application::CachePath()) / "packages" / Core().name : fs::path(rootDirectory);
        CacheFolder cache(root);
        // The folder is handed to the core only after Prepare succeeded, so a cache in the core is
        // one that could be set up.
        if (std::string error = cache.Prepare(); !error.empty()) return error;
        Core().cache = std::move(cache);
        return {};
    }

    std::string Configure()
    {
        PackageCore& core = Core();
        core.ResetServing();
        std::string error;
        switch (parameters_.playMode) {
            case EPlayMode::EditorSimulate:
                return "play mode EditorSimulate is only available in the editor";
            case EPlayMode::Offline:
                error = RequireFileSystems({EFileSystemKind::Builtin});
                break;
            case EPlayMode::Host:
                error = RequireFileSystems({EFileSystemKind::Builtin, EFileSystemKind::Cache});
                break;
            case EPlayMode::Web:
                error = RequireFileSystems({EFileSystemKind::WebRemote});
                break;
            default:
                return "play mode " + EnumName(parameters_.playMode) + " is not supported";
        }
        if (!error.empty()) return error;

        // The verifier comes before the folders, so a bad key ends the step before a cache folder
        // is prepared. An empty key gets its own message in place of the parser's.
        core.verifier = ManifestVerifier::FromPublicKeyHex(parameters_.manifestPublicKey, &error);
        if (!core.verifier) return parameters_.manifestPublicKey.empty() ? "no manifest public key was given" : error;

        core.playMode = parameters_.playMode;
        if (const FileSystemParameters* builtin = Find(EFileSystemKind::Builtin)) {
            core.builtinRoot = builtin->rootDirectory.empty()
                                   ? fs::path(Application::BuiltinResourcesPath()) / "packages"
                                   : fs::path(builtin->rootDirectory);
        }
        if (const FileSystemParameters* cache = Find(EFileSystemKind::Cache)) {
            core.remoteServices = cache->remoteServices;
            if (error = PrepareCache(cache->rootDirectory); !error.empty()) return error;
        }
        if (const FileSystemParameters* web = Find(EFileSystemKind::WebRemote)) {
            core.remoteServices = web->remoteServices;
            // Without a web cache the core has none: manifests are not kept, CreateDownloader has
            // nothing to list, and each load fetches its bundle again.
            if (web->webCacheEnabled) {
                if (error = PrepareCache(web->rootDirectory); !error.empty()) return error;
            }
        }
        return {};
    }

    InitializeParameters parameters_;
};

// ---- RequestVersion -----------------------------------------------------

class RequestVersionStep final : public StepOf<RequestPackageVersionOperation> {
public:
    RequestVersionStep(HostAssetPackage& package, bool appendTimeStamp, int32_t timeout)
        : StepOf(package), appendTimeStamp_(appendTimeStamp), timeout_(timeout)
    {
    }

    void Advance(int64_t&) override
    {
        // An empty fetch_ means that the step has not started. A new fetch falls through to the
        // state checks below, so one that failed while it was being created ends the step in the
        // same update.
        if (!fetch_) {
            if (!RequireInitialized()) return;
            if (Core().playMode == EPlayMode::Offline) {
                ReadBuiltin();
                return;
            }
            FetchTarget target;
            target.fileName = VersionFileName(Core().name);
            target.query = appendTimeStamp_ ? TimeStampQuery() : "";
            // No size is known beforehand, so this cap is the limit: 1024 bytes pass, 1025 are
            // refused. The time-out counts per attempt, so with two attempts a value of 10 can
            // mean about 20 seconds.
            target.maxBytes = kMaxVersionFileBytes;
            target.keepInMemory = true;
            fetch_ = std::make_unique<FileFetch>(Core().remoteServices, std::move(target), kMetadataAttempts, timeout_);
        }
        if (fetch_->GetState() == FileFetch::State::Running) return;
        if (fetch_->GetState() == FileFetch::State::Failed) {
            FailWith("cannot fetch the version file " + fetch_->FileName() + ": " + fetch_->Error());
        } else {
            Accept(fetch_->TakeBody());
        }
        fetch_.reset();
    }

private:
    void StopIo() override { fetch_.reset(); }

    void ReadBuiltin()
    {
        std::string error;
        const std::string file = VersionFileName(Core().name);
        // builtinRoot is set here because this path runs in Offline mode alone, where Configure
        // insists on a Builtin file system.
        std::optional<std::string> text = ReadSmallFile(*Core().builtinRoot / file, kMaxVersionFileBytes, &error);
        if (!text) {
            FailWith("no built-in version file: " + error);
            return;
        }
        Accept(std::move(*text));
    }

    void Accept(std::string text)
    {
        const std::string version = TrimVersionText(std::move(text));
        // The text later becomes part of a manifest's file name, so it must be a valid package
        // name. It merely selects a manifest; UpdateManifestStep checks the signature and compares
        // the version inside.
        if (!IsValidPackageName(version)) {
            FailWith("the version file holds no valid version text: " + Quoted(version));
            return;
        }
        SetPackageVersion(version);
        Succeed();
    }

    bool appendTimeStamp_;
    int32_t timeout_;
    std::unique_ptr<FileFetch> fetch_;
};

// ---- UpdateManifest -----------------------------------------------------

class UpdateManifestStep final : public StepOf<AsyncOperationBase> {
public:
    UpdateManifestStep(HostAssetPackage& package, std::string version, int32_t timeout)
        : StepOf(package), version_(std::move(version)), timeout_(timeout)
    {
    }

    void Advance(int64_t& readBudget) override
    {
        // The phases fall through: a manifest found locally starts its scan in this same call, and
        // so does a download once PollFetch accepts it. PollFetch leaves the phase at Fetch while
        // the transfer runs and also when the step has failed.
        if (phase_ == Phase::Start) {
            if (!RequireInitialized()) return;
            // Checked before the text goes into a file name and a URL.
            if (!IsValidPackageName(version_)) {
                FailWith("invalid version text " + Quoted(version_));
                return;
            }
            fileName_ = ManifestFileName(Core().name, version_);
            if (TryLocal()) {
                BeginScan();
            } else if (Core().remoteServices) {
                StartFetch();
            } else {
                FailWith("no valid manifest " + fileName_ + " in the built-in folder" + LocalProblems());
                return;
            }
        }
        if (phase_ == Phase::Fetch) {
            PollFetch();
            if (phase_ != Phase::Scan) return;
        }
        if (phase_ == Phase::Scan) Scan(readBudget);
    }

private:
    enum class Phase { Start, Fetch, Scan };

    void StopIo() override
    {
        fetch_.reset();
        check_.reset();
    }

    std::string LocalProblems() const { return problems_.empty() ? "" : " (" + problems_ + ")"; }

    // Parses and checks a manifest; "" when it may be used.
    std::string Check(std::string_view json, std::shared_ptr<const PackageManifest>& accepted) const
    {
        ManifestParseResult parsed = ParseManifest(json);
        if (!parsed.manifest) return parsed.error;
        // The signature is verified before any field is relied on. The name and version still have
        // to match, since a properly signed manifest can be the wrong one: asked for 1.2, a signed
        // 1.1 is refused. accepted stays untouched unless every check passes.
        if (!Core().verifier->Verify(*parsed.manifest)) return "the manifest signature does not match";
        if (parsed.manifest->package != Core().name) return "the manifest is for package " + Quoted(parsed.manifest->package);
        if (parsed.manifest->version != version_) return "the manifest is for version " + Quoted(parsed.manifest->version);
        accepted = std::make_shared<const PackageManifest>(std::move(*parsed.manifest));
        return {};
    }

    bool TryLocalFile(const fs::path& path, bool removeWhenRefused)
    {
        std::string error;
        std::optional<std::string> json = ReadSmallFile(path, kMaxManifestBytes, &error);
        if (!json) return false;  // missing or unreadable: look further
        error = Check(*json, candidate_);
        if (error.empty()) return true;
        Log::Warning("[Assets] " + Core().ErrorText("refused manifest " + path.string() + ": " + error));
        // Collected for the final message when no source is left, joined as "first; second". A
        // file that could not be read adds nothing.
        problems_ += (problems_.empty() ? "" : "; ") + path.string() + ": " + error;
        // Set for the cache, where a refused file would be refused again on each later update, and
        // not for the built-in folder.
        if (removeWhenRefused) {
            std::error_code ignored;
            fs::remove(path, ignored);
        }
        return false;
    }

    bool TryLocal()
    {
        PackageCore& core = Core();
        // Web mode asks the server even when the manifest is in its cache. The other modes try the
        // cache and then the built-in folder, the reverse of the order in which Scan looks for
        // bundles.
        if (core.playMode == EPlayMode::Web) return false;
        if (core.cache) {
            if (std::optional<fs::path> path = core.cache->ManifestPath(fileName_); path && TryLocalFile(*path, true)) {
                return true;
            }
        }
        return core.builtinRoot && TryLocalFile(*core.builtinRoot / fileName_, false);
    }

    void StartFetch()
    {
        // Nothing lists a size or hash for the manifest itself, so the fetch enforces just the
        // cap; the signature in Check decides whether the contents are accepted.
        FetchTarget target;
        target.fileName = fileName_;
        target.maxBytes = kMaxManifestBytes;
        target.keepInMemory = true;
        fetch_ = std::make_unique<FileFetch>(Core().remoteServices, std::move(target), kMetadataAttempts, timeout_);
        phase_ = Phase::Fetch;
    }

    void PollFetch()
    {
        if (fetch_->GetState() == FileFetch::State::Running) return;
        // Moved out so that fetch_ is empty on each way out of this method.
        std::unique_ptr<FileFetch> fetch = std::move(fetch_);
        if (fetch->GetState() == FileFetch::State::Failed) {
            FailWith("cannot fetch the manifest " + fileName_ + ": " + fetch->Error());
            return;
        }
        const std::string json = fetch->TakeBody();
        if (std::string error = Check(json, candidate_); !error.empty()) {
            FailWith("refused the manifest " + fileName_ + " from the content server: " + error);
            return;
        }
        if (Core().cache) {
            const std::optional<fs::path> path = Core().cache->ManifestPath(fileName_);
            // The downloaded text is stored as it came, after it passed Check, so TryLocal can
            // verify the same bytes next time. A failed write fails the whole update, and the
            // manifest in use stays active.
            const std::string error = path ? Core().cache->WriteAtomically(*path, json) : "unsafe manifest file name";
            if (!error.empty()) {
                FailWith("cannot keep the manifest in the cache: " + error);
                return;
            }
        }
        BeginScan();
    }

    void BeginScan()
    {
        phase_ = Phase::Scan;
        next_ = 0;
        // Each folder is listed once, so a bundle without a local copy costs a set lookup instead
        // of an attempt to open a file. With 1000 bundles and 10 of them present, 10 files are
        // checked.
        const PackageCore& core = Core();
        builtinNames_ = core.builtinRoot ? EntryNames(*core.builtinRoot) : std::unordered_set<std::string>{};
        cachedNames_ = core.cache ? core.cache->BundleEntryNames() : std::unordered_set<std::string>{};
    }

    // Finds, for every bundle of the candidate, where a valid copy is:
    // built-in first, then the cache. A cached copy that fails is removed.
    void Scan(int64_t& readBudget)
    {
        PackageCore& core = Core();
        // next_ and check_ carry the position from one update to the next. For bundles a and b,
        // where the built-in a passes, the built-in b fails and the cached b passes, the records
        // become a: Builtin and b: Cache. Results gather in records_ while the core keeps serving
        // the old manifest. A manifest without bundles skips the loop and becomes active at once.
        while (next_ < candidate_->bundles.size()) {
            const ManifestBundle& bundle = candidate_->bundles[next_];
            if (!check_) {
                checkingCache_ = false;
                std::optional<fs::path> path =
                    builtinNames_.contains(bundle.file) ? core.BuiltinBundlePath(bundle.file) : std::nullopt;
                if (!path) {
                    checkingCache_ = true;
                    path = core.cache && cachedNames_.contains(bundle.file) ? core.cache->BundlePath(bundle.file) : std::nullopt;
                }
                if (!path) {
                    records_[bundle.file] = {};
                    ++next_;
                    continue;
                }
                checkPath_ = *path;
                check_ = std::make_unique<FileCheck>(*path, bundle.size, bundle.sha256, false);
            }
            if (!check_->Step(readBudget)) return;  // budget used up: go on next update
            const BundleSource source = checkingCache_ ? BundleSource::Cache : BundleSource::Builtin;
            if (check_->Passed()) {
                records_[bundle.file] = {source, check_->Identity()};
            } else if (checkingCache_) {
                Log::Warning("[Assets] " + core.ErrorText("removed cached bundle " + bundle.file + ": " + check_->Error()));
                std::error_code ignored;
                fs::remove(checkPath_, ignored);
                records_[bundle.file] = {};
            } else if (std::optional<fs::path> cached = core.cache && cachedNames_.contains(bundle.file)
                                                            ? core.cache->BundlePath(bundle.file)
                                                            : std::nullopt;
                       cached) {
                // The built-in copy failed; a cached one may still serve.
                check_ = std::make_unique<FileCheck>(*cached, bundle.size, bundle.sha256, false);
                checkPath_ = *cached;
                checkingCache_ = true;
                // next_ is not moved, so the loop steps the new check for the same bundle. As
                // checkingCache_ is now set, a second failure removes the cached file and ends the
                // search.
                continue;
            } else {
                records_[bundle.file] = {};
            }
            check_.reset();
            ++next_;
        }
        // Manifest and records change together, after the last bundle, because the records make
        // sense only for their own manifest. A load begun earlier holds the old manifest itself
        // and notices the change by comparing the pointers.
        core.manifest = std::move(candidate_);
        core.bundles = std::move(records_);
        Log::Info("[Assets] " + core.ErrorText("manifest " + version_ + " is active"));
        Succeed();
    }

    std::string version_;
    int32_t timeout_;
    Phase phase_ = Phase::Start;
    std::string fileName_;
    std::string problems_;
    std::unique_ptr<FileFetch> fetch_;
    std::shared_ptr<const PackageManifest> candidate_;
    std::unordered_map<std::string, BundleRecord> records_;
    size_t next_ = 0;
    // What the built-in folder and the cache's bundles/ held when the scan began.
    std::unordered_set<std::string> builtinNames_;
    std::unordered_set<std::string> cachedNames_;
    std::unique_ptr<FileCheck> check_;
    fs::path checkPath_;
    bool checkingCache_ = false;
};

// ---- ClearCache ---------------------------------------------------------

class ClearCacheStep final : public StepOf<AsyncOperationBase> {
public:
    ClearCacheStep(HostAssetPackage& package, EClearMode mode) : StepOf(package), mode_(mode) {}

    void Advance(int64_t&) override
    {
        PackageCore& core = Core();
        // The conditions are checked and the list is built once; later updates just work it off.
        // Without a cache the list stays empty and the step succeeds at once.
        if (!listed_) {
            if (!RequireInitialized()) return;
            if (!core.manifest) {
                FailWith("the package has no active manifest");
                return;
            }
            if (mode_ != EClearMode::ClearUnusedBundleFiles) {
                FailWith("unknown clear mode " + EnumName(mode_));
                return;
            }
            listed_ = true;
            if (core.cache) {
                for (std::string& file : core.cache->BundleFiles()) {
                    if (core.manifest->FindBundle(file) == nullptr) unused_.push_back(std::move(file));
                }
            }
        }
        // A list of 600 files takes three updates: 256, 256 and 88. The cache is used only while
        // the list has entries, and it has some only if there was a cache to list.
        for (size_t removed = 0; removed < kRemovalsPerUpdate && !unused_.empty(); ++removed) {
            if (std::optional<fs::path> path = core.cache->BundlePath(unused_.back())) {
                std::error_code ignored;
                fs::remove(*path, ignored);
            }
            // Dropped from the list even when the removal failed, so a file that cannot be deleted
            // does not hold the queue up forever.
            unused_.pop_back();
        }
        if (unused_.empty()) Succeed();
    }

private:
    EClearMode mode_;
    bool listed_ = false;
    std::vector<std::string> unused_;
};

// ---- Destroy ------------------------------------------------------------

class DestroyStep final : public StepOf<AsyncOperationBase> {
public:
    using StepOf::StepOf;

    bool IsDestroy() const override { return true; }

    void Advance(int64_t&) override
    {
        // Transfers stop before the core is reset, so none goes on with a cache or services that
        // are no longer there. No RequireInitialized here: a package that was never set up can be
        // destroyed too. Cached files stay on disk.
        package_.StopTransfers(Core().ErrorText("the package was destroyed"));
        Core().ResetServing();
        package_.SetState(HostAssetPackage::State::Destroyed);
        Log::Info("[Assets] Destroyed package " + Core().name);
        Succeed();
    }
};

}  // namespace

// The core is shared because handles and downloaders hold it as well and may outlive the package.
HostAssetPackage::HostAssetPackage(std::string name) : core_(std::make_shared<PackageCore>(std::move(name))) {}

HostAssetPackage::~HostAssetPackage() = default;

std::string HostAssetPackage::ActiveVersion() const { return IsValid() ? core_->manifest->version : std::string(); }

// Callers always get an operation, never null. On a detached package it is cancelled right here
// and not queued; otherwise it waits for Advance, even when the queue is empty.
template <class Step, class... Args>
std::shared_ptr<Step> HostAssetPackage::Enqueue(Args&&... args)
{
    auto step = std::make_shared<Step>(*this, std::forward<Args>(args)...);
    if (!detachedReason_.empty()) {
        step->Cancel(core_->ErrorText(detachedReason_));
    } else {
        steps_.push_back(step);
    }
    return step;
}

std::shared_ptr<AsyncOperationBase> HostAssetPackage::InitializeAsync(const InitializeParameters& parameters)
{
    return Enqueue<InitializeStep>(parameters);
}

std::shared_ptr<RequestPackageVersionOperation> HostAssetPackage::RequestVersionAsync(bool appendTimeStamp,
                                                                                       int32_t timeout)
{
    return Enqueue<RequestVersionStep>(appendTimeStamp, timeout);
}

std::shared_ptr<AsyncOperationBase> HostAssetPackage::UpdateManifestAsync(const std::string& packageVersion,
                                                                          int32_t timeout)
{
    return Enqueue<UpdateManifestStep>(packageVersion, timeout);
}

std::shared_ptr<AsyncOperationBase> HostAssetPackage::ClearCacheAsync(EClearMode mode)
{
    return Enqueue<ClearCacheStep>(mode);
}

std::shared_ptr<AsyncOperationBase> HostAssetPackage::DestroyAsync() { return Enqueue<DestroyStep>(); }

std::shared_ptr<PackageDownloader> HostAssetPackage::CreateDownloader(int32_t downloadingMaxNumber,
                                                                      int32_t failedTryAgain, int32_t timeout)
{
    if (!detachedReason_.empty()) return HostDownloader::Failed(core_->name, core_->ErrorText(detachedReason_));
    if (!IsValid()) return HostDownloader::Failed(core_->name, core_->ErrorText("the package has no active manifest"));
    std::vector<const ManifestBundle*> files;
    // Without a cache there is nowhere to download to: loads fetch what they need.
    if (core_->cache && core_->remoteServices) {
        // The pointers lead into the manifest's own list, which is why the downloader gets the
        // manifest too. The choice is made now: a bundle that gains a valid copy later is still in
        // the list.
        for (const ManifestBundle& bundle : core_->manifest->bundles) {
            if (core_->ValidSource(bundle.file) == BundleSource::None) files.push_back(&bundle);
        }
    }
    auto downloader = std::make_shared<HostDownloader>(core_, core_->manifest, std::move(files), downloadingMaxNumber,
                                                       failedTryAgain, timeout);
    downloaders_.push_back(downloader);
    return downloader;
}

std::vector<AssetInfo> HostAssetPackage::GetAssetInfos(std::string_view tag) const
{
    std::vector<AssetInfo> infos;
    if (!IsValid()) return infos;
    for (const ManifestAsset& asset : core_->manifest->assets) {
        // An empty tag selects every asset.
        if (!tag.empty() && std::find(asset.tags.begin(), asset.tags.end(), tag) == asset.tags.end()) continue;
        infos.push_back({asset.path, asset.address, asset.bundle, asset.type, asset.tags});
    }
    return infos;
}

std::shared_ptr<AssetHandle> HostAssetPackage::StartLoad(std::string_view location, const Type& assetType,
                                                         uint32_t priority, bool allAssets)
{
    if (!detachedReason_.empty()) return HostAssetHandle::Failed(core_->ErrorText(detachedReason_));
    if (!IsValid()) return HostAssetHandle::Failed(core_->ErrorText("the package has no active manifest"));
    // Compared by address, which relies on TypeOf giving the same object for a type each time.
    if (&assetType != &TypeOf<TextAsset>()) {
        return HostAssetHandle::Failed(
            core_->ErrorText("assets load as " + TypeOf<TextAsset>().FullName() + " only, not " + assetType.FullName()));
    }
    const ManifestAsset* asset = core_->manifest->FindAsset(location);
    if (asset == nullptr) return HostAssetHandle::Failed(core_->ErrorText("no asset at location " + Quoted(location)));
    const ManifestBundle* bundle = core_->manifest->FindBundle(asset->bundle);
    auto handle = std::make_shared<HostAssetHandle>(core_, core_->manifest, *bundle, asset->path, allAssets, priority);
    // The order matters because Advance serves loads from the front with a shared read budget.
    // With priorities 5 and 1 waiting, a new 5 lands between them.
    loads_.push_back(handle);
    // Higher priority first; equal priorities keep their order.
    std::stable_sort(loads_.begin(), loads_.end(),
                     [](const auto& a, const auto& b) { return a->Priority() > b->Priority(); });
    return handle;
}

std::shared_ptr<AssetHandle> HostAssetPackage::LoadAllAssetsAsync(std::string_view location, const Type& assetType,
                                                                  uint32_t priority)
{
    return StartLoad(location, assetType, priority, true);
}

std::shared_ptr<AssetHandle> HostAssetPackage::LoadAssetAsync(std::string_view location, const Type& assetType,
                                                              uint32_t priority)
{
    return StartLoad(location, assetType, priority, false);
}

void HostAssetPackage::StopTransfers(const std::string& reason)
{
    // The lists are emptied before anything is stopped, so a callback that creates a downloader or
    // a load changes the member and not the list being walked.
    for (const auto& downloader : std::exchange(downloaders_, {})) downloader->Stop(reason);
    for (const auto& load : std::exchange(loads_, {})) load->Stop(reason);
}

void HostAssetPackage::Advance(int64_t& readBudget)
{
    // A destroy ends whatever was queued before it.
    auto destroy = std::find_if(steps_.begin(), steps_.end(), [](const auto& step) { return step->IsDestroy(); });
    // With a manifest update, a clear and a destroy queued, the first two are cancelled and the
    // destroy runs in this same update. They leave the queue before Cancel, so callbacks that
    // queue new steps do not disturb the walk.
    if (destroy != steps_.end() && destroy != steps_.begin()) {
        std::vector<std::shared_ptr<PackageStep>> ended(steps_.begin(), destroy);
        steps_.erase(steps_.begin(), destroy);
        for (const auto& step : ended) step->Cancel(core_->ErrorText("the package was destroyed"));
    }
    while (!steps_.empty()) {
        // The copy keeps the step alive while it runs. A finished step makes room for the next in
        // the same update, and one that needs more time ends the loop, so steps never overlap.
        std::shared_ptr<PackageStep> head = steps_.front();
        if (!head->Operation().IsDone()) head->Advance(readBudget);
        if (!head->Operation().IsDone()) break;
        steps_.pop_front();
    }

    {
        // A snapshot: callbacks run inside may create or stop downloaders.
        std::vector<std::shared_ptr<HostDownloader>> downloaders = downloaders_;
        for (const auto& downloader : downloaders) {
            if (downloader->IsBegun()) downloader->Advance();
        }
    }
    // A downloader nobody else holds and nobody began can never be begun.
    std::erase_if(downloaders_, [](const auto& downloader) {
        // A count of 1 is the package's own reference. The snapshot above has to be gone by now,
        // which its block ensures; otherwise no count would drop to 1 and abandoned downloaders
        // would stay.
        return downloader->IsDone() || (!downloader->IsBegun() && downloader.use_count() == 1);
    });

    std::vector<std::shared_ptr<HostAssetHandle>> loads = loads_;
    // Loads get what the steps left of the read budget, so a manifest scan goes ahead of them. The
    // snapshot lets a callback start another load, which then waits for the next update.
    for (const auto& load : loads) load->Advance(readBudget);
    std::erase_if(loads_, [](const auto& load) { return load->IsDone(); });
}

void HostAssetPackage::Detach(const std::string& reason)
{
    if (!detachedReason_.empty()) return;
    // The text doubles as the flag for being detached, so it must not be empty. It is set before
    // anything is cancelled, so a callback that asks for a new step gets a failed one instead of
    // refilling the queue. The first reason stays.
    detachedReason_ = reason;
    for (const auto& step : std::exchange(steps_, {})) step->Cancel(core_->ErrorText(reason));
    StopTransfers(core_->ErrorText(reason));
    core_->ResetServing();
    state_ = State::Destroyed;
}

}  // namespace Engine::Assets
