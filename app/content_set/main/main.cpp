// content_set: builds a launcher content set, the served content and the
// matching built-in resources, signed with one key. See docs/launcher-app.md.
//
//   content_set --set <content_set.json> --key <private-key-file>
//               --content <folder> --resources <folder>
//               [--base-resources <folder>] [--quiet]
//
// A missing key file is created (with <key>.pub beside it). The base
// resources default to the launcher app's own. Exit codes: 0 done, 1 the
// work failed (the message says why), 2 bad command line.
#include <filesystem>
#include <iostream>
#include <map>
#include <string>
#include <vector>

#include "app/content_set/content_set_builder.h"

namespace {

constexpr const char* kUsage =
    "usage: content_set --set <content_set.json> --key <private-key-file> --content <folder>\n"
    "                   --resources <folder> [--base-resources <folder>] [--quiet]\n";

int UsageError(const std::string& message)
{
    std::cerr << "content_set: " << message << "\n" << kUsage;
    return 2;
}

int Run(const std::vector<std::string>& arguments)
{
    std::map<std::string, std::string> options{{"--base-resources", LAUNCHER_APP_RESOURCES_DIR}};
    bool quiet = false;
    for (size_t i = 0; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        if (argument == "--quiet") {
            quiet = true;
        } else if (argument == "--help") {
            std::cout << kUsage;
            return 0;
        } else if (argument == "--set" || argument == "--key" || argument == "--content" ||
                   argument == "--resources" || argument == "--base-resources") {
            if (i + 1 >= arguments.size()) return UsageError(argument + " needs a value");
            options[argument] = arguments[++i];
        } else {
            return UsageError("unknown argument " + argument);
        }
    }
    for (const char* required : {"--set", "--key", "--content", "--resources"}) {
        if (!options.contains(required)) return UsageError(std::string("missing ") + required);
    }
    const std::filesystem::path keyFile = options["--key"];
    if (!std::filesystem::exists(keyFile)) {
        ContentBuild::GenerateKeyFiles(keyFile, keyFile.string() + ".pub");
        std::cerr << "content_set: created the key " << keyFile.string() << " (keep it secret)\n";
    }
    const LauncherApp::ContentSet set = LauncherApp::ParseContentSet(options["--set"]);
    const auto progress = [quiet](const std::string& line) {
        if (!quiet) std::cerr << "content_set: " << line << "\n";
    };
    const LauncherApp::ContentSetReport report =
        LauncherApp::BuildContentSet(set, ContentBuild::LoadSigner(keyFile), options["--base-resources"],
                                     options["--content"], options["--resources"], progress);
    for (const std::string& warning : report.warnings) std::cerr << "content_set: warning: " << warning << "\n";
    std::cout << "content set: " << set.packages.size() << " packages into " << options["--content"]
              << ", resources into " << options["--resources"] << "\n";
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    try {
        return Run({argv + 1, argv + argc});
    } catch (const std::exception& error) {
        std::cerr << "content_set: error: " << error.what() << "\n";
        return 1;
    }
}
