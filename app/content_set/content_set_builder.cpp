#include "app/content_set/content_set_builder.h"

#include <nlohmann/json.hpp>

#include <fstream>
#include <iterator>
#include <system_error>

#include "hotupdate/buildin_file_manifest.h"
#include "launcher/hot_update_setting.h"
#include "platform/assets/package_names.h"
#include "platform/engine/object.h"
#include "platform/resources/json_archive.h"

namespace LauncherApp {

namespace fs = std::filesystem;
using Json = nlohmann::ordered_json;
using NativeScripts::EPackageType;

namespace {

std::string ReadFile(const fs::path& path)
{
    // Binary mode keeps the bytes as they are on every platform. Opening a directory can succeed
    // on Linux, so the regular-file test is what turns a folder path into an error instead of an
    // empty text.
    std::ifstream in(path, std::ios::binary);
    if (!in || !fs::is_regular_file(path)) throw ContentSetError("cannot read " + path.string());
    return std::string(std::istreambuf_iterator<char>(in), {});
}

Json ParseJson(std::string_view text, const std::string& where)
{
    try {
        return Json::parse(text);
    } catch (const Json::exception& error) {
        throw ContentSetError(where + " is not JSON: " + error.what());
    }
}

// Only a missing member gives the fallback. A member that is present with another type, null
// included, throws.
std::string TextMember(const Json& object, const char* name, const std::string& where, std::string fallback)
{
    const auto found = object.find(name);
    if (found == object.end()) return fallback;
    if (!found->is_string()) throw ContentSetError(where + " \"" + name + "\" is not a text");
    return found->get<std::string>();
}

EPackageType PackageTypeNamed(const std::string& name)
{
    // The comparison is exact, including case. Accepted names come from the enum's name table,
    // while the list in the error message below is written by hand.
    for (const auto& [type, typeName] : Engine::EnumNames<EPackageType>::entries) {
        if (typeName == name) return type;
    }
    throw ContentSetError("unknown package type \"" + name + "\" (AOTMetaDlls, HotUpdateDlls or Resources)");
}

Engine::Assets::EPlayMode PlayModeNamed(const std::string& name)
{
    if (name == "Host") return Engine::Assets::EPlayMode::Host;
    if (name == "Offline") return Engine::Assets::EPlayMode::Offline;
    throw ContentSetError("unknown play mode \"" + name + "\" (Host or Offline)");
}

// Relative paths are joined to the set file's folder; an absolute path replaces that folder, as
// the path operator / does.
ContentPackage ParsePackage(const Json& entry, const fs::path& folder, const std::string& where)
{
    if (!entry.is_object()) throw ContentSetError(where + " is not an object");
    ContentPackage package;
    package.type = PackageTypeNamed(TextMember(entry, "type", where, "Resources"));
    package.source = folder / TextMember(entry, "source", where, ".");
    const auto description = entry.find("description");
    if (description == entry.end()) throw ContentSetError(where + " has no \"description\"");
    // A string names a description file; any other value is taken as the description itself and
    // turned back into text, so both forms go through the same ParseDescription.
    const std::string descriptionText = description->is_string() ? ReadFile(folder / description->get<std::string>())
                                                                 : description->dump();
    package.description = ContentBuild::ParseDescription(descriptionText);
    return package;
}

// Where the launcher looks for the two content files: the base resources'
// remote_config, normalised as the launcher normalises it.
struct ContentLayout {
    fs::path serverStateFolder;
    fs::path updateInfoFolder;
};

ContentLayout LayoutFromRemoteConfig(const fs::path& baseResources)
{
    const fs::path file = baseResources / "remote_config.json";
    const Json config = ParseJson(ReadFile(file), file.string());
    const std::string where = file.string();
    if (!config.is_object()) throw ContentSetError(where + " is not an object");
    if (config.contains("version_base")) {
        throw ContentSetError(where + ": a remote_config with version_base is not supported here");
    }
    std::string resourcePath = TextMember(config, "resource_path", where, "");
    const std::string platform = TextMember(config, "platform", where, "");
    // Joining a path that starts with a slash would discard the content folder in front of it, so
    // one leading slash is dropped: "/cdn/app" becomes "cdn/app".
    if (!resourcePath.empty() && resourcePath.front() == '/') resourcePath.erase(0, 1);
    if (resourcePath.empty() || platform.empty()) {
        throw ContentSetError(where + " needs a resource_path and a platform");
    }
    // Normalising first means that looking at the first element is enough: "a/../../b" becomes
    // "../b" and is rejected, while "a/../b" becomes "b" and passes. The text is not empty here,
    // so the normalised path has a first element to read.
    const fs::path relative = fs::path(resourcePath).lexically_normal();
    if (relative.is_absolute() || *relative.begin() == "..") {
        throw ContentSetError(where + ": resource_path must stay inside the content folder");
    }
    // With resource_path "/cdn/app" and platform "Android" this gives "cdn/app" for the server
    // state and "cdn/app/Android" for the update information.
    return {relative, relative / platform};
}

void WriteText(const fs::path& path, std::string_view text)
{
    fs::create_directories(path.parent_path());
    ContentBuild::WriteFileAtomically(path, text);
}

Json ParseUpdateInfo(const ContentSet& set)
{
    // The text is parsed again because a caller can fill ContentSet without a set file. The
    // default "{}" passes here but is refused by PatchVersion.
    Json updateInfo = ParseJson(set.updateInfoJson, "updateInfo");
    if (!updateInfo.is_object()) throw ContentSetError("updateInfo is not an object");
    // A resource_url that the set already has is kept unchanged.
    if (!updateInfo.contains("resource_url")) updateInfo["resource_url"] = kResourceUrl;
    return updateInfo;
}

std::string PatchVersion(const Json& updateInfo)
{
    const auto version = updateInfo.find("patch_version");
    if (version == updateInfo.end() || !version->is_string() || version->get<std::string>().empty()) {
        throw ContentSetError("updateInfo needs a patch_version text: the version of the packages");
    }
    return version->get<std::string>();
}

// Puts a copy of `from` at `to` as a new file: an existing `to` is removed
// first, never written into, because a staged folder shares its files with
// the folder it replaces (below).
void ReplaceFile(const fs::path& from, const fs::path& to)
{
    fs::create_directories(to.parent_path());
    fs::remove(to);
    fs::copy_file(from, to);
}

// A folder built beside its final place and put there only when complete,
// so a failed build leaves the output as it was. The stage starts with the
// output's current files as hard links (a copy where links are refused):
// the builder adds versions to what is there, and every file it writes
// replaces its name by a rename or ReplaceFile, so a link never sees a
// change. Commit swaps the folders by renames.
class StagedFolder {
public:
    explicit StagedFolder(fs::path target) : target_(WithoutTrailingSeparator(fs::absolute(std::move(target))))
    {
        stage_ = target_;
        stage_ += ".staging";
        fs::remove_all(stage_);
        fs::create_directories(stage_);
        if (!fs::is_directory(target_)) return;
        for (const fs::directory_entry& entry : fs::recursive_directory_iterator(target_)) {
            const fs::path staged = stage_ / entry.path().lexically_relative(target_);
            if (entry.is_directory()) {
                fs::create_directories(staged);
            } else if (entry.is_regular_file()) {
                std::error_code linkError;
                fs::create_hard_link(entry.path(), staged, linkError);
                if (linkError) fs::copy_file(entry.path(), staged);
            }
        }
    }
    StagedFolder(const StagedFolder&) = delete;
    StagedFolder& operator=(const StagedFolder&) = delete;
    ~StagedFolder()
    {
        std::error_code ignored;
        if (!committed_) fs::remove_all(stage_, ignored);
    }

    const fs::path& Path() const { return stage_; }
    const fs::path& Target() const { return target_; }

    void Commit()
    {
        fs::path previous = target_;
        previous += ".previous";
        fs::remove_all(previous);
        if (fs::exists(target_)) fs::rename(target_, previous);
        fs::rename(stage_, target_);
        committed_ = true;
        fs::remove_all(previous);
    }

private:
    static fs::path WithoutTrailingSeparator(fs::path path)
    {
        return path.filename().empty() ? path.parent_path() : path;
    }

    fs::path target_;
    fs::path stage_;
    bool committed_ = false;
};

void CopyBaseResources(const fs::path& baseResources, const fs::path& resourcesOut, const fs::path& stage)
{
    if (!fs::is_directory(baseResources)) throw ContentSetError("no base resources folder " + baseResources.string());
    if (fs::exists(resourcesOut) && fs::equivalent(baseResources, resourcesOut)) {
        throw ContentSetError("the resources output must not be the base resources folder");
    }
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(baseResources)) {
        if (entry.is_regular_file()) ReplaceFile(entry.path(), stage / entry.path().lexically_relative(baseResources));
    }
}

// The manifest text of a package version already in the output, or "".
std::string ExistingManifest(const fs::path& packageFolder, const ContentBuild::PackageDescription& description)
{
    const fs::path file = packageFolder / Engine::Assets::ManifestFileName(description.package, description.version);
    return fs::is_regular_file(file) ? ReadFile(file) : std::string();
}

// Offline play: the launcher reads the packages from its built-in
// resources, so the built version goes there too.
void CopyBuiltPackage(const Engine::Assets::PackageManifest& manifest, const fs::path& packageFolder,
                      const fs::path& builtinPackages)
{
    std::vector<std::string> files = {Engine::Assets::VersionFileName(manifest.package),
                                      Engine::Assets::ManifestFileName(manifest.package, manifest.version)};
    for (const auto& bundle : manifest.bundles) files.push_back(bundle.file);
    for (const std::string& file : files) ReplaceFile(packageFolder / file, builtinPackages / file);
}

}  // namespace

ContentSet ParseContentSet(const fs::path& setFile)
{
    const std::string where = setFile.string();
    const Json document = ParseJson(ReadFile(setFile), where);
    if (!document.is_object()) throw ContentSetError(where + " is not an object");
    // For a bare file name this is empty, and package paths are then relative to the current
    // directory.
    const fs::path folder = setFile.parent_path();

    ContentSet set;
    set.serverState = TextMember(document, "serverState", where, set.serverState);
    const auto updateInfo = document.find("updateInfo");
    if (updateInfo == document.end() || !updateInfo->is_object()) {
        throw ContentSetError(where + " needs an \"updateInfo\" object");
    }
    // The ordered JSON type keeps the members in the order of the set file.
    set.updateInfoJson = updateInfo->dump();
    set.defaultPackage = TextMember(document, "defaultPackage", where, "");
    set.playMode = PlayModeNamed(TextMember(document, "playMode", where, "Host"));
    const auto packages = document.find("packages");
    if (packages == document.end() || !packages->is_array()) {
        throw ContentSetError(where + " needs a \"packages\" array");
    }
    for (size_t i = 0; i < packages->size(); ++i) {
        // Error messages count packages from 1.
        set.packages.push_back(ParsePackage((*packages)[i], folder, where + " package " + std::to_string(i + 1)));
    }
    return set;
}

ContentSetReport BuildContentSet(const ContentSet& set, const Engine::Assets::ManifestSigner& signer,
                                 const fs::path& baseResources, const fs::path& contentOut,
                                 const fs::path& resourcesOut, const ContentBuild::ProgressReporter& progress)
{
    ContentSetReport report;
    const ContentLayout layout = LayoutFromRemoteConfig(baseResources);
    const Json updateInfo = ParseUpdateInfo(set);
    const std::string patchVersion = PatchVersion(updateInfo);

    auto setting = Engine::NewObject<NativeScripts::HotUpdateSetting>();
    setting->playMode = set.playMode;
    setting->manifestPublicKey = signer.PublicKeyHex();
    setting->patchConfig.defaultPackageName = set.defaultPackage;
    auto builtin = Engine::NewObject<Zuvo::Runtime::BuildinFileManifest>();

    StagedFolder content(contentOut);
    StagedFolder resources(resourcesOut);
    const fs::path packageFolder = content.Path() / kPackageFolder;
    for (const ContentPackage& package : set.packages) {
        ContentBuild::PackageDescription description = package.description;
        if (package.type == EPackageType::AOTMetaDlls) {
            builtin->BuildinVersions.push_back({description.package, description.version});
        } else {
            description.version = patchVersion;
        }
        const std::string shipped = ExistingManifest(packageFolder, description);
        Engine::Assets::PackageManifest manifest;
        try {
            manifest = ContentBuild::BuildPackage(package.source, description, signer, packageFolder, progress);
        } catch (const ContentBuild::ContentBuildError& error) {
            throw ContentSetError("package " + description.package + ": " + error.what());
        }
        if (!shipped.empty() && shipped != ExistingManifest(packageFolder, description)) {
            report.warnings.push_back("package " + description.package + " version " + description.version +
                                      " was already in " + content.Target().string() +
                                      " with other bytes: a client that cached that version never fetches the "
                                      "new ones; raise the version to ship them");
        }
        if (set.playMode == Engine::Assets::EPlayMode::Offline) {
            CopyBuiltPackage(manifest, packageFolder, resources.Path() / kBuiltinPackageFolder);
        }
        setting->patchConfig.packageInfos.emplace_back(description.package, package.type);
    }

    WriteText(content.Path() / layout.serverStateFolder / "serverstate.json", set.serverState);
    WriteText(content.Path() / layout.updateInfoFolder / "updateinfo.json", updateInfo.dump());

    CopyBaseResources(baseResources, resourcesOut, resources.Path());
    WriteText(resources.Path() / (std::string(NativeScripts::HotUpdateSetting::kResourceName) + ".json"),
              Engine::ToJsonText(*setting));
    WriteText(resources.Path() / (std::string(Zuvo::Runtime::BuildinFileManifest::kResourceName) + ".json"),
              Engine::ToJsonText(*builtin));

    content.Commit();
    resources.Commit();
    return report;
}

}  // namespace LauncherApp
