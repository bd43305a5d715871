/*
 * Turns each SDK call into an entry in a process-wide log and a record in the trace. The public
 * calls are thin wrappers that pass their own name, the app id and whichever text argument or
 * properties they have to one shared Record function. Record appends to the log under its mutex,
 * then writes the trace after letting the mutex go. Calls reads the same log, and a registered
 * test reset empties it.
 */
#include "platform/analytics/analytics_sdk.h"

#include <mutex>
#include <optional>

#include <nlohmann/json.hpp>

#include "platform/core/trace.h"
#include "platform/engine/test_reset.h"

namespace Engine::Analytics {

namespace {

// `mutex` guards `calls`: appending, copying and the test reset each take it first.
struct CallLog {
    std::mutex mutex;
    std::vector<RecordedCall> calls;
};

// The static is initialised once even when several threads make the first call together, so they
// all share one log.
CallLog& TheCallLog()
{
    static CallLog* log = new CallLog();  // never destroyed: calls may come while statics are torn down
    return *log;
}

// The comma expression discards the registration's result and yields true; the constant exists so
// that the registration runs while this file's statics are initialised.
[[maybe_unused]] const bool kResetRegistered = (RegisterTestReset("analytics.sdk", [] {
    CallLog& log = TheCallLog();
    std::lock_guard lock(log.mutex);
    log.calls.clear();
}), true);

// How a call's text argument is named in its trace record.
struct Argument {
    // Both members are views, so the text behind them must outlive the Record call.
    std::string_view name;
    std::string_view value;
};

// Keeps the call and writes its trace record: call, appId, then the text
// argument and the properties where the call has them.
void Record(std::string_view method, std::string_view appId, std::optional<Argument> argument,
            const Properties* properties)
{
    // Copies the views into owned strings, because the log entry outlives the caller's text. A
    // missing argument is kept as "" and missing properties as an empty map.
    RecordedCall call{std::string(method), std::string(appId), argument ? std::string(argument->value) : "",
                      properties ? *properties : Properties()};
    {
        // This block ends the lock before the trace is written, so Trace::Record never runs while
        // the log's mutex is held.
        CallLog& log = TheCallLog();
        std::lock_guard lock(log.mutex);
        log.calls.push_back(call);
    }
    // One branch per combination, so that a field the call lacks is left out of the trace record
    // instead of written empty. Login("u1") gives call "Login", appId "" and accountId "u1", with
    // no "properties".
    if (argument && properties) {
        Trace::Record("analytics", {{"call", method},
                                    {"appId", appId},
                                    {argument->name, argument->value},
                                    {"properties", PropertiesToJson(*properties)}});
    } else if (argument) {
        Trace::Record("analytics", {{"call", method}, {"appId", appId}, {argument->name, argument->value}});
    } else if (properties) {
        Trace::Record("analytics",
                      {{"call", method}, {"appId", appId}, {"properties", PropertiesToJson(*properties)}});
    } else {
        Trace::Record("analytics", {{"call", method}, {"appId", appId}});
    }
}

}  // namespace

void AnalyticsSdk::Start(std::string_view appId, std::string_view serverUrl)
{
    Record("Start", appId, Argument{"serverUrl", serverUrl}, nullptr);
}

void AnalyticsSdk::Track(std::string_view eventName, const Properties& properties, std::string_view appId)
{
    Record("Track", appId, Argument{"eventName", eventName}, &properties);
}

void AnalyticsSdk::Login(std::string_view accountId, std::string_view appId)
{
    Record("Login", appId, Argument{"accountId", accountId}, nullptr);
}

void AnalyticsSdk::Logout(std::string_view appId) { Record("Logout", appId, std::nullopt, nullptr); }

void AnalyticsSdk::SetSuperProperties(const Properties& properties, std::string_view appId)
{
    Record("SetSuperProperties", appId, std::nullopt, &properties);
}

void AnalyticsSdk::UnsetSuperProperty(std::string_view key, std::string_view appId)
{
    Record("UnsetSuperProperty", appId, Argument{"key", key}, nullptr);
}

void AnalyticsSdk::ClearSuperProperties(std::string_view appId)
{
    Record("ClearSuperProperties", appId, std::nullopt, nullptr);
}

void AnalyticsSdk::TimeEvent(std::string_view eventName, std::string_view appId)
{
    Record("TimeEvent", appId, Argument{"eventName", eventName}, nullptr);
}

void AnalyticsSdk::UserSet(const Properties& properties, std::string_view appId)
{
    Record("UserSet", appId, std::nullopt, &properties);
}

void AnalyticsSdk::UserSetOnce(const Properties& properties, std::string_view appId)
{
    Record("UserSetOnce", appId, std::nullopt, &properties);
}

void AnalyticsSdk::UserAdd(const Properties& properties, std::string_view appId)
{
    Record("UserAdd", appId, std::nullopt, &properties);
}

void AnalyticsSdk::UserDelete(std::string_view appId) { Record("UserDelete", appId, std::nullopt, nullptr); }

std::vector<RecordedCall> AnalyticsSdk::Calls()
{
    CallLog& log = TheCallLog();
    std::lock_guard lock(log.mutex);
    // The copy is made before the lock is released, so the caller can walk it while other threads
    // go on recording.
    return log.calls;
}

std::string PropertiesToJson(const Properties& properties)
{
    // Starting from an explicit object makes empty properties come out as {}; a
    // default-constructed value would give null.
    nlohmann::ordered_json object = nlohmann::ordered_json::object();
    for (const auto& [key, value] : properties) {
        nlohmann::ordered_json& member = object[key];
        // Assigns the alternative the variant holds, so the integer 3 is written as 3, a flag as
        // true or false and text in quotes.
        std::visit([&member](const auto& v) { member = v; }, value);
    }
    // An indent of -1 gives one compact line. The replace handler substitutes U+FFFD for invalid
    // UTF-8, where the default handler would throw.
    return object.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

}  // namespace Engine::Analytics
