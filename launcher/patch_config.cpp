/*
 * Builds package entries, filters them by type and maps them to the stored field names of the
 * settings asset.
 */
#include "launcher/patch_config.h"

#include <algorithm>
#include <iterator>

#include "launcher/remote_services.h"

namespace NativeScripts {

PackageInfo::PackageInfo() : remoteServices_(std::make_shared<RemoteServices>()) {}

// Delegates to the default constructor so that entries built either way have remote services.
PackageInfo::PackageInfo(std::string packageName, EPackageType packageType) : PackageInfo()
{
    _packageName = std::move(packageName);
    _packageType = packageType;
}

void PackageInfo::Serialize(Engine::Archive& archive)
{
    // These keys are the stored form; renaming one breaks settings assets already saved.
    Engine::Field(archive, "packageName", _packageName);
    Engine::Field(archive, "packageType", _packageType);
}

std::vector<PackageInfo> PatchConfig::GetPackageInfosByType(EPackageType packageType) const
{
    // Entries are copies, so changing one leaves the configuration as it was; no match gives an
    // empty list.
    std::vector<PackageInfo> matching;
    std::copy_if(packageInfos.begin(), packageInfos.end(), std::back_inserter(matching),
                 [packageType](const PackageInfo& info) { return info.packageType() == packageType; });
    return matching;
}

void PatchConfig::Serialize(Engine::Archive& archive)
{
    Engine::Field(archive, "defaultPackageName", defaultPackageName);
    Engine::Field(archive, "packageInfos", packageInfos);
}

}  // namespace NativeScripts
