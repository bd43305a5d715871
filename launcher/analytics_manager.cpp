/*
 * Starts the analytics SDK and sends it both the game's own calls and the start-up funnel events.
 * Init starts the SDK, so it belongs before the forwarding calls. LogEvent and LogEventOnce first
 * check the funnel switch, then add the device properties and go out through Track; LogEventOnce
 * also keeps a preference flag per event.
 */
#include "launcher/analytics_manager.h"

#include "launcher/game_utils.h"
#include "platform/prefs/preferences.h"
#include "platform/resources/resources.h"

namespace {

using Engine::Analytics::AnalyticsSdk;

// The SDK's default instance, which every call after Start addresses.
constexpr std::string_view kDefaultInstance = "";

}  // namespace

// ANALYTICS_APP_ID is private to AnalyticsManager and is reachable here only through the friend
// declaration there.
AnalyticsSettings::AnalyticsSettings()
    : appId(AnalyticsManager::ANALYTICS_APP_ID), serverUrl(kDefaultServerUrl)
{
}

void AnalyticsSettings::Serialize(Engine::Archive& archive)
{
    Engine::Field(archive, "appId", appId);
    Engine::Field(archive, "serverUrl", serverUrl);
}

AnalyticsManager& AnalyticsManager::Instance()
{
    static AnalyticsManager instance;
    return instance;
}

void AnalyticsManager::Init(std::string_view /*channelName*/)
{
    // The asset is looked up by the registered type name, so changing that name in ENGINE_TYPE
    // also changes which resource is loaded.
    Engine::Ref<AnalyticsSettings> settings =
        Engine::Resources::Load<AnalyticsSettings>(AnalyticsSettings::StaticType().Name());
    if (!settings) settings = Engine::NewObject<AnalyticsSettings>();
    AnalyticsSdk::Start(settings->appId, settings->serverUrl);
}

AnalyticsManager::Properties AnalyticsManager::FunnelProperties(std::string_view eventId)
{
    Properties properties;
    properties.Set("eventId", std::string(eventId));
    properties.Set("platform", NativeScripts::GameUtils::GetDeviceModelKey());
    properties.Set("platformLib", NativeScripts::GameUtils::GetPlatformLibVersion());
    properties.Set("platformOS", NativeScripts::GameUtils::GetOSVersion());
    properties.Set("platformVersion", NativeScripts::GameUtils::GetPlatformVersion());
    return properties;
}

void AnalyticsManager::LogEvent(std::string_view eventType, std::string_view eventId)
{
    if (!NativeScripts::GameUtils::CheckFtueEventState()) return;
    Track(eventType, FunnelProperties(eventId));
}

void AnalyticsManager::LogEventOnce(std::string_view eventType, std::string_view eventId)
{
    // Tested before the flag is touched, so an event logged while the funnel is off does not use
    // up its one send and can still go out later.
    if (!NativeScripts::GameUtils::CheckFtueEventState()) return;
    // Joined texts must differ between events: type "a1" with id "2" and type "a" with id "12"
    // both give "a12" and share one flag.
    const std::string key = std::string(eventType) + std::string(eventId);
    Engine::PreferenceStore& store = Engine::Preferences::Store();
    // An absent flag reads as 0, meaning not yet sent.
    if (store.GetInt(key, 0) != 0) return;
    // Tracking precedes the flag, so a process that ends in between repeats the event at the next
    // run instead of losing it.
    Track(eventType, FunnelProperties(eventId));
    store.SetInt(key, 1);
    store.Save();
}

// From here on the arguments go straight to the SDK; the manager keeps no login or property state
// of its own.
void AnalyticsManager::Login(std::string_view id, bool /*isGuest*/) { AnalyticsSdk::Login(id, kDefaultInstance); }
void AnalyticsManager::Logout() { AnalyticsSdk::Logout(kDefaultInstance); }
void AnalyticsManager::Track(std::string_view eventName, const Properties& properties)
{
    // Funnel events pass through here too, but the funnel switch is tested only in their callers,
    // so direct calls are sent whatever its state.
    AnalyticsSdk::Track(eventName, properties, kDefaultInstance);
}
void AnalyticsManager::SetSuperProperties(const Properties& properties)
{
    AnalyticsSdk::SetSuperProperties(properties, kDefaultInstance);
}
void AnalyticsManager::UnsetSuperProperty(std::string_view key) { AnalyticsSdk::UnsetSuperProperty(key, kDefaultInstance); }
void AnalyticsManager::ClearSuperProperties() { AnalyticsSdk::ClearSuperProperties(kDefaultInstance); }
void AnalyticsManager::TimeEvent(std::string_view eventName) { AnalyticsSdk::TimeEvent(eventName, kDefaultInstance); }
void AnalyticsManager::UserSet(const Properties& properties) { AnalyticsSdk::UserSet(properties, kDefaultInstance); }
void AnalyticsManager::UserSetOnce(const Properties& properties)
{
    AnalyticsSdk::UserSetOnce(properties, kDefaultInstance);
}
void AnalyticsManager::UserAdd(const Properties& properties) { AnalyticsSdk::UserAdd(properties, kDefaultInstance); }
void AnalyticsManager::UserDelete() { AnalyticsSdk::UserDelete(kDefaultInstance); }
