#pragma once
// FrameEcho: the answering side of a message session's byte stream, for our
// loopback test servers (TCP, stable connection, WebSocket, UDP). It reads
// the client's outgoing frames (4-byte little-endian header, sequence byte,
// int16 message id, fields) and answers each with one incoming frame of one
// record: the reply id it was made with, then the same fields. A Ping with
// serial n thus comes back as a Score of value n, a one-text request as a
// Notice of that text.
//
// It reads the frames with its own code, not the library's, so a codec
// fault is not mirrored on both sides. Plain frames only: a compressed
// frame's block is answered as if it were fields.
//
// Threading: not thread-safe; one thread at a time feeds one echo. Keep one
// per client stream, since a frame may arrive in pieces.

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace Orvane::Network::Testing {

class FrameEcho {
public:
    explicit FrameEcho(int16_t replyId) : replyId_(replyId) {}

    // Takes the next stream bytes; returns the replies to the frames they
    // completed, back to back (empty while a frame is still incomplete).
    std::vector<uint8_t> Feed(std::span<const uint8_t> bytes)
    {
        pending_.insert(pending_.end(), bytes.begin(), bytes.end());
        std::vector<uint8_t> replies;
        size_t at = 0;
        while (pending_.size() - at >= HeaderSize) {
            const uint32_t header = pending_[at] | (pending_[at + 1] << 8) | (pending_[at + 2] << 16) |
                                    (uint32_t{pending_[at + 3]} << 24);
            const size_t length = header & LengthMask;
            if (pending_.size() - at - HeaderSize < length) break;
            // Payload: sequence byte, int16 id, fields.
            const size_t fieldsAt = at + HeaderSize + 3;
            const size_t fieldsLength = length >= 3 ? length - 3 : 0;
            const auto replyLength = static_cast<uint32_t>(2 + fieldsLength);
            for (int shift = 0; shift < 32; shift += 8) replies.push_back(static_cast<uint8_t>(replyLength >> shift));
            replies.push_back(static_cast<uint8_t>(replyId_));
            replies.push_back(static_cast<uint8_t>(static_cast<uint16_t>(replyId_) >> 8));
            replies.insert(replies.end(), pending_.begin() + static_cast<std::ptrdiff_t>(fieldsAt),
                           pending_.begin() + static_cast<std::ptrdiff_t>(fieldsAt + fieldsLength));
            at += HeaderSize + length;
            ++framesSeen_;
        }
        pending_.erase(pending_.begin(), pending_.begin() + static_cast<std::ptrdiff_t>(at));
        return replies;
    }

    // Whole frames read so far.
    uint64_t FramesSeen() const noexcept { return framesSeen_; }

private:
    static constexpr size_t HeaderSize = 4;
    static constexpr uint32_t LengthMask = 0x3FFFFFFFu;

    const int16_t replyId_;
    std::vector<uint8_t> pending_;
    uint64_t framesSeen_ = 0;
};

}  // namespace Orvane::Network::Testing
