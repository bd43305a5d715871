#pragma once
// AnalyticsManager: the system's one door to the analytics SDK. It starts
// the SDK with the project id and collection endpoint of AnalyticsSettings,
// sends the launcher's start-up funnel events (once per install and once per
// run) with the device properties, and forwards the game code's analytics
// calls one to one to the SDK's default instance. The funnel is switched on
// remotely by the update information's sdk flag "ftueEvent".
//
// Once-only flags are preferences: int 1 under event type + event id (no
// separator), saved at once. The preference store must be open.
//
// Threading: main thread only; the lazily created instance is not locked.
// Lifetime: from first use to the end of the process.
#include <string>
#include <string_view>

#include "platform/analytics/analytics_sdk.h"
#include "platform/resources/settings_asset.h"

// The settings asset "AnalyticsSettings" (built-in resources): which
// analytics project and receiver the SDK reports to. Without the asset the
// defaults below hold. The endpoint must be an https address.
class AnalyticsSettings final : public Engine::SettingsAsset {
    ENGINE_TYPE(AnalyticsSettings, "AnalyticsSettings", Engine::SettingsAsset)

public:
    AnalyticsSettings();

    std::string appId;      // default: AnalyticsManager's ANALYTICS_APP_ID
    std::string serverUrl;  // default: kDefaultServerUrl

    // A placeholder receiver: the analytics stand-in sends nothing anywhere.
    static constexpr std::string_view kDefaultServerUrl = "https://analytics-receiver.invalid/sync";

    void Serialize(Engine::Archive& archive) override;
};

class AnalyticsManager {
public:
    using Properties = Engine::Analytics::Properties;

    static AnalyticsManager& Instance();

    // Starts the SDK with the settings' project id and endpoint; the channel
    // name is not used.
    void Init(std::string_view channelName);

    // Tracks eventType with the device properties (eventId, platform,
    // platformLib, platformOS, platformVersion, in this order) while the
    // funnel is on.
    void LogEvent(std::string_view eventType, std::string_view eventId);
    // As LogEvent, at most once per install; then stores and saves the flag.
    void LogEventOnce(std::string_view eventType, std::string_view eventId);

    // isGuest is not used.
    void Login(std::string_view id, bool isGuest);
    void Logout();
    void Track(std::string_view eventName, const Properties& properties);
    void SetSuperProperties(const Properties& properties);
    void UnsetSuperProperty(std::string_view key);
    void ClearSuperProperties();
    void TimeEvent(std::string_view eventName);
    void UserSet(const Properties& properties);
    void UserSetOnce(const Properties& properties);
    void UserAdd(const Properties& properties);
    void UserDelete();

private:
    friend class AnalyticsSettings;

    // A public project id, not a credential; the settings' default.
    static constexpr std::string_view ANALYTICS_APP_ID = "3c1e7b0d9f2a4c6e8b1d3f5a7c9e0b2d";

    AnalyticsManager() = default;

    static Properties FunnelProperties(std::string_view eventId);
};
