#pragma once
// FileIdentity: what identifies one version of a local file between checks
// (size, modification time, inode). A verified file is trusted as valid
// only while its identity is the one it had when it was verified; the
// identity is taken from the descriptor that was verified or written, so a
// file swapped in by path afterwards never inherits the trust.

#include <sys/stat.h>
#include <sys/types.h>

#include <cstdint>

namespace Engine::Assets {

struct FileIdentity {
    int64_t size = -1;
    int64_t modifiedNanoseconds = 0;
    ino_t inode = 0;

    bool operator==(const FileIdentity&) const = default;
};

inline FileIdentity IdentityOf(const struct stat& info)
{
    return {static_cast<int64_t>(info.st_size),
            static_cast<int64_t>(info.st_mtim.tv_sec) * 1'000'000'000 + info.st_mtim.tv_nsec, info.st_ino};
}

}  // namespace Engine::Assets
