#pragma once
// CacheFolder: one package's cache folder and the only code that turns
// names into paths inside it. Every name is checked first: a name holding
// "/", "\", "..", NUL, or an absolute path, or one that is not a valid
// package name, is refused, so nothing downloaded can reach a path outside
// the folder.
//
// Layout under the root:
//   manifests/<package>_<version>.manifest.json   verified manifests
//   bundles/<bundle file>                         verified bundles
//   tmp/<bundle file>.<n>.part                    transfers in progress
// Folders are created with mode 0700. tmp/ is emptied when a package is
// initialised: a partial file is never used.
// Threading: main thread only (plain file-system calls).

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

namespace Engine::Assets {

// True when `name` may be joined under a folder: see the header comment.
bool IsSafeCacheName(std::string_view name);

class CacheFolder {
public:
    explicit CacheFolder(std::filesystem::path root) : root_(std::move(root)) {}

    const std::filesystem::path& Root() const { return root_; }

    // Creates the folders (0700), checks that they are writable and empties
    // tmp/. "" on success, else a clear error.
    std::string Prepare() const;

    // Paths of checked names; none for an unsafe name.
    std::optional<std::filesystem::path> BundlePath(std::string_view file) const;
    std::optional<std::filesystem::path> ManifestPath(std::string_view file) const;
    // A fresh temporary path for a transfer of `file`.
    std::optional<std::filesystem::path> TemporaryPath(std::string_view file) const;

    // Writes `bytes` to a temporary file and renames it to `target` (a path
    // from this folder). "" on success, else a clear error.
    std::string WriteAtomically(const std::filesystem::path& target, std::string_view bytes) const;

    // The names of the regular files in bundles/.
    std::vector<std::string> BundleFiles() const;
    // The names of every entry of bundles/ (see EntryNames).
    std::unordered_set<std::string> BundleEntryNames() const;

private:
    std::optional<std::filesystem::path> Under(std::string_view folder, std::string_view name) const;

    std::filesystem::path root_;
};

// Creates `path` and missing parents with mode 0700 (whatever the umask).
// "" on success, else a clear error.
std::string CreatePrivateDirectories(const std::filesystem::path& path);

// The names of every entry of `folder`, of any type; none when it cannot
// be read. One listing serves a whole manifest instead of a look-up per
// bundle.
std::unordered_set<std::string> EntryNames(const std::filesystem::path& folder);

// Reads a whole small file, refusing one larger than `maxBytes`. None (and
// `error`) when it is missing or cannot be read.
std::optional<std::string> ReadSmallFile(const std::filesystem::path& path, int64_t maxBytes, std::string* error);

}  // namespace Engine::Assets
