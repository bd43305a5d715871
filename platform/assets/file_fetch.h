#pragma once
// FileFetch: downloads one package file with retries: attempt 1 from the
// main URL, attempt 2 from the fallback URL, then alternating, `attempts`
// in all, each with its own time-out. Every attempt is checked as it
// arrives (never more bytes than expected or allowed) and at its end (size
// and SHA-256 when the manifest lists them); a file target is written to a
// fresh temporary path and renamed to its final path only after it passed.
// A failed attempt leaves nothing behind. The body is hashed as it arrives
// (the file is never read back), and each attempt ends inside the web pump
// that reports its transfer (platform/web/web_transfer.h): a fetch is
// checked, stored or retried in the same pump, so its state is current for
// the code that runs after the pump.
// Threading: main thread only. Destroying a fetch stops it and removes its
// temporary file.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/assets/file_identity.h"
#include "platform/assets/remote_services.h"
#include "platform/assets/sha256.h"
#include "platform/web/web_transfer.h"

namespace Engine::Assets {

struct FetchTarget {
    std::string fileName;          // a checked package file name
    std::string query;             // appended to the URL ("?123"), or ""
    int64_t expectedSize = -1;     // -1: not known
    std::string expectedSha256;    // "": not checked
    int64_t maxBytes = 0;          // refuse bodies larger than this
    bool keepInMemory = false;     // keep the body for TakeBody()
    std::optional<std::filesystem::path> temporaryPath;  // with finalPath: write to a file
    std::optional<std::filesystem::path> finalPath;
};

class FileFetch {
public:
    enum class State { Running, Succeeded, Failed };

    // Starts the first attempt; a cache file that cannot be created fails
    // the fetch at once. `onEnded`, when set, runs once with the final state
    // when a transfer's end makes the fetch succeed or fail, inside the web
    // pump; it may start other fetches but must not destroy this one.
    FileFetch(std::shared_ptr<IRemoteServices> remoteServices, FetchTarget target, int32_t attempts,
              int32_t timeoutSeconds, std::function<void(State)> onEnded = nullptr);
    ~FileFetch();
    FileFetch(const FileFetch&) = delete;
    FileFetch& operator=(const FileFetch&) = delete;

    State GetState() const { return state_; }
    // The last attempt's error once failed.
    const std::string& Error() const { return error_; }
    // Bytes of the current attempt so far (all of them once succeeded).
    int64_t ReceivedBytes() const { return received_; }
    std::string TakeBody() { return std::move(body_); }
    // Of the stored file once a file target succeeded.
    const FileIdentity& StoredIdentity() const { return storedIdentity_; }
    const std::string& FileName() const { return target_.fileName; }

private:
    class Sink;

    void StartAttempt();
    // Takes a piece of the body; false (with `refusal_` set) refuses it.
    bool OnData(std::string_view chunk);
    // The current attempt's transfer ended: checks it, then succeeds, fails
    // or starts the next attempt.
    void OnAttemptEnded();
    // Checks a finished attempt; "" when it passed.
    std::string CheckAttempt();
    void EndAttempt();

    std::shared_ptr<IRemoteServices> remoteServices_;
    FetchTarget target_;
    int32_t attempts_;
    int32_t timeoutSeconds_;
    std::function<void(State)> onEnded_;
    int32_t attempt_ = 0;
    State state_ = State::Running;
    std::string error_;
    std::unique_ptr<WebTransfer> transfer_;
    int fd_ = -1;
    std::string refusal_;  // why OnData refused the body
    int64_t received_ = 0;
    Sha256 hash_;
    std::string body_;
    FileIdentity storedIdentity_;
};

}  // namespace Engine::Assets
