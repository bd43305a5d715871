#pragma once
// The patch configuration: which content packages the launcher brings up to
// date, of which kind each is, and which of them the game loads its assets
// from afterwards. It is held by the driver's settings asset
// (HotUpdateSetting) and read by the driver (HotUpdater) at every start.
//
// Stored form (inside the settings asset's JSON):
//   "patchConfig": {"defaultPackageName": "assets",
//                   "packageInfos": [{"packageName": "assets", "packageType": 2},
//                                    {"packageName": "game", "packageType": 1}]}
// packageType is the EPackageType value.
//
// PatchConfig and PackageInfo are plain values (copies share the stateless
// remote services). Threading: main thread only.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "hotupdate/package_info.h"
#include "platform/core/enum_name.h"
#include "platform/resources/archive.h"

namespace NativeScripts {

// What a package carries, and so which code loader serves it.
enum class EPackageType : int32_t {
    AOTMetaDlls = 0,    // metadata modules (AOTMetaDllsLoader)
    HotUpdateDlls = 1,  // game code modules (HotUpdateDllsLoader)
    Resources = 2,      // assets only: no loader
};

// One package of the patch configuration. Its remote services give the
// package's file URLs under the update information's resource URL.
class PackageInfo : public Zuvo::Runtime::IPackageInfo {
public:
    // With a new RemoteServices.
    PackageInfo();
    PackageInfo(std::string packageName, EPackageType packageType);

    const std::string& packageName() const override { return _packageName; }
    void packageName(std::string value) override { _packageName = std::move(value); }
    std::shared_ptr<Engine::Assets::IRemoteServices> remoteServices() const override { return remoteServices_; }
    void remoteServices(std::shared_ptr<Engine::Assets::IRemoteServices> value) override
    {
        remoteServices_ = std::move(value);
    }

    EPackageType packageType() const { return _packageType; }
    void packageType(EPackageType value) { _packageType = value; }

    // Stores packageName and packageType (the remote services are not stored).
    void Serialize(Engine::Archive& archive);

private:
    std::string _packageName;
    EPackageType _packageType = EPackageType::AOTMetaDlls;
    std::shared_ptr<Engine::Assets::IRemoteServices> remoteServices_;
};

struct PatchConfig {
    // The package that becomes the asset manager's default package after a
    // successful update.
    std::string defaultPackageName;
    // The packages to update, in the order of the run.
    std::vector<PackageInfo> packageInfos;

    // A new list of the entries of that type, in configured order.
    std::vector<PackageInfo> GetPackageInfosByType(EPackageType packageType) const;

    void Serialize(Engine::Archive& archive);
};

}  // namespace NativeScripts

ENGINE_ENUM_NAMES(NativeScripts::EPackageType, {NativeScripts::EPackageType::AOTMetaDlls, "AOTMetaDlls"},
                  {NativeScripts::EPackageType::HotUpdateDlls, "HotUpdateDlls"},
                  {NativeScripts::EPackageType::Resources, "Resources"})
