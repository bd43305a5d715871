#pragma once
// The KCP segment header as it travels on the wire: 24 bytes, every field
// little-endian, followed by `length` bytes of data. One datagram carries one
// or more segments back to back. The layout is described in docs/kcp.md.
//
// Pure value types and functions: safe from any thread.

#include <cstddef>
#include <cstdint>
#include <span>

namespace Engine::Kcp {

enum class Command : uint8_t {
    Push = 81,        // data
    Ack = 82,         // acknowledges one pushed segment
    WindowAsk = 83,   // asks the peer to tell its receive window
    WindowTell = 84,  // tells the peer our receive window
};

inline constexpr size_t HeaderSize = 24;

struct SegmentHeader {
    uint32_t conversation = 0;
    Command command = Command::Push;  // may hold an unknown value after decoding
    uint8_t fragment = 0;             // fragments of the message still to come after this one
    uint16_t window = 0;              // sender's free receive window, in segments
    uint32_t timestamp = 0;           // sender's clock; an ACK echoes the pushed segment's
    uint32_t sequence = 0;
    uint32_t unacknowledged = 0;      // sender's next expected sequence number
    uint32_t length = 0;              // data bytes after the header
};

bool IsKnownCommand(Command command);

// Writes the 24 header bytes.
void EncodeHeader(const SegmentHeader& header, std::span<uint8_t, HeaderSize> out);
// Reads the 24 header bytes; checks nothing.
SegmentHeader DecodeHeader(std::span<const uint8_t, HeaderSize> in);

// `later - earlier` for sequence numbers and millisecond clocks that wrap at
// 2^32: positive when `later` is ahead by less than 2^31.
constexpr int32_t WrappingDifference(uint32_t later, uint32_t earlier)
{
    return static_cast<int32_t>(later - earlier);  // modular conversion since C++20
}

}  // namespace Engine::Kcp
