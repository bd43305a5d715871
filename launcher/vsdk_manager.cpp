/*
 * Passes the game's requests down to one platform SDK implementation and the host's callback texts
 * back up to the game. A callback enters at OnVSDKCallbackFromPlatform, either as the named
 * message or through the handler that OnStart installs in the implementation; the implementation
 * gets it first, the game's handler second. OnCreate picks the implementation, so it has to run
 * before the forwarders can reach one. After OnDestroy they fall back to fixed answers, which
 * match the base behaviour in VSDKBase.
 */
#include "launcher/vsdk_manager.h"

#include "launcher/game_utils.h"
#include "launcher/om_manager.h"
#include "platform/core/log.h"
#include "platform/engine/singleton_table.h"

namespace NativeScripts::SDK {

namespace {

constexpr std::string_view kCallbackLogPrefix = "VSDKManager OnVSDKCallbackFromPlatform jsonstr: ";

// The live manager. A singleton-table slot, so code modules share it and the
// engine's test reset empties it.
Engine::Ref<Engine::Object>& InstanceSlot()
{
    return Engine::SingletonTable::Slot(VSDKManager::StaticType().FullName());
}

}  // namespace

std::string VSDKManager::_objectName;

void VSDKManager::DeclareMessages(Engine::MessageTable<VSDKManager>& messages)
{
    // SetObjectName hands the implementation this same constant, so the name bound here and the
    // name given to the host cannot drift apart.
    messages.Add(std::string(kCallbackMethodName), &VSDKManager::OnVSDKCallbackFromPlatform);
}

Engine::Ref<VSDKManager> VSDKManager::Instance() { return Engine::RefCast<VSDKManager>(InstanceSlot()); }

void VSDKManager::OnCreate()
{
    // Replaces whatever manager held the slot, which is why OnDestroy compares before it clears.
    InstanceSlot() = Engine::Ref<VSDKManager>(this);
    // An implementation already in place is kept, and _partnerCorp with it; otherwise
    // PartnerCorp() reports 1009 from here on.
    if (!_vyzkSdk) {
        _vyzkSdk = OmSDK::OmManager::Instance();
        _partnerCorp = VyzkSDK::EPartnerCorp::Omqd;
    }
    // The query is a static function that looks up the live manager on each call. It holds no
    // pointer to this one, so it can stay installed after destruction.
    GameUtils::SetSdkFuncSupportQuery(&ImplementationSupportsSdkFunc);
}

void VSDKManager::OnStart()
{
    if (!_vyzkSdk) return;
    _vyzkSdk->Init();
    // The implementation may outlive this manager: reach it through a handle.
    _vyzkSdk->_VSdkCallback = [self = Engine::WeakRef<VSDKManager>(Engine::Ref<VSDKManager>(this))](
                                  const std::string& jsonstr) {
        // Lock yields nothing once the manager is gone, so a late callback is dropped.
        if (const Engine::Ref<VSDKManager> manager = self.Lock()) manager->OnVSDKCallbackFromPlatform(jsonstr);
    };
}

void VSDKManager::OnUpdate()
{
    if (_vyzkSdk) _vyzkSdk->Update();
}

void VSDKManager::OnDestroy()
{
    if (_vyzkSdk) {
        // The route back is cut before Destroy, so nothing the implementation reports while
        // shutting down reaches this manager; an override of Destroy need not clear the handler
        // itself.
        _vyzkSdk->_VSdkCallback = nullptr;
        _vyzkSdk->Destroy();
    }
    _vyzkSdk.reset();
    _VSdkCallback = nullptr;
    // A newer manager may have taken over; leave it in place.
    if (InstanceSlot().Get() == this) InstanceSlot().Reset();
}

void VSDKManager::SetObjectName(std::string_view objectName)
{
    _objectName = std::string(objectName);
    if (_vyzkSdk) _vyzkSdk->SetObjectName(objectName, kCallbackMethodName);
}

void VSDKManager::OnVSDKCallbackFromPlatform(const std::string& jsonstr)
{
    Engine::Log::Info(std::string(kCallbackLogPrefix) + VyzkSDK::RedactSecretsForLog(jsonstr));
    // The implementation and the game's handler both get the original text; only the log line is
    // redacted.
    if (_vyzkSdk) _vyzkSdk->OnVSDKCallbackFromPlatform(jsonstr);
    if (_VSdkCallback) {
        Engine::Log::Info(std::string(kCallbackLogPrefix) + "_VSdkCallback != null");
        // Through a copy: a one-shot handler clears or replaces itself while it runs.
        const VyzkSDK::VSdkCallbackHandler handler = _VSdkCallback;
        handler(jsonstr);
    }
}

std::optional<bool> VSDKManager::ImplementationSupportsSdkFunc(const std::string& funcName)
{
    const Engine::Ref<VSDKManager> manager = Instance();
    // None means there was nobody to ask, while false is the implementation's own refusal. The
    // member IsSupportSdkFunc answers false in both cases.
    if (!manager || !manager->_vyzkSdk) return std::nullopt;
    return manager->_vyzkSdk->IsSupportSdkFunc(funcName);
}

// True without an implementation, so code that polls for the end of initialisation is not held up.
bool VSDKManager::IsInitFinish() { return _vyzkSdk ? _vyzkSdk->IsInitFinish() : true; }
void VSDKManager::DoLogin()
{
    if (_vyzkSdk) _vyzkSdk->DoLogin();
}
void VSDKManager::Logout()
{
    if (_vyzkSdk) _vyzkSdk->Logout();
}
void VSDKManager::DeleteAccount()
{
    if (_vyzkSdk) _vyzkSdk->DeleteAccount();
}
int32_t VSDKManager::GetChannelId() { return _vyzkSdk ? _vyzkSdk->GetChannelId() : 0; }
bool VSDKManager::SwitchUser(bool flag) { return _vyzkSdk ? _vyzkSdk->SwitchUser(flag) : false; }
void VSDKManager::BindUser()
{
    if (_vyzkSdk) _vyzkSdk->BindUser();
}
bool VSDKManager::IsBindUser() { return _vyzkSdk ? _vyzkSdk->IsBindUser() : false; }
bool VSDKManager::IsSupportBindUser() { return _vyzkSdk ? _vyzkSdk->IsSupportBindUser() : false; }
bool VSDKManager::IsSupportShare() { return _vyzkSdk ? _vyzkSdk->IsSupportShare() : true; }
void VSDKManager::Share(const VyzkSDK::Json* jsonstr)
{
    if (_vyzkSdk) _vyzkSdk->Share(jsonstr);
}
void VSDKManager::LogCustomEvent(std::string_view eventName, VyzkSDK::Json* jsonStr)
{
    // The pointer goes on as it is, null included, so members an implementation adds appear in the
    // caller's own object.
    if (_vyzkSdk) _vyzkSdk->LogCustomEvent(eventName, jsonStr);
}
bool VSDKManager::IsSupportLogout() { return _vyzkSdk ? _vyzkSdk->IsSupportLogout() : true; }
void VSDKManager::ExitGame()
{
    if (_vyzkSdk) _vyzkSdk->ExitGame();
}
bool VSDKManager::IsSupportAd() { return _vyzkSdk ? _vyzkSdk->IsSupportAd() : true; }
void VSDKManager::ShowAd(int32_t adType, std::string_view placeId)
{
    if (_vyzkSdk) _vyzkSdk->ShowAd(adType, placeId);
}
void VSDKManager::Purchase(std::string_view productId, const VyzkSDK::Json* devPayload)
{
    if (_vyzkSdk) _vyzkSdk->Purchase(productId, devPayload);
}
void VSDKManager::PayCreateOrder(std::string_view productId, const VyzkSDK::Json* devPayload)
{
    if (_vyzkSdk) _vyzkSdk->PayCreateOrder(productId, devPayload);
}
void VSDKManager::ShowCustomServer()
{
    if (_vyzkSdk) _vyzkSdk->ShowCustomServer();
}
void VSDKManager::GetGameClubData(std::string_view json)
{
    if (_vyzkSdk) _vyzkSdk->GetGameClubData(json);
}
bool VSDKManager::IsSupportSdkFunc(std::string_view funcName)
{
    return _vyzkSdk ? _vyzkSdk->IsSupportSdkFunc(funcName) : false;
}
void VSDKManager::ShowSdkFunc(std::string_view funcName, const std::optional<std::string>& extra)
{
    if (_vyzkSdk) _vyzkSdk->ShowSdkFunc(funcName, extra);
}
std::optional<std::string> VSDKManager::GetSdkFuncData(std::string_view funcName,
                                                       const std::optional<std::string>& extra)
{
    // A caller cannot tell a missing implementation from one that has no data for funcName: both
    // give none.
    return _vyzkSdk ? _vyzkSdk->GetSdkFuncData(funcName, extra) : std::nullopt;
}

}  // namespace NativeScripts::SDK
