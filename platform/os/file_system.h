#pragma once
// File and folder helpers for edit-time tools, on std::filesystem with
// error codes: none of them throws for a missing or unreadable path, and
// each says what it answers then.
//
// Folder deletes are guarded: DeleteDirectoryTree refuses the empty path, a
// file-system root and every folder that is, or contains, a protected path
// (the caller's project folder), and it removes symbolic links as links,
// never following them into their targets.
// Thread safety: plain functions over the file system; callers coordinate.

#include <filesystem>
#include <string>

namespace Engine::Os {

// True only for an existing regular file (false for folders and on errors).
bool FileExists(const std::filesystem::path& path);
// True only for an existing folder.
bool DirectoryExists(const std::filesystem::path& path);
// Creates the folder and its missing parents; true when it exists afterwards.
bool CreateDirectories(const std::filesystem::path& path);
// Removes one file or symbolic link (not a folder); true when it is gone.
bool DeleteFile(const std::filesystem::path& path);

// The outcome of a guarded delete: empty when done, else why not.
struct DeleteResult {
    std::string error;
    explicit operator bool() const { return error.empty(); }
};

// Deletes `path` with everything in it. Refused (nothing touched, the
// reason in the result): the empty path, a root, `protectedPath` itself and
// every ancestor of it. A symbolic link at `path` or inside is removed, its
// target left alone.
DeleteResult DeleteDirectoryTree(const std::filesystem::path& path, const std::filesystem::path& protectedPath);

// Deletes each file (and symbolic link) directly inside `path`, leaving
// subfolders alone; the number of entries that could not be removed.
int DeleteFilesIn(const std::filesystem::path& path);

// Absolute, normalised, without a trailing separator, with the folders
// above the last element resolved through their links (the last element
// itself is kept as named, so a link is judged as the link).
std::filesystem::path ResolvedLocation(const std::filesystem::path& path);

}  // namespace Engine::Os
