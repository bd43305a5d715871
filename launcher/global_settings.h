#pragma once
// GlobalSettings: the login and server state of the running app, shared by
// the launcher and the game code: user, channel, server choice and flags
// (written by the game code), the raw update information and the maintenance
// flag (written by the launcher), and a server clock. Nothing is persisted;
// the password is held only in memory and must never be logged.
//
// Each property P is a getter P() and a setter P(value) over P_. Texts start
// as none, numbers as 0, flags as false.
//
// Threading: main thread only.
#include <cstdint>
#include <optional>
#include <string>

class GlobalSettings {
public:
    using Text = std::optional<std::string>;

    static const Text& UserName() { return UserName_; }
    static void UserName(Text value) { UserName_ = std::move(value); }
    static int32_t Uid() { return Uid_; }
    static void Uid(int32_t value) { Uid_ = value; }
    static const Text& Password() { return Password_; }
    static void Password(Text value) { Password_ = std::move(value); }
    static const Text& Channel() { return Channel_; }
    static void Channel(Text value) { Channel_ = std::move(value); }
    static const Text& AuthType() { return AuthType_; }
    static void AuthType(Text value) { AuthType_ = std::move(value); }
    static const Text& ExtData() { return ExtData_; }
    static void ExtData(Text value) { ExtData_ = std::move(value); }
    static int32_t Sex() { return Sex_; }
    static void Sex(int32_t value) { Sex_ = value; }
    static int32_t ServerIndex() { return ServerIndex_; }
    static void ServerIndex(int32_t value) { ServerIndex_ = value; }
    static const Text& ServerUrl() { return ServerUrl_; }
    static void ServerUrl(Text value) { ServerUrl_ = std::move(value); }
    // An integer, not a flag.
    static int32_t IsNewUser() { return IsNewUser_; }
    static void IsNewUser(int32_t value) { IsNewUser_ = value; }
    static bool IsReLogin() { return IsReLogin_; }
    static void IsReLogin(bool value) { IsReLogin_ = value; }
    static const Text& Guid() { return Guid_; }
    static void Guid(Text value) { Guid_ = std::move(value); }
    // An integer, not a flag.
    static int32_t LoginNoNet() { return LoginNoNet_; }
    static void LoginNoNet(int32_t value) { LoginNoNet_ = value; }
    static const Text& LoginData() { return LoginData_; }
    static void LoginData(Text value) { LoginData_ = std::move(value); }
    // The downloaded "updateinfo.json" body, unchanged.
    static const Text& UpdateInfo() { return UpdateInfo_; }
    static void UpdateInfo(Text value) { UpdateInfo_ = std::move(value); }
    static bool HasSetPK() { return HasSetPK_; }
    static void HasSetPK(bool value) { HasSetPK_ = value; }
    static const Text& PushToken() { return PushToken_; }
    static void PushToken(Text value) { PushToken_ = std::move(value); }
    static const Text& ServerList() { return ServerList_; }
    static void ServerList(Text value) { ServerList_ = std::move(value); }
    // True when "serverstate.json" says the game servers are under maintenance.
    static bool ServerMaintain() { return ServerMaintain_; }
    static void ServerMaintain(bool value) { ServerMaintain_ = value; }

    // Remembers the server time (seconds) and the real time since start-up now.
    static void SetServerTm(double serverTime);
    // The server time advanced by the real time since SetServerTm; before any
    // SetServerTm, the real time since start-up.
    static double GetServerTm();

    // Test-only: every property and the clock back to their initial values
    // (also run by the engine's test reset).
    static void ResetForTests();

private:
    static inline Text UserName_;
    static inline int32_t Uid_ = 0;
    static inline Text Password_;
    static inline Text Channel_;
    static inline Text AuthType_;
    static inline Text ExtData_;
    static inline int32_t Sex_ = 0;
    static inline int32_t ServerIndex_ = 0;
    static inline Text ServerUrl_;
    static inline int32_t IsNewUser_ = 0;
    static inline bool IsReLogin_ = false;
    static inline Text Guid_;
    static inline int32_t LoginNoNet_ = 0;
    static inline Text LoginData_;
    static inline Text UpdateInfo_;
    static inline bool HasSetPK_ = false;
    static inline Text PushToken_;
    static inline Text ServerList_;
    static inline bool ServerMaintain_ = false;

    static inline double _serverTm = 0.0;
    static inline float _lastRealtimeSinceStartup = 0.0f;
};
