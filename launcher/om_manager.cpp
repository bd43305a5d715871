/*
 * Passes SDK operations on to the Android host app through the Java bridge, asking for the current
 * activity at each call instead of keeping it. The state is one shared instance and its play-time
 * mark: DoLogin sets the mark, and LogCustomEvent reads and moves it for event "5". Structured
 * data crosses as JSON text, so a change of method name, signature or text needs the same change
 * on the Java side.
 */
#include "launcher/om_manager.h"

#include <cstdint>

#include "platform/core/log.h"
#include "platform/engine/test_reset.h"
#include "platform/engine/time.h"
#include "platform/host/java_bridge.h"

namespace OmSDK {

namespace {

using Engine::Host::JavaBridge;
using Engine::Host::JavaString;
using VyzkSDK::Json;

// JNI descriptors: parameter types in parentheses, then the return type, V for void. The lookup
// matches name and descriptor exactly, so they must follow the Java declaration.
constexpr std::string_view kVoidNoArguments = "()V";
constexpr std::string_view kTwoStringsToVoid = "(Ljava/lang/String;Ljava/lang/String;)V";
// The event whose reports carry the play time since the last login or report.
constexpr std::string_view kGameDurationEvent = "5";

// Returned by reference so that Instance() can fill the slot and the test reset can empty it; a
// caller still holding the old pointer keeps that object alive.
std::shared_ptr<OmManager>& InstanceSlot()
{
    static std::shared_ptr<OmManager> instance;
    return instance;
}

// The next test starts with a fresh implementation (play-time clock at 0).
const bool kTestResetRegistered = (Engine::RegisterTestReset("OmManager", [] { InstanceSlot().reset(); }), true);

double SecondsSinceStartup() { return Engine::Time::GetClock().Now(); }

// The host takes the empty text for an extra that is none or empty.
std::string ExtraText(const std::optional<std::string>& extra) { return extra.value_or(std::string()); }

}  // namespace

std::shared_ptr<OmManager> OmManager::Instance()
{
    std::shared_ptr<OmManager>& instance = InstanceSlot();
    // The constructor is private, so std::make_shared could not reach it.
    if (!instance) instance.reset(new OmManager());
    return instance;
}

void OmManager::SetObjectName(std::string_view objectName, std::string_view methodName)
{
    JavaBridge::CallStatic(kSdkCallbackClass, "setObjectName", kTwoStringsToVoid, objectName, methodName);
}

void OmManager::DoLogin()
{
    JavaBridge::Call(JavaBridge::CurrentActivity(), "doLogin", kVoidNoArguments);
    // Runs after the host call returns; if that call throws, the old mark stays.
    _startTime = SecondsSinceStartup();
}

int32_t OmManager::GetChannelId()
{
    return JavaBridge::Call<int32_t>(JavaBridge::CurrentActivity(), "getChannelId", "()I");
}

bool OmManager::SwitchUser(bool /*flag*/)
{
    JavaBridge::Call(JavaBridge::CurrentActivity(), "logout", kVoidNoArguments);
    return true;
}

void OmManager::LogCustomEvent(std::string_view eventName, Json* jsonStr)
{
    // Leaves before the clock is touched, so an event "5" without an object does not use up play
    // time.
    if (jsonStr == nullptr) return;
    Json addParams = Json::object();
    if (eventName == kGameDurationEvent) {
        // With a login at 10.0 and reports at 75.9 and 80.0, the first sends 65 and the second 4,
        // since the mark moves to 75.9. Before any login the mark is 0, so the time counts from
        // start-up.
        const double now = SecondsSinceStartup();
        addParams["game_duration"] = static_cast<int64_t>(now - _startTime);  // whole seconds, toward zero
        _startTime = now;
    }
    (*jsonStr)["addParams"] = NativeScripts::DumpJson(addParams);
    // By now the caller's object holds "addParams" as a nested JSON string and the mark has moved;
    // neither is undone if this call throws.
    JavaBridge::Call(JavaBridge::CurrentActivity(), "logCustomEvent", kTwoStringsToVoid, eventName,
                     NativeScripts::DumpJson(*jsonStr));
}

void OmManager::ShowAd(int32_t adType, std::string_view placeId)
{
    JavaBridge::Call(JavaBridge::CurrentActivity(), "showAd", "(ILjava/lang/String;)V", adType, placeId);
}

void OmManager::Purchase(std::string_view productId, const Json* devPayload)
{
    // No payload is JSON null, which the host reads as the text "null".
    const Json payload = devPayload != nullptr ? *devPayload : Json(nullptr);
    // Only the log line is redacted; the host gets the full payload below.
    Engine::Log::Info("Media pay Purchase : " + VyzkSDK::RedactedJsonForLog(payload));
    JavaBridge::Call(JavaBridge::CurrentActivity(), "purchase", kTwoStringsToVoid, productId,
                     NativeScripts::DumpJson(payload));
}

bool OmManager::IsSupportSdkFunc(std::string_view funcName)
{
    return JavaBridge::Call<bool>(JavaBridge::CurrentActivity(), "isSupportSdkFunc", "(Ljava/lang/String;)Z",
                                  funcName);
}

void OmManager::ShowCustomServer()
{
    JavaBridge::Call(JavaBridge::CurrentActivity(), "showCustomServer", kVoidNoArguments);
}

void OmManager::ShowSdkFunc(std::string_view funcName, const std::optional<std::string>& extra)
{
    JavaBridge::Call(JavaBridge::CurrentActivity(), "showSdkFunc", kTwoStringsToVoid, funcName, ExtraText(extra));
}

std::optional<std::string> OmManager::GetSdkFuncData(std::string_view funcName, const std::optional<std::string>& extra)
{
    return JavaBridge::Call<JavaString>(JavaBridge::CurrentActivity(), "getSdkFuncData",
                                        "(Ljava/lang/String;Ljava/lang/String;)Ljava/lang/String;", funcName,
                                        ExtraText(extra));
}

}  // namespace OmSDK
