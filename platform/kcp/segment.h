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

// Inline: every segment in and out passes through these.
namespace Detail {
inline void Put16(uint8_t* out, uint16_t value)
{
    out[0] = static_cast<uint8_t>(value);
    out[1] = static_cast<uint8_t>(value >> 8);
}

inline void Put32(uint8_t* out, uint32_t value)
{
    for (int i = 0; i < 4; ++i) {
        out[i] = static_cast<uint8_t>(value >> (8 * i));
    }
}

inline uint16_t Get16(const uint8_t* in) { return static_cast<uint16_t>(in[0] | (in[1] << 8)); }

inline uint32_t Get32(const uint8_t* in)
{
    return static_cast<uint32_t>(in[0]) | (static_cast<uint32_t>(in[1]) << 8) |
           (static_cast<uint32_t>(in[2]) << 16) | (static_cast<uint32_t>(in[3]) << 24);
}
}  // namespace Detail

inline bool IsKnownCommand(Command command)
{
    switch (command) {
    case Command::Push:
    case Command::Ack:
    case Command::WindowAsk:
    case Command::WindowTell:
        return true;
    }
    return false;
}

// Writes the 24 header bytes.
inline void EncodeHeader(const SegmentHeader& header, std::span<uint8_t, HeaderSize> out)
{
    uint8_t* p = out.data();
    Detail::Put32(p, header.conversation);
    p[4] = static_cast<uint8_t>(header.command);
    p[5] = header.fragment;
    Detail::Put16(p + 6, header.window);
    Detail::Put32(p + 8, header.timestamp);
    Detail::Put32(p + 12, header.sequence);
    Detail::Put32(p + 16, header.unacknowledged);
    Detail::Put32(p + 20, header.length);
}

// Reads the 24 header bytes; checks nothing.
inline SegmentHeader DecodeHeader(std::span<const uint8_t, HeaderSize> in)
{
    const uint8_t* p = in.data();
    SegmentHeader header;
    header.conversation = Detail::Get32(p);
    header.command = static_cast<Command>(p[4]);
    header.fragment = p[5];
    header.window = Detail::Get16(p + 6);
    header.timestamp = Detail::Get32(p + 8);
    header.sequence = Detail::Get32(p + 12);
    header.unacknowledged = Detail::Get32(p + 16);
    header.length = Detail::Get32(p + 20);
    return header;
}

// `later - earlier` for sequence numbers and millisecond clocks that wrap at
// 2^32: positive when `later` is ahead by less than 2^31.
constexpr int32_t WrappingDifference(uint32_t later, uint32_t earlier)
{
    return static_cast<int32_t>(later - earlier);  // modular conversion since C++20
}

}  // namespace Engine::Kcp
