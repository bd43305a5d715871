/*
 * Converts between a UdpPacket and its datagram bytes; both directions use the same fixed offsets
 * and must change together.
 */
#include "network/transport/udp_packet.h"

#include <fmt/format.h>

#include <algorithm>

#include "network/bytes/byte_primitives.h"

namespace Orvane::Network {

using Orvane::ByteToolkit::BytePrimitives;
using Orvane::ByteToolkit::Endianness;

// Four data bytes give 13 bytes: cmd at 0, sid at 1 to 4, secret at 5 to 8, data from 9. A sid of
// 1 is stored as 01 00 00 00.
std::vector<uint8_t> UdpPacket::Encode(uint8_t cmd, int32_t sid, int32_t secret, std::span<const uint8_t> data)
{
    std::vector<uint8_t> bytes(HeaderSize + data.size());
    bytes[0] = cmd;
    BytePrimitives::GetBytes(bytes, 1, sid, Endianness::Little);
    BytePrimitives::GetBytes(bytes, 5, secret, Endianness::Little);
    std::copy(data.begin(), data.end(), bytes.begin() + HeaderSize);
    return bytes;
}

UdpPacket UdpPacket::Decode(std::span<const uint8_t> bytes)
{
    // Exactly 9 bytes is a valid packet with empty datas; 8 bytes throws.
    if (bytes.size() < static_cast<size_t>(HeaderSize)) {
        throw MalformedDatagramException(
            fmt::format("UDP datagram of {} bytes is shorter than its {}-byte header", bytes.size(), HeaderSize));
    }
    return UdpPacket(bytes[0], BytePrimitives::ToInt32(bytes, 1, Endianness::Little),
                     BytePrimitives::ToInt32(bytes, 5, Endianness::Little),
                     std::vector<uint8_t>(bytes.begin() + HeaderSize, bytes.end()));
}

}  // namespace Orvane::Network
