/*
 * Copies a resource folder into a fresh temporary one and rewrites the server origin in the copy's
 * remote_config.json, leaving the source untouched. The constructor does the work and the
 * destructor deletes the copy, so the folder path is good for as long as the object lives.
 */
#include "app/served_resources.h"

#include <stdlib.h>

#include <nlohmann/json.hpp>

#include <fstream>
#include <iterator>
#include <stdexcept>
#include <system_error>

#include "platform/core/log.h"

namespace LauncherApp {

namespace fs = std::filesystem;

namespace {

fs::path MakePrivateFolder()
{
    // mkdtemp replaces the six X in place, so it needs a writable string, which then holds the
    // real path.
    std::string pattern = (fs::temp_directory_path() / "launcher-resources-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) {
        throw std::runtime_error("cannot create a folder for the served resources: " +
                                 std::error_code(errno, std::generic_category()).message());
    }
    return pattern;
}

}  // namespace

std::optional<std::string> PointRemoteConfigAt(std::string_view remoteConfig, std::string_view origin)
{
    // The ordered type keeps the keys in their order. Bad JSON gives a discarded value instead of
    // an exception, and that is not an object either.
    nlohmann::ordered_json config =
        nlohmann::ordered_json::parse(remoteConfig, nullptr, /*allow_exceptions=*/false, /*ignore_comments=*/false);
    if (!config.is_object()) return std::nullopt;
    config["resource_ip"] = origin;
    return config.dump();
}

ServedResources::ServedResources(const fs::path& resources, std::string_view origin) : folder_(MakePrivateFolder())
{
    // A constructor that throws gets no destructor call, so the handlers below remove the folder
    // themselves.
    try {
        fs::copy(resources, folder_, fs::copy_options::recursive | fs::copy_options::overwrite_existing);
        const fs::path remoteConfig = folder_ / "remote_config.json";
        std::ifstream in(remoteConfig, std::ios::binary);
        if (!in) {
            Engine::Log::Warning("--serve-content: " + resources.string() +
                                 " has no remote_config.json; the launcher will not find the content server");
            return;
        }
        const std::string text{std::istreambuf_iterator<char>(in), {}};
        in.close();
        const std::optional<std::string> pointed = PointRemoteConfigAt(text, origin);
        if (!pointed) {
            Engine::Log::Warning("--serve-content: remote_config.json is not a JSON object; left as it is");
            return;
        }
        std::ofstream out(remoteConfig, std::ios::binary | std::ios::trunc);
        if (!(out << *pointed)) throw std::runtime_error("cannot write " + remoteConfig.string());
    } catch (const fs::filesystem_error& error) {
        std::error_code ignored;
        fs::remove_all(folder_, ignored);
        throw std::runtime_error(std::string("cannot copy the resources for serving: ") + error.what());
    } catch (...) {
        std::error_code ignored;
        fs::remove_all(folder_, ignored);
        throw;
    }
}

ServedResources::~ServedResources()
{
    // The error_code form does not throw on a failed removal, which in a destructor would end the
    // process.
    std::error_code ignored;
    fs::remove_all(folder_, ignored);
}

}  // namespace LauncherApp
