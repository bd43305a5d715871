#pragma once
// Framing constants of the wire format (see docs/network-wire.md).
//
// A frame is a 4-byte little-endian header and a payload. Header bits 0-29
// hold the payload length L, bit 30 marks a compressed payload, bit 31 is
// always 0.

#include <cstdint>

namespace Orvane::Network {

struct Const {
    Const() = delete;

    // Initial size and growth step of frame, compression and receive buffers.
    static constexpr int32_t COMMON_BUFFER_LEN = 1024;
    static constexpr int32_t HEADER_SIZE = 4;
    // Bit position of the compression flag.
    static constexpr int32_t HEADER_SHIFT = 30;
    // The compression flag, ORed into a compressed frame's header.
    static constexpr int32_t PACK_SIZE_MASK = 0x40000000;
    // ANDed with a header to get the payload length; clears bit 30 only.
    static constexpr int32_t UNPACK_SIZE_MASK = static_cast<int32_t>(0xBFFFFFFFu);
    // The largest payload length the header can carry (bits 0-29).
    static constexpr int32_t MAX_PAYLOAD_LENGTH = 0x3FFFFFFF;
};

}  // namespace Orvane::Network
