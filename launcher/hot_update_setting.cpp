/*
 * Stores the base class's fields first, then patchConfig under its own name.
 */
#include "launcher/hot_update_setting.h"

namespace NativeScripts {

void HotUpdateSetting::Serialize(Engine::Archive& archive)
{
    ZuvoHotUpdateSetting::Serialize(archive);
    Engine::Field(archive, "patchConfig", patchConfig);
}

}  // namespace NativeScripts
