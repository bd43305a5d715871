#pragma once
// The content-build tool's work: from a folder of source files and a
// package description, write what a content server holds for one package
// version (docs/assets.md):
//   <package>.version                      the version text, UTF-8, one line
//   <package>_<version>.manifest.json      the manifest, signed (Ed25519)
//   <package>_<bundle>_<hash16>.bundle     one bundle archive per bundle
//
// Package description (JSON):
//   { "package": "game", "version": "1.0.0",
//     "bundles": [
//       { "name": "code", "assets": [ { "path": "Code/Game.dll.bytes",
//           "address": "Game.dll", "tags": [".dll.bytes"] } ] },
//       { "name": "art", "folder": "Art", "tags": ["art"] } ] }
// An asset's "type" defaults to "Engine.TextAsset"; a "folder" takes every
// file under it (sorted by path) with the bundle's "tags". Paths are
// relative to the source folder, with "/" separators, and may not leave it.
//
// Errors are ContentBuildError with a message that names the problem.
// Threading: plain functions, no shared state.

#include <filesystem>
#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "platform/assets/manifest_signature.h"
#include "platform/assets/package_manifest.h"

namespace ContentBuild {

class ContentBuildError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct AssetDescription {
    std::string path;
    std::string address;
    std::vector<std::string> tags;
    std::string type = "Engine.TextAsset";
};

struct BundleDescription {
    std::string name;
    std::vector<AssetDescription> assets;
    std::string folder;  // "" when the assets are listed
    std::vector<std::string> folderTags;
};

struct PackageDescription {
    std::string package;
    std::string version;
    std::vector<BundleDescription> bundles;
};

PackageDescription ParseDescription(std::string_view json);

// Called with one line per step of long work ("bundle 3/40 code ...").
using ProgressReporter = std::function<void(const std::string& line)>;

// Builds the package into `outFolder` (created when missing) and returns
// the signed manifest. Files appear under their final names only once
// complete.
Engine::Assets::PackageManifest BuildPackage(const std::filesystem::path& sourceFolder,
                                             const PackageDescription& description,
                                             const Engine::Assets::ManifestSigner& signer,
                                             const std::filesystem::path& outFolder,
                                             const ProgressReporter& progress = {});

// Writes a new key pair: the private key as PKCS#8 PEM (mode 0600), the
// public key as 64 hex digits and a line feed.
void GenerateKeyFiles(const std::filesystem::path& privateKeyFile, const std::filesystem::path& publicKeyFile);
Engine::Assets::ManifestSigner LoadSigner(const std::filesystem::path& privateKeyFile);

// Writes `bytes` to `path` through a temporary file and a rename.
void WriteFileAtomically(const std::filesystem::path& path, std::string_view bytes, bool privateMode = false);

}  // namespace ContentBuild
