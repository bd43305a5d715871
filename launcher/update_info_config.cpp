/*
 * Keeps the update information last read and answers questions about it through static getters.
 * LoadUpdateInfoConfig replaces _instance; getters with a verify twin first ask IsVerifyAppVersion
 * which field applies, the other text getters read theirs directly. The sdk value getters go
 * through FindSdkValue and CurrentSdk, where a missing configuration, object or key all end as a
 * null pointer that each getter turns into its own default.
 */
#include "launcher/update_info_config.h"

#include "launcher/game_utils.h"
#include "platform/core/log.h"
#include "platform/engine/application.h"
#include "platform/engine/test_reset.h"

using NativeScripts::GameUtils;
using NativeScripts::JsonField;
using NativeScripts::JsonMember;
using NativeScripts::JsonTreeField;
using NativeScripts::JsonTreeKind;

std::shared_ptr<const UpdateInfoConfig> UpdateInfoConfig::_instance;

namespace {

const bool kTestResetRegistered =
    (Engine::RegisterTestReset("UpdateInfoConfig", &UpdateInfoConfig::ResetForTests), true);

// A getter's value: the current object's field, or the default before any
// update information was read.
std::optional<std::string> TextOrDefault(const std::shared_ptr<const UpdateInfoConfig>& config,
                                         std::optional<std::string> UpdateInfoConfig::*field, const char* fallback)
{
    // The fallback stands in for a missing object only. Once information is loaded, an absent
    // min_app_version gives "" and not "0.0.0", and a JSON null gives none, so callers have to
    // cope with all three.
    if (!config) return std::string(fallback);
    return (*config).*field;
}

}  // namespace

std::vector<JsonMember<UpdateInfoConfig>> NativeScripts::JsonContract<UpdateInfoConfig>::Members()
{
    using C = UpdateInfoConfig;
    // The strings are the keys looked for in the JSON, so a spelling such as "eletronic_tag_url"
    // has to match the served data and cannot be changed here alone.
    return {JsonField("app_url", &C::app_url),
            JsonField("app_version", &C::app_version),
            JsonField("eletronic_tag_url", &C::eletronic_tag_url),
            JsonField("game_cdkey", &C::game_cdkey),
            JsonTreeField("game_server", &C::game_server, JsonTreeKind::Array),
            JsonField("min_app_version", &C::min_app_version),
            JsonField("patch_version", &C::patch_version),
            JsonTreeField("pay_server", &C::pay_server, JsonTreeKind::Array),
            JsonField("resource_url", &C::resource_url),
            JsonTreeField("sdk", &C::sdk, JsonTreeKind::Object),
            JsonField("verify_app_version", &C::verify_app_version),
            JsonField("verify_patch_version", &C::verify_patch_version),
            JsonTreeField("verify_game_server", &C::verify_game_server, JsonTreeKind::Array),
            JsonTreeField("verify_pay_server", &C::verify_pay_server, JsonTreeKind::Array),
            JsonField("verify_resource_url", &C::verify_resource_url),
            JsonTreeField("verify_sdk", &C::verify_sdk, JsonTreeKind::Object)};
}

void UpdateInfoConfig::LoadUpdateInfoConfig(const std::optional<std::string>& text)
{
    Engine::Log::Info("开始加UpdateInfoConfig");
    // Returns before _instance is touched, so an empty text keeps earlier information current.
    if (!text || text->empty()) {
        Engine::Log::Info("加载不到UpdateInfoConfig");
        return;
    }
    _instance = std::make_shared<const UpdateInfoConfig>(GameUtils::DeserializeObject<UpdateInfoConfig>(*text, false));
    Engine::Log::Info("UpdateInfoConfig加载成功:" + *text);
}

std::shared_ptr<const UpdateInfoConfig> UpdateInfoConfig::GetInstance()
{
    return _instance;
}

std::optional<std::string> UpdateInfoConfig::GetAppUrl()
{
    return TextOrDefault(_instance, &UpdateInfoConfig::app_url, "app_url_const");
}

std::optional<std::string> UpdateInfoConfig::GetElectronicTagUrl()
{
    return TextOrDefault(_instance, &UpdateInfoConfig::eletronic_tag_url, "");
}

// Served from the game_cdkey member; there is no separate white list key.
std::optional<std::string> UpdateInfoConfig::GetWhiteList()
{
    return TextOrDefault(_instance, &UpdateInfoConfig::game_cdkey, "");
}

std::optional<std::string> UpdateInfoConfig::GetMinAppVersion()
{
    return TextOrDefault(_instance, &UpdateInfoConfig::min_app_version, "0.0.0");
}

std::optional<std::string> UpdateInfoConfig::GetVerifyAppVersion()
{
    return TextOrDefault(_instance, &UpdateInfoConfig::verify_app_version, "0.0.0");
}

bool UpdateInfoConfig::IsVerifyAppVersion()
{
    if (!_instance) return false;
    const auto& versions = _instance->verify_app_version;
    if (!versions || versions->empty()) return false;
    // Example: a list "1.2.10,1.3.0" matches the running version "1.3.0", and by the substring
    // rule "1.2.1" as well, because "1.2.10" contains it.
    return versions->find(Engine::Application::Version()) != std::string::npos;
}

// The twin replaces the normal value outright: when it applies and verify_patch_version is empty,
// the result is empty and patch_version is not consulted. Before a load, IsVerifyAppVersion is
// false and the default is given.
std::optional<std::string> UpdateInfoConfig::GetPatchVersion()
{
    return TextOrDefault(_instance,
                         IsVerifyAppVersion() ? &UpdateInfoConfig::verify_patch_version : &UpdateInfoConfig::patch_version,
                         "0.0.0");
}

std::optional<std::string> UpdateInfoConfig::GetResourceUrl()
{
    return TextOrDefault(_instance,
                         IsVerifyAppVersion() ? &UpdateInfoConfig::verify_resource_url : &UpdateInfoConfig::resource_url,
                         "");
}

// Returned by value, so the result does not depend on _instance staying current.
UpdateInfoConfig::Json UpdateInfoConfig::GetGameServers()
{
    if (!_instance) return nullptr;
    return IsVerifyAppVersion() ? _instance->verify_game_server : _instance->game_server;
}

UpdateInfoConfig::Json UpdateInfoConfig::GetPayServer()
{
    if (!_instance) return nullptr;
    return IsVerifyAppVersion() ? _instance->verify_pay_server : _instance->pay_server;
}

// Passes through CurrentSdk, so an sdk field that is not an object comes back as JSON null; the
// server list getters return their field without such a check.
UpdateInfoConfig::Json UpdateInfoConfig::GetSDK()
{
    const Json* sdkObject = CurrentSdk();
    return sdkObject != nullptr ? *sdkObject : Json(nullptr);
}

std::optional<std::string> UpdateInfoConfig::GetSDKJsonData()
{
    const Json* sdkObject = CurrentSdk();
    // Only a missing object gives none; an sdk object without keys is still dumped as text.
    if (sdkObject == nullptr) return std::nullopt;
    return NativeScripts::DumpJson(*sdkObject);
}

std::optional<std::string> UpdateInfoConfig::GetSdkStringValue(const std::string& key)
{
    const Json* value = FindSdkValue(key);
    return value != nullptr ? NativeScripts::LenientJsonText(*value) : std::nullopt;
}

// A missing key gives 0, so a caller cannot tell it from a stored 0.
int32_t UpdateInfoConfig::GetSdkIntValue(const std::string& key)
{
    const Json* value = FindSdkValue(key);
    return value != nullptr ? NativeScripts::LenientJsonInt32(*value, key) : 0;
}

bool UpdateInfoConfig::GetSdkBoolValue(const std::string& key)
{
    const Json* value = FindSdkValue(key);
    // The null test comes first and short-circuits, so the conversion never dereferences a missing
    // value.
    return value != nullptr && NativeScripts::LenientJsonBool(*value, key);
}

void UpdateInfoConfig::ResetForTests()
{
    _instance.reset();
}

// The pointer borrows from _instance without sharing ownership, so the getters copy or convert the
// value before they return.
const UpdateInfoConfig::Json* UpdateInfoConfig::CurrentSdk()
{
    if (!_instance) return nullptr;
    const Json& sdkObject = IsVerifyAppVersion() ? _instance->verify_sdk : _instance->sdk;
    return sdkObject.is_object() ? &sdkObject : nullptr;
}

const UpdateInfoConfig::Json* UpdateInfoConfig::FindSdkValue(const std::string& key)
{
    const Json* sdkObject = CurrentSdk();
    if (sdkObject == nullptr) return nullptr;
    const auto found = sdkObject->find(key);
    // A key that is present with JSON null gives a pointer to that null, not a null pointer, so
    // the lenient conversion decides its result.
    return found != sdkObject->end() ? &*found : nullptr;
}
