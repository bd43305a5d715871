#pragma once
// ServedResources: for `--serve-content`, a run-time copy of the built-in
// resources whose remote_config points at the content server the app itself
// runs: resource_ip becomes that server's origin ("http://127.0.0.1:<port>"),
// every other key and file stays as it is. The copy lives in a private
// temporary folder that is removed with the object.
//
// Only remote_config.json is rewritten. Resources without one are copied
// unchanged (the launcher then reports that it has no server configuration);
// so is a remote_config that is not a JSON object, which the launcher reports
// as unreadable. Each such case is logged as a warning here.
//
// Threading: any one thread. Not copyable.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace LauncherApp {

class ServedResources {
public:
    // Copies `resources` and rewrites the copy's remote_config; throws
    // std::runtime_error when the folder cannot be read or the copy written.
    ServedResources(const std::filesystem::path& resources, std::string_view origin);
    ~ServedResources();
    ServedResources(const ServedResources&) = delete;
    ServedResources& operator=(const ServedResources&) = delete;

    const std::filesystem::path& Folder() const { return folder_; }

private:
    std::filesystem::path folder_;
};

// The remote_config text with resource_ip set to `origin`; none when the text
// is not a JSON object.
std::optional<std::string> PointRemoteConfigAt(std::string_view remoteConfig, std::string_view origin);

}  // namespace LauncherApp
