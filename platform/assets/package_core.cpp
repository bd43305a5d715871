#include "platform/assets/package_core.h"

#include <sys/stat.h>

namespace Engine::Assets {

std::optional<FileIdentity> StatFile(const std::filesystem::path& path)
{
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return std::nullopt;
    return IdentityOf(info);
}

std::optional<std::filesystem::path> PackageCore::BuiltinBundlePath(const std::string& file) const
{
    if (!builtinRoot || !IsSafeCacheName(file)) return std::nullopt;
    return *builtinRoot / file;
}

BundleSource PackageCore::ValidSource(const std::string& file) const
{
    auto found = bundles.find(file);
    if (found == bundles.end()) return BundleSource::None;
    const BundleRecord& record = found->second;
    if (record.source != BundleSource::Cache) return record.source;
    std::optional<std::filesystem::path> path = cache ? cache->BundlePath(file) : std::nullopt;
    std::optional<FileIdentity> now = path ? StatFile(*path) : std::nullopt;
    return now && *now == record.identity ? BundleSource::Cache : BundleSource::None;
}

std::optional<FetchTarget> PackageCore::BundleFetchTarget(const ManifestBundle& bundle, bool keepInMemory) const
{
    FetchTarget target;
    target.fileName = bundle.file;
    target.expectedSize = bundle.size;
    target.expectedSha256 = bundle.sha256;
    target.maxBytes = bundle.size;
    target.keepInMemory = keepInMemory;
    // Without a cache both paths stay unset, and the name still has to pass the same check as a
    // built-in one.
    if (cache) {
        target.temporaryPath = cache->TemporaryPath(bundle.file);
        target.finalPath = cache->BundlePath(bundle.file);
        if (!target.temporaryPath || !target.finalPath) return std::nullopt;
    } else if (!IsSafeCacheName(bundle.file)) {
        return std::nullopt;
    }
    return target;
}

// The name and playMode stay as they are.
void PackageCore::ResetServing()
{
    builtinRoot.reset();
    cache.reset();
    remoteServices.reset();
    verifier.reset();
    manifest.reset();
    bundles.clear();
}

}  // namespace Engine::Assets
