#pragma once
// VSDKBase: the base of platform SDK implementations (login, channel,
// payment, adverts, custom events, extra functions). Each platform function
// is one virtual operation with a neutral default, so an implementation
// overrides only what its platform offers. The enumerations below are how
// the game code reads the host's JSON callbacks and names partner channels.
//
// "JSON object" parameters are nullable pointers to NativeScripts::Json
// (insertion-ordered); implementations turn them into compact text where the
// host needs text.
//
// Threading: main thread only. Lifetime: an implementation is shared by the
// bridge (VSDKManager) that forwards to it and may outlive it.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "launcher/json_contract.h"

namespace VyzkSDK {

using Json = NativeScripts::Json;

// Kinds of host callback; no member has the value 3 or 5.
enum class VSdkEventType : int32_t {
    None = 0,
    Login = 1,
    Logout = 2,
    DeleteAccount = 4,
    Bind = 6,
    BindPhone = 7,
    RealName = 9,
    BackToGame = 10,
    GameClubData = 11,
    LocalShare = 8,
    Pay = 12,
    PayCreateOrder = 13,
    ADResult = 14,
    HomePageConsult = 15,
    BilibiliResult = 16,
};

// Result codes of host callbacks.
enum class VSdkCode : int32_t {
    Error = -2,
    Fail = -1,
    Success = 0,
    Cancel = 1,
    CurrencyJson = 6,
    InviterList = 7,
    Count = 8,
};

// Partner channel codes.
enum class EPartnerCorp : int32_t {
    None = 0,
    Wechat = 1001,
    Tiktok = 1002,
    Media = 1003,
    Juwx = 1004,
    Lowx = 1005,
    Jutt = 1006,
    Lott = 1007,
    OmApp = 1008,
    Omqd = 1009,
    OmIos = 1010,
    Ekwx = 1011,
    JuApp = 1012,
    EkApp = 1013,
    Lobz = 1014,
    Omhm = 1015,
    Ubriwx = 1016,
    Count = 1017,
};

// Receives one host callback text (JSON agreed between host and game code).
using VSdkCallbackHandler = std::function<void(const std::string& jsonstr)>;

class VSDKBase {
public:
    virtual ~VSDKBase() = default;

    // Where the implementation hands host callbacks; the bridge points it at
    // its own callback entry while it uses the implementation.
    VSdkCallbackHandler _VSdkCallback;

    // Slot order is the platform contract's; the base behaviour follows each.
    virtual void Init() {}
    virtual bool IsInitFinish() { return true; }
    virtual void Destroy() { _VSdkCallback = nullptr; }
    virtual void Update() {}
    virtual void SetObjectName(std::string_view /*objectName*/, std::string_view /*methodName*/) {}
    virtual void DoLogin() {}
    virtual void DeleteAccount() {}
    virtual int32_t GetChannelId() { return 0; }
    virtual bool Logout() { return false; }
    virtual bool SwitchUser(bool /*flag*/) { return false; }
    virtual void BindUser() {}
    virtual bool IsBindUser() { return false; }
    virtual bool IsSupportBindUser() { return false; }
    virtual void OnVSDKCallbackFromPlatform(const std::string& /*jsonstr*/) {}
    virtual bool IsSupportShare() { return true; }
    virtual void Share(const Json* /*jsonstr*/) {}
    // May add members to the caller's object (see OmManager).
    virtual void LogCustomEvent(std::string_view /*eventName*/, Json* /*jsonStr*/ = nullptr) {}
    virtual bool IsSupportLogout() { return true; }
    virtual void ExitGame() {}
    virtual bool IsSupportAd() { return true; }
    virtual void ShowAd(int32_t /*adType*/, std::string_view /*placeId*/) {}
    virtual void PayCreateOrder(std::string_view /*productId*/, const Json* /*devPayload*/) {}
    virtual void Purchase(std::string_view /*productId*/, const Json* /*devPayload*/) {}
    virtual void ShowCustomServer() {}
    virtual void GetGameClubData(std::string_view /*json*/) {}
    virtual bool IsSupportSdkFunc(std::string_view /*funcName*/) { return false; }
    virtual void ShowSdkFunc(std::string_view /*funcName*/, const std::optional<std::string>& /*extra*/ = std::nullopt)
    {
    }
    virtual std::optional<std::string> GetSdkFuncData(std::string_view /*funcName*/,
                                                      const std::optional<std::string>& /*extra*/ = std::nullopt)
    {
        return std::nullopt;
    }
};

// Host callbacks and payment payloads usually carry credentials, and the log
// leaves the device in bug reports. These give the text to log: the values of
// members whose key contains token, ticket, session, password, secret, sign
// or auth (any case, at any depth, also inside strings that hold JSON)
// replaced by "***". A text that is not JSON, or holds no such member, is
// returned unchanged; a JSON value comes back as compact text.
std::string RedactSecretsForLog(std::string_view text);
std::string RedactedJsonForLog(const Json& value);

}  // namespace VyzkSDK
