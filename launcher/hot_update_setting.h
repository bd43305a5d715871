#pragma once
// HotUpdateSetting: the launcher driver's settings asset, the built-in
// resource "HotUpdateSetting": the updater's play mode, download limits and
// manifest key, plus the patch configuration.
//
// Stored form (HotUpdateSetting.json):
//   {"playMode": 2, "downloadingMax": 10, "retryDownloadTimes": 3,
//    "manifestPublicKey": "<64 hex digits>",
//    "patchConfig": {"defaultPackageName": "assets",
//                    "packageInfos": [{"packageName": "assets", "packageType": 2}, ...]}}
// Missing fields keep the construction defaults (those of
// ZuvoHotUpdateSetting; an empty patch configuration).
// Threading: main thread only.

#include "hotupdate/zuvo_hot_update_setting.h"
#include "launcher/patch_config.h"

namespace NativeScripts {

class HotUpdateSetting : public Zuvo::Runtime::ZuvoHotUpdateSetting {
    ENGINE_TYPE(HotUpdateSetting, "NativeScripts.HotUpdateSetting", Zuvo::Runtime::ZuvoHotUpdateSetting)

public:
    // The resource name the app loads it by.
    static constexpr const char* kResourceName = "HotUpdateSetting";

    PatchConfig patchConfig;

    void Serialize(Engine::Archive& archive) override;
};

}  // namespace NativeScripts
