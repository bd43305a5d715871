// content_build: writes what a content server holds for one package
// version, and makes the signing keys. See docs/assets.md.
//
//   content_build keygen <private-key-file> <public-key-file>
//   content_build build --source <folder> --description <package.json>
//                       --key <private-key-file> --out <folder>
//                       [--version <version>] [--quiet]
//
// Exit codes: 0 done, 1 the work failed (the message says why), 2 bad
// command line.
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <string>
#include <vector>

#include "tools/content_build/content_builder.h"

namespace {

constexpr const char* kUsage =
    "usage:\n"
    "  content_build keygen <private-key-file> <public-key-file>\n"
    "  content_build build --source <folder> --description <package.json> --key <private-key-file>\n"
    "                      --out <folder> [--version <version>] [--quiet]\n";

int UsageError(const std::string& message)
{
    std::cerr << "content_build: " << message << "\n" << kUsage;
    return 2;
}

// Parses the options that follow the build command, then loads the description and the key and
// runs the build. Command line mistakes return 2 through UsageError; failures of the work itself
// are thrown and become exit code 1 in main.
int Build(const std::vector<std::string>& arguments)
{
    std::map<std::string, std::string> options;
    bool quiet = false;
    for (size_t i = 0; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        if (argument == "--quiet") {
            quiet = true;
        } else if (argument == "--source" || argument == "--description" || argument == "--key" || argument == "--out" ||
                   argument == "--version") {
            // An option takes the next argument as its value whatever it looks like, so "--out
            // --quiet" sets the output folder to "--quiet". A repeated option keeps its last
            // value.
            if (i + 1 >= arguments.size()) return UsageError(argument + " needs a value");
            options[argument] = arguments[++i];
        } else {
            return UsageError("unknown argument " + argument);
        }
    }
    for (const char* required : {"--source", "--description", "--key", "--out"}) {
        if (!options.contains(required)) return UsageError(std::string("missing ") + required);
    }
    std::ifstream in(options["--description"], std::ios::binary);
    if (!in) throw ContentBuild::ContentBuildError("cannot read " + options["--description"]);
    ContentBuild::PackageDescription description =
        ContentBuild::ParseDescription(std::string(std::istreambuf_iterator<char>(in), {}));
    // Replaces the version after ParseDescription has checked the one in the file, so the new text
    // is first checked by BuildPackage. The description still needs a version of its own even when
    // this option is given.
    if (options.contains("--version")) description.version = options["--version"];
    // Loading the key before the build makes a bad key fail before any output is written.
    const Engine::Assets::ManifestSigner signer = ContentBuild::LoadSigner(options["--key"]);
    // Progress goes to stderr and the final summary to stdout, so a script can capture the result
    // line alone. --quiet silences only the progress.
    const auto progress = [quiet](const std::string& line) {
        if (!quiet) std::cerr << "content_build: " << line << "\n";
    };
    const Engine::Assets::PackageManifest manifest =
        ContentBuild::BuildPackage(options["--source"], description, signer, options["--out"], progress);
    std::cout << manifest.package << " " << manifest.version << ": " << manifest.bundles.size() << " bundles, "
              << manifest.assets.size() << " assets\n";
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    const std::vector<std::string> arguments(argv + 1, argv + argc);
    if (arguments.empty()) return UsageError("no command");
    try {
        if (arguments[0] == "keygen") {
            // The count includes the command word itself: "keygen a b" gives 3.
            if (arguments.size() != 3) return UsageError("keygen takes two file names");
            ContentBuild::GenerateKeyFiles(arguments[1], arguments[2]);
            std::cerr << "content_build: wrote " << arguments[1] << " (keep it secret) and " << arguments[2] << "\n";
            return 0;
        }
        if (arguments[0] == "build") return Build({arguments.begin() + 1, arguments.end()});
        return UsageError("unknown command " + arguments[0]);
    } catch (const std::exception& error) {
        // Also catches exceptions other than ContentBuildError, such as filesystem errors thrown
        // while walking a folder.
        std::cerr << "content_build: error: " << error.what() << "\n";
        return 1;
    }
}
