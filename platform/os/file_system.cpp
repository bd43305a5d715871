/*
 * Wraps std::filesystem queries and deletes so that callers get a plain answer or a reason text.
 * The guarded tree delete first turns its path into a resolved location, compares that with the
 * protected folder, and then removes the very location it compared.
 */
#include "platform/os/file_system.h"

#include <algorithm>
#include <system_error>

namespace fs = std::filesystem;

namespace Engine::Os {

bool FileExists(const fs::path& path)
{
    std::error_code error;
    return fs::is_regular_file(path, error);
}

bool DirectoryExists(const fs::path& path)
{
    std::error_code error;
    return fs::is_directory(path, error);
}

bool CreateDirectories(const fs::path& path)
{
    std::error_code error;
    fs::create_directories(path, error);
    // Asks again because create_directories also returns false when the folder was already there.
    return DirectoryExists(path);
}

bool DeleteFile(const fs::path& path)
{
    std::error_code error;
    // Looks at the link itself, so a dangling link is still found and removed.
    fs::file_status status = fs::symlink_status(path, error);
    if (error || !fs::exists(status)) return !fs::exists(status);
    if (fs::is_directory(status)) return false;
    return fs::remove(path, error) && !error;
}

fs::path ResolvedLocation(const fs::path& path)
{
    std::error_code error;
    fs::path absolute = fs::absolute(path, error);
    if (error) absolute = path;
    absolute = absolute.lexically_normal();
    // "/w/x/../link/" normalises to "/w/link/", which has no filename; its parent_path is
    // "/w/link".
    if (!absolute.has_filename() && absolute.has_relative_path()) absolute = absolute.parent_path();
    if (absolute == absolute.root_path()) return absolute;
    fs::path parent = fs::weakly_canonical(absolute.parent_path(), error);
    if (error) parent = absolute.parent_path();
    return parent / absolute.filename();
}

DeleteResult DeleteDirectoryTree(const fs::path& path, const fs::path& protectedPath)
{
    if (path.empty()) return {"refused to delete the empty path"};
    fs::path target = ResolvedLocation(path);
    if (target == target.root_path() || !target.has_relative_path()) {
        return {"refused to delete the file-system root \"" + path.string() + "\""};
    }
    if (!protectedPath.empty()) {
        // The protected folder resolved fully: a link to it counts as it.
        std::error_code error;
        fs::path kept = fs::weakly_canonical(ResolvedLocation(protectedPath), error);
        if (error) kept = ResolvedLocation(protectedPath);
        fs::path targetResolved = target;
        fs::file_status status = fs::symlink_status(target, error);
        bool isLink = !error && fs::is_symlink(status);
        // A link stays unresolved because remove_all removes just the link, so one that points at
        // the protected folder may be deleted.
        if (!isLink) {
            targetResolved = fs::weakly_canonical(target, error);
            if (error) targetResolved = target;
        }
        auto [keptEnd, targetEnd] = std::mismatch(kept.begin(), kept.end(), targetResolved.begin(),
                                                   targetResolved.end());
        // Reaching the target's end means all its elements lead the protected path. With
        // "/home/p/game" protected, "/home/p" is refused, while "/home/p/game/out" has "out" left
        // over and is allowed. Comparing whole elements keeps "/home/p/ga" from counting as a
        // parent.
        if (targetEnd == targetResolved.end()) {
            return {"refused to delete \"" + path.string() + "\", which holds the project folder \"" +
                    protectedPath.string() + "\""};
        }
    }
    std::error_code error;
    fs::remove_all(target, error);
    if (error) return {"cannot delete \"" + path.string() + "\": " + error.message()};
    return {};
}

int DeleteFilesIn(const fs::path& path)
{
    std::error_code error;
    int failures = 0;
    fs::directory_iterator it(path, error);
    // A folder that is missing or cannot be opened counts as zero failures.
    if (error) return 0;
    for (const fs::directory_entry& entry : it) {
        std::error_code entryError;
        // is_directory follows links, so the second test is what lets a link to a folder be
        // deleted rather than skipped.
        if (entry.is_directory(entryError) && !entry.is_symlink(entryError)) continue;
        if (!DeleteFile(entry.path())) ++failures;
    }
    return failures;
}

}  // namespace Engine::Os
