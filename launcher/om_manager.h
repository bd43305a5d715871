#pragma once
// OmManager: the platform SDK implementation of the Android host app. Its
// operations are calls of the host activity's Java methods (and one static
// method of the host's callback class) through the engine's Java bridge,
// with fixed names and signatures. The operations it does not override keep
// VSDKBase's behaviour (Init, IsInitFinish true, Logout false without a host
// call, IsSupportLogout and IsSupportAd true, Share nothing, ...). Bridge errors (a missing host method, a Java
// exception) reach the caller uncaught.
//
// Lifetime: one instance per process, created on first use of Instance()
// and kept; it outlives the VSDKManager that uses it.
// Threading: main thread only.
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "launcher/vsdk_base.h"

namespace OmSDK {

class OmManager final : public VyzkSDK::VSDKBase {
public:
    // The host's static class that takes the callback registration.
    static constexpr std::string_view kSdkCallbackClass = "com.xo.game.SDKCallback";

    static std::shared_ptr<OmManager> Instance();

    // Host: static setObjectName(String, String) on kSdkCallbackClass.
    void SetObjectName(std::string_view objectName, std::string_view methodName) override;
    // Host doLogin(); restarts the play-time clock of event "5".
    void DoLogin() override;
    // Host getChannelId() -> int.
    int32_t GetChannelId() override;
    // Host logout(); true whatever the flag.
    bool SwitchUser(bool flag) override;
    // Adds "addParams" (the play time for event "5") to the caller's object,
    // then host logCustomEvent(name, json text). Nothing without an object.
    void LogCustomEvent(std::string_view eventName, VyzkSDK::Json* jsonStr = nullptr) override;
    bool IsSupportShare() override { return false; }
    // Host showAd(int, String).
    void ShowAd(int32_t adType, std::string_view placeId) override;
    // Logs the payload (credentials redacted), then host purchase(productId,
    // payload text); no payload is the text "null".
    void Purchase(std::string_view productId, const VyzkSDK::Json* devPayload) override;
    // Host isSupportSdkFunc(String) -> boolean.
    bool IsSupportSdkFunc(std::string_view funcName) override;
    // Host showCustomServer().
    void ShowCustomServer() override;
    // Host showSdkFunc(String, String); a none extra is sent as "".
    void ShowSdkFunc(std::string_view funcName, const std::optional<std::string>& extra = std::nullopt) override;
    // Host getSdkFuncData(String, String) -> String; extra as for ShowSdkFunc.
    std::optional<std::string> GetSdkFuncData(std::string_view funcName,
                                              const std::optional<std::string>& extra = std::nullopt) override;

private:
    OmManager() = default;

    // Seconds since start-up at the last login or the last event "5".
    double _startTime = 0.0;
};

}  // namespace OmSDK
