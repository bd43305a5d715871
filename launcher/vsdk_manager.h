#pragma once
// VSDKManager: the game's door to the platform SDK. The launcher adds it at
// start-up to a scene node named "VSDKManager" that survives scene loads and
// registers that name with the host, which then sends its JSON callbacks to
// the node's named message "OnVSDKCallbackFromPlatform". The manager owns one
// SDK implementation (OmSDK::OmManager) and forwards every request to it;
// without one (after destruction) each forwarder gives a fixed default.
//
// Lifecycle: creation makes it Instance() and picks the implementation; its
// first frame initialises the implementation and routes the implementation's
// callbacks here; every frame updates the implementation; destruction
// releases the implementation and clears Instance() when it still names this
// manager. Host-bridge errors reach the caller uncaught.
//
// Threading: main thread only (host callbacks arrive through the frame loop).
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "launcher/vsdk_base.h"
#include "platform/engine/component.h"

namespace NativeScripts::SDK {

class VSDKManager : public Engine::Component {
    ENGINE_TYPE(VSDKManager, "NativeScripts.SDK.VSDKManager", Engine::Component)

public:
    // The method name the host calls back, registered with the node's name.
    static constexpr std::string_view kCallbackMethodName = "OnVSDKCallbackFromPlatform";

    static void DeclareMessages(Engine::MessageTable<VSDKManager>& messages);

    VSDKManager() = default;

    // The game code's handler of host callbacks; none until the game sets it.
    VyzkSDK::VSdkCallbackHandler _VSdkCallback;

    // The live manager, or none.
    static Engine::Ref<VSDKManager> Instance();

    // The partner channel code.
    int32_t PartnerCorp() const { return static_cast<int32_t>(_partnerCorp); }

    // Stores the scene node's name and registers it with the host (through
    // the implementation) as the target of "OnVSDKCallbackFromPlatform".
    void SetObjectName(std::string_view objectName);

    // The entry of the host's callbacks: logs the text (credentials
    // redacted), hands it to the implementation and then to _VSdkCallback.
    void OnVSDKCallbackFromPlatform(const std::string& jsonstr);

    // Forwarders: the implementation's answer, or the default in the comment.
    bool IsInitFinish();                   // true
    void DoLogin();
    void Logout();                         // the implementation's result is discarded
    void DeleteAccount();
    int32_t GetChannelId();                // 0
    bool SwitchUser(bool flag);            // false
    void BindUser();
    bool IsBindUser();                     // false
    bool IsSupportBindUser();              // false
    bool IsSupportShare();                 // true
    void Share(const VyzkSDK::Json* jsonstr);
    void LogCustomEvent(std::string_view eventName, VyzkSDK::Json* jsonStr = nullptr);
    bool IsSupportLogout();                // true
    void ExitGame();
    bool IsSupportAd();                    // true
    void ShowAd(int32_t adType, std::string_view placeId);
    void Purchase(std::string_view productId, const VyzkSDK::Json* devPayload);
    void PayCreateOrder(std::string_view productId, const VyzkSDK::Json* devPayload);
    void ShowCustomServer();
    void GetGameClubData(std::string_view json);
    bool IsSupportSdkFunc(std::string_view funcName);  // false
    void ShowSdkFunc(std::string_view funcName, const std::optional<std::string>& extra = std::nullopt);
    std::optional<std::string> GetSdkFuncData(std::string_view funcName,  // none
                                              const std::optional<std::string>& extra = std::nullopt);

protected:
    void OnCreate() override;
    void OnStart() override;
    void OnUpdate() override;
    void OnDestroy() override;

private:
    // GameUtils' SDK-support query: the live manager's implementation's
    // answer, none without a manager or an implementation.
    static std::optional<bool> ImplementationSupportsSdkFunc(const std::string& funcName);

    // The scene node name registered with the host; kept after destruction.
    static std::string _objectName;

    std::shared_ptr<VyzkSDK::VSDKBase> _vyzkSdk;
    VyzkSDK::EPartnerCorp _partnerCorp = VyzkSDK::EPartnerCorp::None;
};

}  // namespace NativeScripts::SDK
