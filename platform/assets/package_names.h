#pragma once
// The name rule for everything that becomes part of a URL or a cache path:
// package names, version texts and package file names (version files,
// manifests, bundles). A valid name matches ^[A-Za-z0-9._-]{1,128}$ and is
// neither "." nor "..". Names from downloaded data are checked before use;
// a name that fails makes the step fail.
//
// The package file names are fixed here, once:
//   version file  "<package>.version"
//   manifest      "<package>_<version>.manifest.json"
// Threading: pure functions.

#include <string>
#include <string_view>

namespace Engine::Assets {

bool IsValidPackageName(std::string_view name);

// Percent-encodes every byte outside A-Z a-z 0-9 '-' '.' '_' '~' (RFC 3986
// unreserved); a valid package name comes back unchanged.
std::string PercentEncode(std::string_view text);

std::string VersionFileName(std::string_view packageName);
std::string ManifestFileName(std::string_view packageName, std::string_view version);

}  // namespace Engine::Assets
