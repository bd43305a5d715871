#pragma once
// UpdateInfoConfig: the update information ("updateinfo.json" of the content
// server): minimum app version, patch version, package root URL, server
// lists and the sdk object of switches and texts. Five values have a verify
// twin that replaces them while the running app version is named in
// `verify_app_version` (substring rule, evaluated on every call).
//
// Text members: absent gives "", JSON null gives none. Tree members (arrays,
// objects) are none (JSON null) when absent. The static getters give the
// documented defaults while no update information was read.
//
// A load parses into a new object and makes it current only on success.
//
// Threading: main thread only.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "launcher/json_contract.h"

class UpdateInfoConfig {
public:
    using Json = NativeScripts::Json;

    std::optional<std::string> app_url = "";
    std::optional<std::string> app_version = "";
    std::optional<std::string> eletronic_tag_url = "";
    std::optional<std::string> game_cdkey = "";
    Json game_server;
    std::optional<std::string> min_app_version = "";
    std::optional<std::string> patch_version = "";
    Json pay_server;
    std::optional<std::string> resource_url = "";
    Json sdk;
    std::optional<std::string> verify_app_version = "";
    std::optional<std::string> verify_patch_version = "";
    Json verify_game_server;
    Json verify_pay_server;
    std::optional<std::string> verify_resource_url = "";
    Json verify_sdk;

    // Reads the update information; none or "" logs "加载不到UpdateInfoConfig".
    // Raises NativeScripts::JsonReadError when the text does not read.
    static void LoadUpdateInfoConfig(const std::optional<std::string>& text);
    static std::shared_ptr<const UpdateInfoConfig> GetInstance();

    static std::optional<std::string> GetAppUrl();
    static std::optional<std::string> GetElectronicTagUrl();
    static std::optional<std::string> GetWhiteList();
    static std::optional<std::string> GetMinAppVersion();
    static std::optional<std::string> GetVerifyAppVersion();
    static bool IsVerifyAppVersion();

    // Verify twins.
    static std::optional<std::string> GetPatchVersion();
    static std::optional<std::string> GetResourceUrl();
    static Json GetGameServers();
    static Json GetPayServer();
    static Json GetSDK();
    // The sdk object as compact JSON text; none when there is no object.
    static std::optional<std::string> GetSDKJsonData();

    // Values of the sdk object; see LenientJsonText/Int32/Bool for the
    // conversions. No object or no key: none, 0, false.
    static std::optional<std::string> GetSdkStringValue(const std::string& key);
    static int32_t GetSdkIntValue(const std::string& key);
    static bool GetSdkBoolValue(const std::string& key);

    // Test-only: no current update information (also run by the test reset).
    static void ResetForTests();

private:
    // The sdk object that applies (the verify twin for a review build), or null.
    // Valid until the next load.
    static const Json* CurrentSdk();
    static const Json* FindSdkValue(const std::string& key);

    static std::shared_ptr<const UpdateInfoConfig> _instance;
};

template <>
struct NativeScripts::JsonContract<UpdateInfoConfig> {
    static std::vector<JsonMember<UpdateInfoConfig>> Members();
};
