/*
 * Downloads one package file by running transfers one after another until an attempt passes its
 * checks or the attempts run out. StartAttempt resets the state and starts a transfer, whose body
 * reaches OnData through Sink and is written, hashed or kept in memory as the target asks. When it
 * ends, OnAttemptEnded has CheckAttempt judge and store the result, then succeeds, retries or
 * gives up. While fd_ is not -1, a temporary file is still open.
 */
#include "platform/assets/file_fetch.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/assets/package_names.h"

namespace Engine::Assets {

// Hands the body of the fetch's current attempt to OnData.
class FileFetch::Sink final : public DownloadHandler {
public:
    explicit Sink(FileFetch& fetch) : fetch_(fetch) {}
    bool ReceiveData(std::span<const uint8_t> data, std::string& error) override
    {
        if (fetch_.OnData({reinterpret_cast<const char*>(data.data()), data.size()})) return true;
        error = fetch_.refusal_;
        return false;
    }

private:
    FileFetch& fetch_;
};

FileFetch::FileFetch(std::shared_ptr<IRemoteServices> remoteServices, FetchTarget target, int32_t attempts,
                     int32_t timeoutSeconds, std::function<void(State)> onEnded)
    : remoteServices_(std::move(remoteServices)),
      target_(std::move(target)),
      attempts_(attempts < 1 ? 1 : attempts),
      timeoutSeconds_(timeoutSeconds),
      onEnded_(std::move(onEnded))
{
    StartAttempt();
}

FileFetch::~FileFetch()
{
    // The transfer goes first so that no more data can reach OnData while EndAttempt closes and
    // removes the file.
    transfer_.reset();
    EndAttempt();
}

void FileFetch::StartAttempt()
{
    ++attempt_;
    // A retry starts from nothing: bytes, hash state or a refusal left from the attempt before
    // would fail the checks of this one.
    received_ = 0;
    refusal_.clear();
    body_.clear();
    hash_.Reset();
    if (target_.temporaryPath) {
        fd_ = ::open(target_.temporaryPath->c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        if (fd_ < 0) {
            // A cache that cannot be written will not get better by retrying.
            state_ = State::Failed;
            error_ = "cannot write " + target_.temporaryPath->string() + ": " + std::strerror(errno);
            return;
        }
    }
    const std::string encoded = PercentEncode(target_.fileName);
    const bool fromMain = attempt_ % 2 == 1;
    const std::string url =
        (fromMain ? remoteServices_->GetRemoteMainURL(encoded) : remoteServices_->GetRemoteFallbackURL(encoded)) +
        target_.query;
    WebTransferOptions options;
    options.url = url;
    options.timeoutSeconds = timeoutSeconds_;
    options.downloadHandler = std::make_shared<Sink>(*this);
    // The transfer belongs to this fetch and is cancelled with it, so the
    // callback never outlives the fetch.
    options.onComplete = [this](const WebTransferOutcome&) { OnAttemptEnded(); };
    transfer_ = WebTransfer::Start(std::move(options));
}

bool FileFetch::OnData(std::string_view chunk)
{
    const int64_t limit = target_.expectedSize >= 0 ? target_.expectedSize : target_.maxBytes;
    // Checked before anything is stored, so the file never grows past the limit: with a limit of
    // 100 and 90 bytes received, a chunk of 20 is refused whole.
    if (received_ + static_cast<int64_t>(chunk.size()) > limit) {
        refusal_ = "the server sent more than the " + std::to_string(limit) + " bytes expected";
        return false;
    }
    if (fd_ >= 0) {
        size_t written = 0;
        // write may take fewer bytes than it was given or be interrupted by a signal, so the loop
        // goes on behind what is already written.
        while (written < chunk.size()) {
            const ssize_t n = ::write(fd_, chunk.data() + written, chunk.size() - written);
            if (n < 0) {
                if (errno == EINTR) continue;
                refusal_ = "cannot write " + target_.temporaryPath->string() + ": " + std::strerror(errno);
                return false;
            }
            written += static_cast<size_t>(n);
        }
    }
    received_ += static_cast<int64_t>(chunk.size());
    if (!target_.expectedSha256.empty()) hash_.Update(chunk);
    if (target_.keepInMemory) body_.append(chunk);
    return true;
}

std::string FileFetch::CheckAttempt()
{
    // A refusal comes first because it also ends the transfer, whose own outcome would say less
    // about the cause.
    if (!refusal_.empty()) return refusal_;
    const WebTransferOutcome& outcome = transfer_->Outcome();
    if (outcome.result == WebRequestResult::ProtocolError) return "HTTP " + std::to_string(outcome.responseCode);
    if (outcome.result != WebRequestResult::Success) {
        return EnumName(outcome.result) + (outcome.error.empty() ? "" : ": " + outcome.error);
    }
    if (outcome.responseCode != 200) return "unexpected HTTP status " + std::to_string(outcome.responseCode);
    if (target_.expectedSize >= 0 && received_ != target_.expectedSize) {
        return "received " + std::to_string(received_) + " bytes, the manifest lists " +
               std::to_string(target_.expectedSize);
    }
    if (!target_.expectedSha256.empty() && hash_.FinishHex() != target_.expectedSha256) {
        return "SHA-256 of the download differs from the manifest";
    }
    if (fd_ >= 0) {
        // Taken out of fd_ so that EndAttempt cannot close it a second time. The close comes
        // before the rename because it can still report a write error, and such a file must not
        // get the final name.
        const int fd = std::exchange(fd_, -1);
        struct stat info {};
        const bool stored = ::fstat(fd, &info) == 0;
        if (::close(fd) != 0 || !stored || ::rename(target_.temporaryPath->c_str(), target_.finalPath->c_str()) != 0) {
            return "cannot store " + target_.finalPath->string() + ": " + std::strerror(errno);
        }
        storedIdentity_ = IdentityOf(info);  // a rename keeps the inode and the modification time
    }
    return {};
}

void FileFetch::EndAttempt()
{
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
    }
    // The state is still Running while a failed attempt is cleaned up, so its file goes; after
    // success the file already has its final name.
    if (target_.temporaryPath && state_ != State::Succeeded) ::unlink(target_.temporaryPath->c_str());
}

void FileFetch::OnAttemptEnded()
{
    std::string error = CheckAttempt();
    transfer_.reset();
    if (error.empty()) {
        state_ = State::Succeeded;
    } else {
        EndAttempt();
        if (attempt_ >= attempts_) {
            state_ = State::Failed;
            error_ = std::move(error);
            body_.clear();
        } else {
            StartAttempt();
        }
    }
    // After a retry has begun the state is Running and nobody is told yet. A retry that could not
    // open its file has set Failed and is reported here.
    if (state_ != State::Running && onEnded_) onEnded_(state_);
}

}  // namespace Engine::Assets
