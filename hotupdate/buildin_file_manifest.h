#pragma once
// BuildinFileManifest: the settings asset "BuildinFileManifest" that lists
// what the app ships with, written when the app is built: the bundle files
// of each package that are built in, and each package's built-in version.
// The hot-update runtime reads only the versions (ZuvoHotUpdater's
// GetLocalVersion); both lists are empty at construction.
//
// Stored form (JSON, like every settings asset):
//   {"BuildinFiles": [{"PackageName": "...", "FileName": "...", "FileCRC32": "..."}],
//    "BuildinVersions": [{"PackageName": "...", "Version": "..."}]}
// Threading: main thread only.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/resources/settings_asset.h"

namespace Zuvo::Runtime {

class BuildinFileManifest : public Engine::SettingsAsset {
    ENGINE_TYPE(BuildinFileManifest, "Zuvo.Runtime.BuildinFileManifest", Engine::SettingsAsset)

public:
    // The built-in resource that holds the app's manifest.
    static constexpr std::string_view kResourceName = "BuildinFileManifest";

    // One built-in bundle file of a package.
    struct Element {
        std::string PackageName;
        std::string FileName;
        std::string FileCRC32;
        void Serialize(Engine::Archive& archive);
    };

    // The version a package is built in at.
    struct VersionElement {
        std::string PackageName;
        std::string Version;
        void Serialize(Engine::Archive& archive);
    };

    std::vector<Element> BuildinFiles;
    std::vector<VersionElement> BuildinVersions;

    void Serialize(Engine::Archive& archive) override;

    // The Version of the first BuildinVersions record whose PackageName is
    // exactly `packageName`; none when no record matches.
    std::optional<std::string> FindVersion(std::string_view packageName) const;
};

}  // namespace Zuvo::Runtime
