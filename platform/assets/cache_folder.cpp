#include "platform/assets/cache_folder.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <system_error>

#include "platform/assets/package_names.h"

namespace Engine::Assets {

namespace fs = std::filesystem;

namespace {

std::string ErrnoText(int error) { return std::strerror(error); }

uint64_t NextTemporaryId()
{
    // The count restarts at 1 with each process, so a name can match a leftover of an earlier run.
    // Prepare empties tmp/ and WriteAtomically opens with O_TRUNC, which keeps old bytes out of a
    // new file.
    static std::atomic<uint64_t> next{1};
    return next.fetch_add(1);
}

}  // namespace

bool IsSafeCacheName(std::string_view name)
{
    // ".." is refused anywhere in the name, so "a..b" fails as well as "..".
    if (name.find('/') != std::string_view::npos || name.find('\\') != std::string_view::npos ||
        name.find('\0') != std::string_view::npos || name.find("..") != std::string_view::npos) {
        return false;
    }
    return IsValidPackageName(name);
}

// Walks the path part by part: for "a/b" it makes "a", then "a/b". Folders that already exist keep
// the mode they have.
std::string CreatePrivateDirectories(const fs::path& path)
{
    fs::path current;
    for (const fs::path& part : path) {
        current /= part;
        if (::mkdir(current.c_str(), 0700) == 0) {
            // mkdir applies the umask; the mode must be exactly owner-only.
            ::chmod(current.c_str(), 0700);
        } else if (errno != EEXIST) {
            return "cannot create folder " + current.string() + ": " + ErrnoText(errno);
        }
    }
    std::error_code error;
    // mkdir also gives EEXIST when a plain file has that name, so the finished path is checked to
    // be a folder.
    if (!fs::is_directory(path, error)) return path.string() + " is not a folder";
    return {};
}

std::string CacheFolder::Prepare() const
{
    for (const char* folder : {"manifests", "bundles", "tmp"}) {
        const fs::path path = root_ / folder;
        if (std::string error = CreatePrivateDirectories(path); !error.empty()) return error;
        // Adding a file to a folder takes both write and search permission on it.
        if (::access(path.c_str(), W_OK | X_OK) != 0) {
            return "the cache folder " + path.string() + " is not writable: " + ErrnoText(errno);
        }
    }
    std::error_code error;
    for (const fs::directory_entry& entry : fs::directory_iterator(root_ / "tmp", error)) {
        fs::remove(entry.path(), error);
    }
    return {};
}

std::optional<fs::path> CacheFolder::Under(std::string_view folder, std::string_view name) const
{
    if (!IsSafeCacheName(name)) return std::nullopt;
    return root_ / folder / fs::path(std::string(name));
}

std::optional<fs::path> CacheFolder::BundlePath(std::string_view file) const { return Under("bundles", file); }

std::optional<fs::path> CacheFolder::ManifestPath(std::string_view file) const { return Under("manifests", file); }

std::optional<fs::path> CacheFolder::TemporaryPath(std::string_view file) const
{
    if (!IsSafeCacheName(file)) return std::nullopt;
    // The seventh id for "game.bundle" gives "game.bundle.7.part", so two transfers of one file do
    // not share a path.
    return root_ / "tmp" / (std::string(file) + "." + std::to_string(NextTemporaryId()) + ".part");
}

// The temporary file lies under the same root as the target, so the rename can replace an old
// target in one step: a reader finds the old content or the new, not half of each.
std::string CacheFolder::WriteAtomically(const fs::path& target, std::string_view bytes) const
{
    const std::optional<fs::path> temporary = TemporaryPath(target.filename().string());
    if (!temporary) return "unsafe cache file name " + target.filename().string();
    const int fd = ::open(temporary->c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) return "cannot write " + temporary->string() + ": " + ErrnoText(errno);
    size_t written = 0;
    while (written < bytes.size()) {
        // write may take fewer bytes than asked, so the loop goes on from the first byte not yet
        // written.
        const ssize_t n = ::write(fd, bytes.data() + written, bytes.size() - written);
        if (n < 0) {
            if (errno == EINTR) continue;
            // The message is built before close and unlink, since either may change errno.
            const std::string error = "cannot write " + temporary->string() + ": " + ErrnoText(errno);
            ::close(fd);
            ::unlink(temporary->c_str());
            return error;
        }
        written += static_cast<size_t>(n);
    }
    // close can report a write error that came late, so the rename happens only after it succeeds.
    if (::close(fd) != 0 || ::rename(temporary->c_str(), target.c_str()) != 0) {
        const std::string error = "cannot store " + target.string() + ": " + ErrnoText(errno);
        ::unlink(temporary->c_str());
        return error;
    }
    return {};
}

std::vector<std::string> CacheFolder::BundleFiles() const
{
    std::vector<std::string> names;
    std::error_code error;
    for (const fs::directory_entry& entry : fs::directory_iterator(root_ / "bundles", error)) {
        if (entry.is_regular_file(error)) names.push_back(entry.path().filename().string());
    }
    return names;
}

std::unordered_set<std::string> CacheFolder::BundleEntryNames() const { return EntryNames(root_ / "bundles"); }

std::unordered_set<std::string> EntryNames(const fs::path& folder)
{
    std::unordered_set<std::string> names;
    std::error_code error;
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        names.insert(it->path().filename().string());
    }
    return names;
}

std::optional<std::string> ReadSmallFile(const fs::path& path, int64_t maxBytes, std::string* error)
{
    std::error_code code;
    const auto size = fs::file_size(path, code);
    if (code) {
        if (error) *error = "cannot read " + path.string() + ": " + code.message();
        return std::nullopt;
    }
    // A file of exactly maxBytes is accepted; a larger one is refused before memory is set aside
    // for it.
    if (static_cast<int64_t>(size) > maxBytes) {
        if (error) *error = path.string() + " is larger than " + std::to_string(maxBytes) + " bytes";
        return std::nullopt;
    }
    std::ifstream in(path, std::ios::binary);
    std::string bytes(static_cast<size_t>(size), '\0');
    // This fails if the file has become shorter since its size was taken. An empty file gives an
    // empty string, not nullopt.
    if (!in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()))) {
        if (error) *error = "cannot read " + path.string();
        return std::nullopt;
    }
    return bytes;
}

}  // namespace Engine::Assets
