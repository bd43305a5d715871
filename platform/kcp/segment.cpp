/*
 * Converts a segment header to and from its wire bytes with explicit shifts, so the result does
 * not depend on the machine's byte order or struct padding. Encoding and decoding use the same
 * fixed offsets and must change together; neither judges the values, which is left to the caller
 * and IsKnownCommand.
 */
#include "platform/kcp/segment.h"

namespace Engine::Kcp {
namespace {

void Put16(uint8_t* out, uint16_t value)
{
    out[0] = static_cast<uint8_t>(value);
    out[1] = static_cast<uint8_t>(value >> 8);
}

void Put32(uint8_t* out, uint32_t value)
{
    for (int i = 0; i < 4; ++i) {
        out[i] = static_cast<uint8_t>(value >> (8 * i));
    }
}

uint16_t Get16(const uint8_t* in)
{
    // The bytes 0x34, 0x12 give 0x1234.
    return static_cast<uint16_t>(in[0] | (in[1] << 8));
}

uint32_t Get32(const uint8_t* in)
{
    // Each byte is widened to unsigned before shifting; as a promoted int, 0x80 shifted by 24
    // would land in the sign bit.
    return static_cast<uint32_t>(in[0]) | (static_cast<uint32_t>(in[1]) << 8) |
           (static_cast<uint32_t>(in[2]) << 16) | (static_cast<uint32_t>(in[3]) << 24);
}

}  // namespace

bool IsKnownCommand(Command command)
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

void EncodeHeader(const SegmentHeader& header, std::span<uint8_t, HeaderSize> out)
{
    uint8_t* p = out.data();
    Put32(p, header.conversation);
    p[4] = static_cast<uint8_t>(header.command);
    p[5] = header.fragment;
    Put16(p + 6, header.window);
    Put32(p + 8, header.timestamp);
    Put32(p + 12, header.sequence);
    Put32(p + 16, header.unacknowledged);
    Put32(p + 20, header.length);
}

SegmentHeader DecodeHeader(std::span<const uint8_t, HeaderSize> in)
{
    const uint8_t* p = in.data();
    SegmentHeader header;
    header.conversation = Get32(p);
    // Any byte value may result, so callers must check it with IsKnownCommand.
    header.command = static_cast<Command>(p[4]);
    header.fragment = p[5];
    header.window = Get16(p + 6);
    header.timestamp = Get32(p + 8);
    header.sequence = Get32(p + 12);
    header.unacknowledged = Get32(p + 16);
    header.length = Get32(p + 20);
    return header;
}

}  // namespace Engine::Kcp
