#pragma once
// DownloadHandler: where a transfer puts the response body as it arrives.
// DownloadHandlerBuffer keeps it in memory (the body of a WebRequest); the
// asset downloads write theirs to files.
//
// The handler sees the body of the final response only (redirect bodies are
// skipped), whatever its status: a 404 page arrives like any other body.
//
// Threading: main thread only; ReceiveData runs inside the per-frame web
// pump and must not destroy the transfer that calls it.

#include <cstdint>
#include <span>
#include <string>

namespace Engine {

class DownloadHandler {
public:
    DownloadHandler() = default;
    virtual ~DownloadHandler() = default;
    DownloadHandler(const DownloadHandler&) = delete;
    DownloadHandler& operator=(const DownloadHandler&) = delete;

    // Takes the next piece of the body. Returning false stops the transfer
    // with a DataProcessingError whose error text is `error`.
    virtual bool ReceiveData(std::span<const uint8_t> data, std::string& error) = 0;
};

// Buffers the body in memory, refusing bodies larger than a cap so that a
// misbehaving server cannot exhaust memory.
class DownloadHandlerBuffer final : public DownloadHandler {
public:
    static constexpr int64_t kDefaultMaxBytes = 16 * 1024 * 1024;

    explicit DownloadHandlerBuffer(int64_t maxBytes = kDefaultMaxBytes) : maxBytes_(maxBytes) {}

    bool ReceiveData(std::span<const uint8_t> data, std::string& error) override;

    // The bytes received so far, as text.
    const std::string& Text() const { return text_; }
    int64_t MaxBytes() const { return maxBytes_; }

private:
    int64_t maxBytes_;
    std::string text_;
};

}  // namespace Engine
