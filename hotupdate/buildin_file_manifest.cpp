/*
 * Maps the manifest's records to their stored fields and looks up a package's built-in version by
 * a linear scan.
 */
#include "hotupdate/buildin_file_manifest.h"

namespace Zuvo::Runtime {

void BuildinFileManifest::Element::Serialize(Engine::Archive& archive)
{
    // The quoted names are the stored keys, so changing one stops existing manifests from
    // matching.
    Engine::Field(archive, "PackageName", PackageName);
    Engine::Field(archive, "FileName", FileName);
    Engine::Field(archive, "FileCRC32", FileCRC32);
}

void BuildinFileManifest::VersionElement::Serialize(Engine::Archive& archive)
{
    Engine::Field(archive, "PackageName", PackageName);
    Engine::Field(archive, "Version", Version);
}

void BuildinFileManifest::Serialize(Engine::Archive& archive)
{
    Engine::Field(archive, "BuildinFiles", BuildinFiles);
    Engine::Field(archive, "BuildinVersions", BuildinVersions);
}

std::optional<std::string> BuildinFileManifest::FindVersion(std::string_view packageName) const
{
    for (const VersionElement& record : BuildinVersions) {
        // With duplicates the earlier record wins: A at 1.0 followed by A at 2.0 gives 1.0.
        if (record.PackageName == packageName) return record.Version;
    }
    return std::nullopt;
}

}  // namespace Zuvo::Runtime
