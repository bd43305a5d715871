#pragma once
// The content-set builder: from the sources of a launcher's content packages
// it writes, in one go, everything a launcher run needs on both sides and
// signed with one key:
//
//   content folder (what the content server serves, flat under its root):
//     <resource_path>/serverstate.json              the maintenance body
//     <resource_path>/<platform>/updateinfo.json    the update information;
//                                                   resource_url "{{content_origin}}/pkg"
//     pkg/<package files>                           per package: version file,
//                                                   signed manifest, bundles
//   built-in resources folder (what the app ships with):
//     a copy of the base resources (remote_config, patch_lang_json, ...)
//     HotUpdateSetting.json     play mode, the key's public key, the patch
//                               configuration (packages in set order)
//     BuildinFileManifest.json  the built-in version of every metadata package
//
// resource_path and platform come from the base resources' remote_config, so
// the URLs the launcher builds from it find the files. "{{content_origin}}"
// (Testing::ContentServer::kOriginPlaceholder) is replaced by the serving
// origin when the content server serves the file.
//
// Versions: every package that is not a metadata package is built at the
// update information's patch_version (the version the launcher asks for);
// a metadata package keeps its description's version, which becomes its
// built-in version.
//
// Content-set file (JSON; paths relative to the file's folder):
//   { "serverState": "1",
//     "updateInfo": { "min_app_version": "1.0.0", "patch_version": "1.0.3",
//                     "sdk": { "ftueEvent": true } },
//     "defaultPackage": "assets",
//     "playMode": "Host",                                  optional: Host or Offline
//     "packages": [
//       { "type": "Resources", "source": "assets", "description": "assets/package.json" },
//       { "type": "HotUpdateDlls", "source": "game",
//         "description": { "package": "game", "version": "0", "bundles": [...] } } ] }
// "description" is a content-build package description (docs/assets.md),
// a file or inline; "source" defaults to the file's folder.
//
// Play mode Offline: the launcher reads its packages from the built-in
// resources, so every package built also goes to <resources>/packages.
//
// Output: both folders are built beside their place (<folder>.staging) and
// replace it only once everything is written, so a failed build (a missing
// source, a bad description) leaves them as they were. They keep what they
// held: the content folder adds the new versions to the old ones, which
// clients that have not updated yet still fetch. Rebuilding a version that
// is already there with other bytes is reported as a warning: a client
// that cached that version never fetches it again.
//
// Errors: ContentSetError naming the problem, and the package for errors in
// a package's sources. Threading: plain functions; the settings assets are
// engine objects, so call from one thread.

#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "launcher/patch_config.h"
#include "platform/assets/asset_enums.h"
#include "platform/assets/manifest_signature.h"
#include "tools/content_build/content_builder.h"

namespace LauncherApp {

class ContentSetError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct ContentPackage {
    NativeScripts::EPackageType type = NativeScripts::EPackageType::Resources;
    std::filesystem::path source;
    ContentBuild::PackageDescription description;
};

struct ContentSet {
    // The body of serverstate.json, written as it stands ("0" means maintenance).
    std::string serverState = "1";
    // The update information as a JSON object text; resource_url is added
    // when it has none.
    std::string updateInfoJson = "{}";
    std::string defaultPackage;
    Engine::Assets::EPlayMode playMode = Engine::Assets::EPlayMode::Host;
    std::vector<ContentPackage> packages;
};

// The package folder under the content root, and the update information's
// package URL on the serving origin.
inline constexpr std::string_view kPackageFolder = "pkg";
inline constexpr std::string_view kResourceUrl = "{{content_origin}}/pkg";
// The package folder under the built-in resources (Offline play mode).
inline constexpr std::string_view kBuiltinPackageFolder = "packages";

struct ContentSetReport {
    // What was built but deserves a look ("package game version 1.0.3 was
    // already in ... with other bytes ...").
    std::vector<std::string> warnings;
};

ContentSet ParseContentSet(const std::filesystem::path& setFile);

// Builds the set (see above). `progress` gets one line per package step.
ContentSetReport BuildContentSet(const ContentSet& set, const Engine::Assets::ManifestSigner& signer,
                                 const std::filesystem::path& baseResources,
                                 const std::filesystem::path& contentOut,
                                 const std::filesystem::path& resourcesOut,
                                 const ContentBuild::ProgressReporter& progress = {});

}  // namespace LauncherApp
