/*
 * Loads one bundle over several updates, from a local copy or the content server, and turns its
 * entries into text assets. The first Advance picks the source, and later calls move check_ or
 * fetch_ on; a local copy that fails its check gives way to a download. Both paths end in Finish,
 * which parses the verified bytes already in memory. Stop and OnRelease drop the work under way.
 */
#include "platform/assets/host_asset_handle.h"

#include <filesystem>

#include "platform/assets/bundle_archive.h"
#include "platform/core/log.h"
#include "platform/engine/object.h"
#include "platform/resources/text_asset.h"

namespace Engine::Assets {

namespace {
// A load fetches its bundle from the main URL, the fallback URL, then the main URL again.
constexpr int32_t kLoadAttempts = 3;
constexpr int32_t kLoadTimeoutSeconds = 60;
}  // namespace

std::shared_ptr<HostAssetHandle> HostAssetHandle::Failed(std::string error)
{
    // make_shared cannot reach the private constructor, hence the plain new.
    return std::shared_ptr<HostAssetHandle>(new HostAssetHandle(std::move(error)));
}

HostAssetHandle::HostAssetHandle(std::string error) { Fail(std::move(error)); }

// bundle must belong to manifest: the handle keeps a plain pointer to it and holds the manifest to
// keep it alive.
HostAssetHandle::HostAssetHandle(std::shared_ptr<PackageCore> core, std::shared_ptr<const PackageManifest> manifest,
                                 const ManifestBundle& bundle, std::string assetPath, bool allAssets, uint32_t priority)
    : core_(std::move(core)),
      manifest_(std::move(manifest)),
      bundle_(&bundle),
      assetPath_(std::move(assetPath)),
      allAssets_(allAssets),
      priority_(priority)
{
    SetStatus(EOperationStatus::Processing);
}

DownloadStatus HostAssetHandle::GetDownloadStatus() const { return {IsDone(), downloaded_, downloadTotal_}; }

void HostAssetHandle::Stop(const std::string& reason)
{
    check_.reset();
    fetch_.reset();
    if (!IsDone()) Fail(reason);
}

void HostAssetHandle::OnRelease()
{
    check_.reset();
    fetch_.reset();
}

void HostAssetHandle::StartFetch()
{
    if (!core_->remoteServices) {
        Fail(core_->ErrorText("bundle " + bundle_->file + " is not available locally and there is no content server"));
        return;
    }
    std::optional<FetchTarget> target = core_->BundleFetchTarget(*bundle_, true);
    if (!target) {
        Fail(core_->ErrorText("refused the unsafe bundle file name " + bundle_->file));
        return;
    }
    // Set only for a download, so a load served from a local copy reports 0 of 0 bytes.
    downloadTotal_ = bundle_->size;
    fetch_ = std::make_unique<FileFetch>(core_->remoteServices, std::move(*target), kLoadAttempts, kLoadTimeoutSeconds);
}

void HostAssetHandle::Advance(int64_t& readBudget)
{
    if (IsDone()) return;
    if (!started_) {
        started_ = true;
        // The core's records describe its active manifest. A handle made for another one ignores
        // them and fetches, as the same file name may stand for other contents there.
        source_ = core_->manifest == manifest_ ? core_->ValidSource(bundle_->file) : BundleSource::None;
        std::optional<std::filesystem::path> path;
        if (source_ == BundleSource::Builtin) path = core_->BuiltinBundlePath(bundle_->file);
        if (source_ == BundleSource::Cache && core_->cache) path = core_->cache->BundlePath(bundle_->file);
        if (path) {
            check_ = std::make_unique<FileCheck>(*path, bundle_->size, bundle_->sha256, true);
        } else {
            StartFetch();
        }
    }
    if (check_) {
        if (!check_->Step(readBudget)) return;
        std::unique_ptr<FileCheck> check = std::move(check_);
        if (check->Passed()) {
            Finish(check->TakeBytes());
            return;
        }
        Log::Warning("[Assets] " + core_->ErrorText("bundle " + bundle_->file + " failed its check: " + check->Error()));
        // A bad cached copy is deleted, while a built-in one stays in place. Either way the record
        // is cleared, so later loads do not pick that copy again.
        if (source_ == BundleSource::Cache) {
            std::error_code ignored;
            std::filesystem::remove(*core_->cache->BundlePath(bundle_->file), ignored);
        }
        core_->bundles[bundle_->file] = {};
        StartFetch();
    }
    if (fetch_) {
        // Copied before the state is looked at, so the call that sees the end also records the
        // final count.
        downloaded_ = fetch_->ReceivedBytes();
        if (fetch_->GetState() == FileFetch::State::Running) return;
        std::unique_ptr<FileFetch> fetch = std::move(fetch_);
        if (fetch->GetState() == FileFetch::State::Failed) {
            Fail(core_->ErrorText("cannot fetch bundle " + bundle_->file + ": " + fetch->Error()));
            return;
        }
        if (core_->cache && core_->manifest == manifest_) {
            core_->bundles[bundle_->file] = {BundleSource::Cache, fetch->StoredIdentity()};
        }
        Finish(fetch->TakeBody());
    }
}

void HostAssetHandle::Finish(std::string bytes)
{
    BundleReadResult archive = ReadBundleArchive(bytes);
    if (!archive.entries) {
        Fail(core_->ErrorText("bundle " + bundle_->file + " is damaged: " + archive.error));
        return;
    }
    std::vector<Ref<Object>> objects;
    // An index into objects, not into the archive: with entries a, b and c and the location b it
    // is 1 when everything is loaded, but 0 when b alone is kept.
    size_t locatedIndex = 0;
    for (BundleEntry& entry : *archive.entries) {
        const bool located = entry.name == assetPath_;
        if (!allAssets_ && !located) continue;
        if (located) locatedIndex = objects.size();
        Ref<TextAsset> asset = NewObject<TextAsset>(std::move(entry.data));
        asset->Name(AssetObjectName(entry.name));
        objects.push_back(std::move(asset));
    }
    if (!allAssets_ && objects.empty()) {
        Fail(core_->ErrorText("bundle " + bundle_->file + " does not hold " + assetPath_));
        return;
    }
    // The objects come before the status, so they are in place once the handle reports success.
    SetAssetObjects(std::move(objects), locatedIndex);
    SetStatus(EOperationStatus::Succeed);
}

}  // namespace Engine::Assets
