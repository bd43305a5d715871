#pragma once
// FileCheck: verifies a local file (cached or built-in bundle) against the
// size and SHA-256 a signed manifest lists, reading it in chunks so that a
// large file is spread over several updates instead of blocking a frame.
// With `keepBytes` the verified bytes are kept for the caller (a load reads
// a bundle once: the bytes it parses are the bytes it hashed).
// Threading: main thread only. The file is closed when the check ends or
// the object is destroyed.

#include <cstdint>
#include <filesystem>
#include <string>

#include "platform/assets/file_identity.h"
#include "platform/assets/sha256.h"

namespace Engine::Assets {

class FileCheck {
public:
    FileCheck(std::filesystem::path path, int64_t expectedSize, std::string expectedSha256, bool keepBytes);
    ~FileCheck();
    FileCheck(const FileCheck&) = delete;
    FileCheck& operator=(const FileCheck&) = delete;

    // Reads up to `budget` bytes (taking them off the budget); true once the
    // check has ended.
    bool Step(int64_t& budget);

    bool IsDone() const { return done_; }
    bool Passed() const { return done_ && error_.empty(); }
    // Why the file did not pass: missing, wrong size, wrong hash, read error.
    const std::string& Error() const { return error_; }
    std::string TakeBytes() { return std::move(bytes_); }
    // Of the file that was read, once it passed.
    const FileIdentity& Identity() const { return identity_; }

private:
    void Finish(std::string error);

    std::filesystem::path path_;
    int64_t expectedSize_;
    std::string expectedSha256_;
    bool keepBytes_;
    int fd_ = -1;
    bool opened_ = false;
    bool done_ = false;
    int64_t read_ = 0;
    Sha256 hash_;
    std::string buffer_;  // one read chunk
    std::string bytes_;
    std::string error_;
    FileIdentity identity_;
};

}  // namespace Engine::Assets
