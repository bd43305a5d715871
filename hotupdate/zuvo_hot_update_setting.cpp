/*
 * Passes the updater's four settings through one field list and narrows the stored play mode to
 * the two a run can use.
 */
#include "hotupdate/zuvo_hot_update_setting.h"

namespace Zuvo::Runtime {

void ZuvoHotUpdateSetting::Serialize(Engine::Archive& archive)
{
    // The quoted names are the stored keys, so renaming one breaks the match with existing assets.
    Engine::Field(archive, "playMode", playMode);
    Engine::Field(archive, "downloadingMax", downloadingMax);
    Engine::Field(archive, "retryDownloadTimes", retryDownloadTimes);
    Engine::Field(archive, "manifestPublicKey", manifestPublicKey);
}

Engine::Assets::EPlayMode ZuvoHotUpdateSetting::GetRuntimePlayMode() const
{
    return playMode == Engine::Assets::EPlayMode::Offline ? Engine::Assets::EPlayMode::Offline
                                                           : Engine::Assets::EPlayMode::Host;
}

}  // namespace Zuvo::Runtime
