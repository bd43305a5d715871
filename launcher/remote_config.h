#pragma once
// RemoteConfig: the built-in server configuration (the text resource
// "remote_config"): where the content server is and the SDK name of this
// build, and the URLs of the content server's small files.
//
// There is one current configuration, none until LoadRemoteConfig succeeds.
// A load parses into a new object and makes it current only when reading
// and normalising succeeded, so a read error leaves the previous one.
// A URL builder whose needed key is absent or empty gives none and logs an
// error naming the key.
//
// Threading: main thread only.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "launcher/json_contract.h"

class RemoteConfig {
public:
    // All optional; normalised by CheckFormat when present.
    std::optional<std::string> resource_ip;
    std::optional<std::string> version_base;
    std::optional<std::string> sdk;
    std::optional<std::string> platform;
    std::optional<std::string> resource_path;

    // Reads "remote_config"; raises NativeScripts::JsonReadError for a text
    // that does not read as a configuration (nothing becomes current).
    static void LoadRemoteConfig();
    static std::shared_ptr<const RemoteConfig> GetInstance();
    static std::optional<std::string> GetWebUrl();
    // `sdk`, or "debug" without a configuration or when it is absent or empty.
    static std::string GetSdkName();
    // File URLs with a cache-busting query ("?" + the Windows file time now).
    static std::optional<std::string> GetServerStateUrl();
    static std::optional<std::string> GetAnnouncementUrl();
    static std::optional<std::string> GetUpdateInfoUrl();
    // The platform folder's URL, without a query.
    static std::optional<std::string> GetVersionBaseUrl();

    // Appends "/" to resource_ip and strips one leading "/" of resource_path
    // (only keys that are present and not empty).
    void CheckFormat();

    // Test-only: no current configuration (also run by the engine's test reset).
    static void ResetForTests();

private:
    std::optional<std::string> FileUrlUnderRoot(const char* fileName) const;
    std::optional<std::vector<std::string>> PlatformFolderParts(const char* purpose) const;

    static std::shared_ptr<const RemoteConfig> _instance;
};

template <>
struct NativeScripts::JsonContract<RemoteConfig> {
    static std::vector<JsonMember<RemoteConfig>> Members();
};
