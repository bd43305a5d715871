#include "platform/assets/file_check.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace Engine::Assets {

namespace {
constexpr int64_t kChunkBytes = 256 * 1024;
}

FileCheck::FileCheck(std::filesystem::path path, int64_t expectedSize, std::string expectedSha256, bool keepBytes)
    : path_(std::move(path)), expectedSize_(expectedSize), expectedSha256_(std::move(expectedSha256)), keepBytes_(keepBytes)
{
}

FileCheck::~FileCheck()
{
    if (fd_ >= 0) ::close(fd_);
}

void FileCheck::Finish(std::string error)
{
    // Resetting fd_ keeps the destructor from closing the descriptor twice.
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    done_ = true;
    error_ = std::move(error);
    // A failed check gives up its bytes, so TakeBytes cannot hand out content that did not match.
    if (!error_.empty()) bytes_.clear();
}

bool FileCheck::Step(int64_t& budget)
{
    if (done_) return true;
    if (!opened_) {
        opened_ = true;
        fd_ = ::open(path_.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd_ < 0) {
            Finish(errno == ENOENT ? "missing" : std::string("cannot open: ") + std::strerror(errno));
            return true;
        }
        struct stat info {};
        if (::fstat(fd_, &info) != 0 || !S_ISREG(info.st_mode)) {
            Finish("not a regular file");
            return true;
        }
        if (info.st_size != expectedSize_) {
            Finish("size " + std::to_string(info.st_size) + " differs from the manifest's " + std::to_string(expectedSize_));
            return true;
        }
        identity_ = IdentityOf(info);
        if (keepBytes_) bytes_.reserve(static_cast<size_t>(expectedSize_));
    }
    if (buffer_.empty()) buffer_.resize(static_cast<size_t>(std::min(kChunkBytes, std::max<int64_t>(expectedSize_, 1))));
    char* buffer = buffer_.data();
    while (budget > 0) {
        const ssize_t n = ::read(fd_, buffer, static_cast<size_t>(std::min<int64_t>(budget, static_cast<int64_t>(buffer_.size()))));
        if (n < 0) {
            if (errno == EINTR) continue;
            Finish(std::string("read error: ") + std::strerror(errno));
            return true;
        }
        if (n == 0) break;
        budget -= n;
        read_ += n;
        if (read_ > expectedSize_) {
            Finish("the file grew while it was read");
            return true;
        }
        hash_.Update(buffer, static_cast<size_t>(n));
        if (keepBytes_) bytes_.append(buffer, static_cast<size_t>(n));
    }
    if (read_ < expectedSize_ && budget <= 0) return false;
    if (read_ != expectedSize_) {
        Finish("the file shrank while it was read");
    } else if (hash_.FinishHex() != expectedSha256_) {
        Finish("SHA-256 differs from the manifest");
    } else {
        Finish({});
    }
    return true;
}

}  // namespace Engine::Assets
