#pragma once
// AnalyticsSdk: the stand-in for the analytics SDK the app ships with. It
// takes the SDK's calls (start with a project id and collection endpoint,
// events with properties, account login/logout, super properties, event
// timing, user properties), keeps each in a call log that tests read, and
// writes each to the trace as an "analytics" record. It sends nothing over
// the network, whatever the endpoint says.
//
// The app id names an SDK instance; every call but Start passes "" (the
// default instance). Calls made before Start are recorded like any other:
// what a real SDK would do with them is its own business.
//
// Threading: any thread; calls are recorded in the order they arrive.

#include <cstdint>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "platform/core/insertion_ordered_map.h"

namespace Engine::Analytics {

// A property value: text, integer, floating-point number or flag.
using PropertyValue = std::variant<std::string, int64_t, double, bool>;
// Properties in insertion order: the order the SDK receives them in.
using Properties = InsertionOrderedMap<std::string, PropertyValue>;

struct RecordedCall {
    // "Start", "Track", "Login", "Logout", "SetSuperProperties",
    // "UnsetSuperProperty", "ClearSuperProperties", "TimeEvent", "UserSet",
    // "UserSetOnce", "UserAdd" or "UserDelete".
    std::string method;
    std::string appId;
    // The call's text argument: the server URL (Start), the event name
    // (Track, TimeEvent), the account id (Login), the key
    // (UnsetSuperProperty); empty for the others.
    std::string argument;
    // Track, SetSuperProperties, UserSet, UserSetOnce, UserAdd; empty otherwise.
    Properties properties;
};

class AnalyticsSdk {
public:
    static void Start(std::string_view appId, std::string_view serverUrl);
    static void Track(std::string_view eventName, const Properties& properties, std::string_view appId = {});
    static void Login(std::string_view accountId, std::string_view appId = {});
    static void Logout(std::string_view appId = {});
    static void SetSuperProperties(const Properties& properties, std::string_view appId = {});
    static void UnsetSuperProperty(std::string_view key, std::string_view appId = {});
    static void ClearSuperProperties(std::string_view appId = {});
    static void TimeEvent(std::string_view eventName, std::string_view appId = {});
    static void UserSet(const Properties& properties, std::string_view appId = {});
    static void UserSetOnce(const Properties& properties, std::string_view appId = {});
    static void UserAdd(const Properties& properties, std::string_view appId = {});
    static void UserDelete(std::string_view appId = {});

    // The calls so far, oldest first; cleared by the engine's test reset.
    static std::vector<RecordedCall> Calls();
};

// The properties as compact JSON text, members in insertion order, as the
// trace writes them: {"eventId":"1","count":3,"ok":true}.
std::string PropertiesToJson(const Properties& properties);

}  // namespace Engine::Analytics
