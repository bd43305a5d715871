/*
 * Turns a built-in JSON text into the URLs of the content server's small files. LoadRemoteConfig
 * has to run first: it parses, normalises and then publishes the object in _instance, which the
 * static getters read. The URL getters rest on two helpers that prefer version_base as the root
 * and otherwise build it from resource_ip and resource_path, one for files directly under the root
 * and one for the platform folder. Absent and empty keys count alike as missing there.
 */
#include "launcher/remote_config.h"

#include "launcher/game_const.h"
#include "launcher/game_utils.h"
#include "platform/core/log.h"
#include "platform/core/windows_file_time.h"
#include "platform/engine/test_reset.h"
#include "platform/resources/resources.h"

using NativeScripts::GameUtils;
using NativeScripts::JsonField;
using NativeScripts::JsonMember;

std::shared_ptr<const RemoteConfig> RemoteConfig::_instance;

namespace {

// Evaluated at static initialisation for its side effect; the comma expression only gives the
// registration a constant to live in.
const bool kTestResetRegistered = (Engine::RegisterTestReset("RemoteConfig", &RemoteConfig::ResetForTests), true);

bool IsMissing(const std::optional<std::string>& value)
{
    return !value.has_value() || value->empty();
}

// The cache-busting query, new on every call.
std::string CacheBuster()
{
    return "?" + std::to_string(Engine::WindowsFileTimeNow());
}

void LogMissingKey(const char* key, const char* purpose)
{
    Engine::Log::Error(std::string("RemoteConfig has no ") + key + " for " + purpose);
}

}  // namespace

std::vector<JsonMember<RemoteConfig>> NativeScripts::JsonContract<RemoteConfig>::Members()
{
    return {JsonField("resource_ip", &RemoteConfig::resource_ip), JsonField("version_base", &RemoteConfig::version_base),
            JsonField("sdk", &RemoteConfig::sdk), JsonField("platform", &RemoteConfig::platform),
            JsonField("resource_path", &RemoteConfig::resource_path)};
}

void RemoteConfig::LoadRemoteConfig()
{
    Engine::Log::Info("开始加RemoteConfig");
    const auto resource = Engine::Resources::LoadText("remote_config");
    if (!resource) {
        Engine::Log::Info("加载不到RemoteConfig");
        return;
    }
    auto config = std::make_shared<RemoteConfig>(GameUtils::DeserializeObject<RemoteConfig>(resource->Text(), false));
    config->CheckFormat();
    _instance = std::move(config);
    Engine::Log::Info("RemoteConfig加载成功:" + resource->Text());
}

// The caller shares ownership, so a configuration it holds stays alive after a later load replaces
// the current one.
std::shared_ptr<const RemoteConfig> RemoteConfig::GetInstance()
{
    return _instance;
}

// Gives resource_ip as normalised by CheckFormat; unlike the URL builders it logs nothing when the
// key is absent.
std::optional<std::string> RemoteConfig::GetWebUrl()
{
    if (!_instance) return std::nullopt;
    return _instance->resource_ip;
}

std::string RemoteConfig::GetSdkName()
{
    if (!_instance || IsMissing(_instance->sdk)) return std::string(GameConst::SDK_DEFAULT);
    return *_instance->sdk;
}

std::optional<std::string> RemoteConfig::GetServerStateUrl()
{
    if (!_instance) return std::nullopt;
    return _instance->FileUrlUnderRoot("serverstate.json");
}

std::optional<std::string> RemoteConfig::GetAnnouncementUrl()
{
    if (!_instance) return std::nullopt;
    return _instance->FileUrlUnderRoot("announcement.json");
}

std::optional<std::string> RemoteConfig::GetUpdateInfoUrl()
{
    if (!_instance) return std::nullopt;
    auto parts = _instance->PlatformFolderParts("updateinfo.json");
    if (!parts) return std::nullopt;
    parts->push_back("updateinfo.json");
    // The query is added after joining, so CombinePath sees path parts only.
    return GameUtils::CombinePath(*parts) + CacheBuster();
}

std::optional<std::string> RemoteConfig::GetVersionBaseUrl()
{
    if (!_instance) return std::nullopt;
    auto parts = _instance->PlatformFolderParts("the platform folder");
    if (!parts) return std::nullopt;
    return GameUtils::CombinePath(*parts);
}

// Example: resource_ip "cdn" and resource_path "/game" become "cdn/" and "game", which
// FileUrlUnderRoot can then concatenate directly. A resource_path of just "/" becomes empty and
// from then on counts as missing. version_base is left as read.
void RemoteConfig::CheckFormat()
{
    if (!IsMissing(resource_ip) && !resource_ip->ends_with('/')) resource_ip->push_back('/');
    if (!IsMissing(resource_path) && resource_path->starts_with('/')) resource_path->erase(0, 1);
}

void RemoteConfig::ResetForTests()
{
    _instance.reset();
}

std::optional<std::string> RemoteConfig::FileUrlUnderRoot(const char* fileName) const
{
    // A set version_base wins, and the two resource keys are then neither needed nor checked.
    if (!IsMissing(version_base)) return GameUtils::CombinePath({*version_base, fileName}) + CacheBuster();
    if (IsMissing(resource_ip)) {
        LogMissingKey("resource_ip", fileName);
        return std::nullopt;
    }
    if (IsMissing(resource_path)) {
        LogMissingKey("resource_path", fileName);
        return std::nullopt;
    }
    // resource_ip ends with "/" and resource_path has no leading "/".
    return *resource_ip + *resource_path + "/" + fileName + CacheBuster();
}

// Returns the parts and not a finished URL, so that GetUpdateInfoUrl can append its file name
// before the join. `purpose` only feeds the error text.
std::optional<std::vector<std::string>> RemoteConfig::PlatformFolderParts(const char* purpose) const
{
    // Checked first because both roots below need the platform.
    if (IsMissing(platform)) {
        LogMissingKey("platform", purpose);
        return std::nullopt;
    }
    if (!IsMissing(version_base)) return std::vector<std::string>{*version_base, *platform};
    if (IsMissing(resource_ip)) {
        LogMissingKey("resource_ip", purpose);
        return std::nullopt;
    }
    if (IsMissing(resource_path)) {
        LogMissingKey("resource_path", purpose);
        return std::nullopt;
    }
    return std::vector<std::string>{*resource_ip, *resource_path, *platform};
}
