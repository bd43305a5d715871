// Fuzzes the reading of the downloaded update information: any text must
// either read or raise JsonReadError (leaving the previous information
// current), and every getter and sdk accessor of what was read must answer
// without throwing.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "launcher/json_contract.h"
#include "launcher/update_info_config.h"
#include "platform/core/log.h"

namespace {

void ReadEverything()
{
    (void)UpdateInfoConfig::GetAppUrl();
    (void)UpdateInfoConfig::GetMinAppVersion();
    (void)UpdateInfoConfig::IsVerifyAppVersion();
    (void)UpdateInfoConfig::GetPatchVersion();
    (void)UpdateInfoConfig::GetResourceUrl();
    (void)UpdateInfoConfig::GetGameServers();
    (void)UpdateInfoConfig::GetSDKJsonData();
    for (const std::string key : {"ftueEvent", "ageTip", "android_url", "btnCustomServer", "missing"}) {
        (void)UpdateInfoConfig::GetSdkStringValue(key);
        (void)UpdateInfoConfig::GetSdkIntValue(key);
        (void)UpdateInfoConfig::GetSdkBoolValue(key);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool quiet = [] {
        Engine::Log::SetConsoleEnabled(false);
        return true;
    }();
    (void)quiet;
    const auto before = UpdateInfoConfig::GetInstance();
    try {
        UpdateInfoConfig::LoadUpdateInfoConfig(std::string(reinterpret_cast<const char*>(data), size));
    } catch (const NativeScripts::JsonReadError&) {
        if (UpdateInfoConfig::GetInstance() != before) __builtin_trap();
    }
    ReadEverything();
    return 0;
}
