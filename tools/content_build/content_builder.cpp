/*
 * Turns a JSON package description and a source folder into bundle archives, a signed manifest and
 * a version file, and creates or loads the signing keys. ParseDescription checks the shape of the
 * JSON and its names, while asset paths are checked against the source folder only when
 * BuildPackage collects the files. BuildPackage handles one bundle at a time, adds each result to
 * the manifest, and then signs and writes the manifest, with the version file last. All output
 * goes through WriteFileAtomically, and problems found here are thrown as ContentBuildError.
 */
#include "tools/content_build/content_builder.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <set>

#include "platform/assets/bundle_archive.h"
#include "platform/assets/package_names.h"
#include "platform/assets/sha256.h"

namespace ContentBuild {

namespace fs = std::filesystem;
using Engine::Assets::IsValidPackageName;
using Engine::Assets::ManifestSigner;
using Engine::Assets::PackageManifest;
using Json = nlohmann::json;

namespace {

// A missing optional field gives "", but a field that is present must be a string even when
// optional, so null is refused. "Required" only means present: an empty string passes here and is
// left to later checks.
std::string TextField(const Json& object, const char* name, const std::string& where, bool required)
{
    auto found = object.find(name);
    if (found == object.end()) {
        if (required) throw ContentBuildError(where + " has no \"" + name + "\"");
        return {};
    }
    if (!found->is_string()) throw ContentBuildError(where + " \"" + name + "\" is not a text");
    return found->get<std::string>();
}

std::vector<std::string> TagsField(const Json& object, const char* name, const std::string& where)
{
    std::vector<std::string> tags;
    auto found = object.find(name);
    if (found == object.end()) return tags;
    if (!found->is_array()) throw ContentBuildError(where + " \"" + name + "\" is not an array");
    for (const Json& tag : *found) {
        if (!tag.is_string()) throw ContentBuildError(where + " has a tag that is not a text");
        tags.push_back(tag.get<std::string>());
    }
    return tags;
}

void RequireName(const std::string& name, const std::string& what)
{
    if (!IsValidPackageName(name)) {
        throw ContentBuildError(what + " \"" + name + "\" is not valid (letters, digits, '.', '_', '-'; 1 to 128; not . or ..)");
    }
}

// A source path that stays inside the source folder.
fs::path SourcePath(const fs::path& sourceFolder, const std::string& relative)
{
    // Normalizing first resolves inner ".." parts, so one look at the first component is enough:
    // "a/../b" becomes "b" and is accepted, while "a/../../b" becomes "../b" and is refused.
    const fs::path path = fs::path(relative).lexically_normal();
    // An absolute path must be refused because joining it with operator/ would discard
    // sourceFolder altogether.
    if (relative.empty() || path.is_absolute() || relative.find('\\') != std::string::npos ||
        relative.find('\0') != std::string::npos || (!path.empty() && *path.begin() == "..")) {
        throw ContentBuildError("asset path \"" + relative + "\" must be relative and stay inside the source folder");
    }
    return sourceFolder / path;
}

std::string ReadFile(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    // Opening a directory as a stream can succeed on Linux, so the file type is checked as well.
    if (!in || !fs::is_regular_file(path)) throw ContentBuildError("cannot read " + path.string());
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The listed assets of a bundle, or every file under its folder.
std::vector<Engine::Assets::BundleEntry> CollectEntries(const fs::path& sourceFolder, BundleDescription& bundle)
{
    // Files found in the folder are appended to bundle.assets, after any listed ones. That is why
    // the bundle is taken by non-const reference: BuildPackage later reads the same list to fill
    // the manifest.
    if (!bundle.folder.empty()) {
        const fs::path folder = SourcePath(sourceFolder, bundle.folder);
        if (!fs::is_directory(folder)) throw ContentBuildError("bundle " + bundle.name + ": folder " + folder.string() + " does not exist");
        std::vector<std::string> paths;
        for (const fs::directory_entry& entry : fs::recursive_directory_iterator(folder)) {
            // Asset paths are kept relative to the source folder, not to the bundle's folder: with
            // source "src" and folder "Art", "src/Art/a.png" becomes "Art/a.png".
            if (entry.is_regular_file()) paths.push_back(entry.path().lexically_relative(sourceFolder).generic_string());
        }
        // Directory iteration has no defined order. Sorting gives the archive the same entry order
        // on each run, which matters because the bundle's file name comes from the archive's hash.
        std::sort(paths.begin(), paths.end());
        for (const std::string& path : paths) bundle.assets.push_back({path, "", bundle.folderTags, "Engine.TextAsset"});
    }
    if (bundle.assets.empty()) throw ContentBuildError("bundle " + bundle.name + " has no assets");
    std::vector<Engine::Assets::BundleEntry> entries;
    for (const AssetDescription& asset : bundle.assets) {
        entries.push_back({asset.path, ReadFile(SourcePath(sourceFolder, asset.path))});
    }
    return entries;
}

}  // namespace

PackageDescription ParseDescription(std::string_view json)
{
    // With exceptions turned off, malformed JSON comes back as a discarded value, which the next
    // line reports together with a root that is not an object.
    Json root = Json::parse(json, nullptr, false);
    if (root.is_discarded() || !root.is_object()) throw ContentBuildError("the package description is not a JSON object");
    PackageDescription description;
    description.package = TextField(root, "package", "the package description", true);
    RequireName(description.package, "package name");
    description.version = TextField(root, "version", "the package description", true);
    RequireName(description.version, "version");
    auto bundles = root.find("bundles");
    if (bundles == root.end() || !bundles->is_array() || bundles->empty()) {
        throw ContentBuildError("the package description has no \"bundles\" array");
    }
    std::set<std::string> names;
    for (const Json& item : *bundles) {
        if (!item.is_object()) throw ContentBuildError("a bundle of the package description is not an object");
        BundleDescription bundle;
        bundle.name = TextField(item, "name", "a bundle", true);
        RequireName(bundle.name, "bundle name");
        if (!names.insert(bundle.name).second) throw ContentBuildError("bundle name " + bundle.name + " is used twice");
        const std::string where = "bundle " + bundle.name;
        bundle.folder = TextField(item, "folder", where, false);
        // These tags go only to files found through the folder; listed assets carry their own.
        bundle.folderTags = TagsField(item, "tags", where);
        if (auto assets = item.find("assets"); assets != item.end()) {
            if (!assets->is_array()) throw ContentBuildError(where + " \"assets\" is not an array");
            for (const Json& entry : *assets) {
                if (!entry.is_object()) throw ContentBuildError(where + " has an asset that is not an object");
                AssetDescription asset;
                asset.path = TextField(entry, "path", where + " asset", true);
                asset.address = TextField(entry, "address", where + " asset " + asset.path, false);
                asset.tags = TagsField(entry, "tags", where + " asset " + asset.path);
                // An absent or empty type leaves the default from AssetDescription in place.
                if (std::string type = TextField(entry, "type", where + " asset " + asset.path, false); !type.empty()) {
                    asset.type = type;
                }
                bundle.assets.push_back(std::move(asset));
            }
        }
        if (bundle.folder.empty() && bundle.assets.empty()) throw ContentBuildError(where + " lists no assets and no folder");
        description.bundles.push_back(std::move(bundle));
    }
    return description;
}

void WriteFileAtomically(const fs::path& path, std::string_view bytes, bool privateMode)
{
    const fs::path temporary = path.string() + ".tmp";
    // The temporary file sits beside the target, so the rename stays within one directory. O_TRUNC
    // clears anything left there by an interrupted run.
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, privateMode ? 0600 : 0644);
    if (fd < 0) throw ContentBuildError("cannot write " + temporary.string() + ": " + std::strerror(errno));
    size_t written = 0;
    while (written < bytes.size()) {
        // write may accept only part of the data, so the loop continues from the count reached so
        // far. An interrupted call is repeated from the same offset.
        const ssize_t n = ::write(fd, bytes.data() + written, bytes.size() - written);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            // The error text is saved first because close and unlink can change errno.
            const std::string error = std::strerror(errno);
            ::close(fd);
            ::unlink(temporary.c_str());
            throw ContentBuildError("cannot write " + temporary.string() + ": " + error);
        }
        written += static_cast<size_t>(n);
    }
    // A failed close skips the rename, so the file already at the final path stays as it was.
    if (::close(fd) != 0 || ::rename(temporary.c_str(), path.c_str()) != 0) {
        const std::string error = std::strerror(errno);
        ::unlink(temporary.c_str());
        throw ContentBuildError("cannot write " + path.string() + ": " + error);
    }
}

PackageManifest BuildPackage(const fs::path& sourceFolder, const PackageDescription& description,
                             const ManifestSigner& signer, const fs::path& outFolder, const ProgressReporter& progress)
{
    // Checked again here because the caller can change the description after parsing, as the
    // --version option does.
    RequireName(description.package, "package name");
    RequireName(description.version, "version");
    if (!fs::is_directory(sourceFolder)) throw ContentBuildError("source folder " + sourceFolder.string() + " does not exist");
    std::error_code error;
    fs::create_directories(outFolder, error);
    if (error) throw ContentBuildError("cannot create " + outFolder.string() + ": " + error.message());

    PackageManifest manifest;
    manifest.package = description.package;
    manifest.version = description.version;
    std::set<std::string> assetPaths;
    size_t index = 0;
    // The bundle is copied on purpose: CollectEntries adds folder files to it, and the caller's
    // description must stay unchanged.
    for (BundleDescription bundle : description.bundles) {
        RequireName(bundle.name, "bundle name");
        const std::string archive = Engine::Assets::WriteBundleArchive(CollectEntries(sourceFolder, bundle));
        const std::string sha256 = Engine::Assets::Sha256::HexOf(archive);
        const std::string file = description.package + "_" + bundle.name + "_" + sha256.substr(0, 16) + ".bundle";
        // The joined name has its own limit of 128 characters. Separators, 16 hash digits and
        // ".bundle" take 25, so package and bundle names together may use at most 103.
        RequireName(file, "bundle file name");
        // The inner call returns the initial CRC value. crc32_z takes a size_t length, so large
        // archives are not cut to 32 bits.
        const auto crc = static_cast<uint32_t>(
            ::crc32_z(::crc32_z(0L, Z_NULL, 0), reinterpret_cast<const Bytef*>(archive.data()), archive.size()));
        WriteFileAtomically(outFolder / file, archive);
        manifest.bundles.push_back({file, static_cast<int64_t>(archive.size()), crc, sha256});
        for (const AssetDescription& asset : bundle.assets) {
            // The set spans all bundles, and also catches a file both listed and found through the
            // folder of one bundle. The bundle's archive is already on disk when this throws.
            if (!assetPaths.insert(asset.path).second) throw ContentBuildError("asset " + asset.path + " is in two bundles");
            manifest.assets.push_back({asset.path, asset.address, asset.tags, file, asset.type});
        }
        ++index;
        if (progress) {
            progress("bundle " + std::to_string(index) + "/" + std::to_string(description.bundles.size()) + " " +
                     bundle.name + " (" + std::to_string(bundle.assets.size()) + " assets, " +
                     std::to_string(archive.size()) + " bytes)");
        }
    }
    // Signing must follow the last change to the manifest, since the signature has to cover its
    // final content.
    signer.Sign(manifest);
    WriteFileAtomically(outFolder / Engine::Assets::ManifestFileName(manifest.package, manifest.version), manifest.ToJson());
    // Written last, so the version file names this version only after its bundles and manifest are
    // in place. If an earlier step fails, a previous version file remains untouched.
    WriteFileAtomically(outFolder / Engine::Assets::VersionFileName(manifest.package), manifest.version + "\n");
    if (progress) progress("wrote " + Engine::Assets::ManifestFileName(manifest.package, manifest.version));
    return manifest;
}

// Existing files at either path are replaced. The private key is written first, so a failure there
// leaves no new public key behind.
void GenerateKeyFiles(const fs::path& privateKeyFile, const fs::path& publicKeyFile)
{
    const ManifestSigner signer = ManifestSigner::Generate();
    WriteFileAtomically(privateKeyFile, signer.PrivateKeyPem(), true);
    WriteFileAtomically(publicKeyFile, signer.PublicKeyHex() + "\n");
}

ManifestSigner LoadSigner(const fs::path& privateKeyFile)
{
    try {
        return ManifestSigner::FromPrivateKeyPem(ReadFile(privateKeyFile));
    } catch (const ContentBuildError&) {
        // ReadFile's message already names the file, so it passes unchanged. This handler must
        // come before the general one, which would add the path a second time.
        throw;
    } catch (const std::exception& error) {
        throw ContentBuildError(privateKeyFile.string() + ": " + error.what());
    }
}

}  // namespace ContentBuild
