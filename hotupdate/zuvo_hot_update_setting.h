#pragma once
// ZuvoHotUpdateSetting: the settings asset of an updater: how its runs
// serve packages and how they download. Set on the updater component
// (ZuvoHotUpdater::setting); the launcher's settings asset derives from it.
//
// Stored form (JSON): {"playMode": 2, "downloadingMax": 10,
// "retryDownloadTimes": 3, "manifestPublicKey": "<64 hex digits>"}.
// Threading: main thread only.

#include <cstdint>
#include <string>

#include "platform/assets/asset_enums.h"
#include "platform/resources/settings_asset.h"

namespace Zuvo::Runtime {

class ZuvoHotUpdateSetting : public Engine::SettingsAsset {
    ENGINE_TYPE(ZuvoHotUpdateSetting, "Zuvo.Runtime.ZuvoHotUpdateSetting", Engine::SettingsAsset)

public:
    Engine::Assets::EPlayMode playMode = Engine::Assets::EPlayMode::EditorSimulate;
    // The most files each downloader fetches at once.
    int32_t downloadingMax = 10;
    // Retries of a failed file per downloader: each file gets 1 + this many
    // attempts (main URL, then fallback URL, alternating).
    int32_t retryDownloadTimes = 3;
    // The Ed25519 public key (64 hex digits) every package manifest must be
    // signed with; the content-build tool prints it. Required by the manager.
    std::string manifestPublicKey;

    void Serialize(Engine::Archive& archive) override;

    // The mode a run uses: Offline stays Offline; every other mode, editor
    // simulation included, gives Host.
    Engine::Assets::EPlayMode GetRuntimePlayMode() const;
};

}  // namespace Zuvo::Runtime
