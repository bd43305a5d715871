#pragma once
// UdpPacket: one datagram of the UDP session protocol, in both directions.
//
//   offset 0  cmd     u8      a UdpSession::CMD_* command
//   offset 1  sid     int32   little-endian session id
//   offset 5  secret  int32   little-endian session token (-1 in the client's SYN)
//   offset 9  datas   the command's data, may be empty
//
// docs/udp.md describes the commands and the handshake.
//
// Immutable-by-convention value type; any thread.

#include <cstdint>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

namespace Orvane::Network {

// A datagram (or a command's data) too short for what it must carry. Raised
// by UdpPacket::Decode and by UdpSession::OnPacket; the UDP socket writes it
// as a warning and stops receiving.
class MalformedDatagramException : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct UdpPacket {
    static constexpr int32_t HeaderSize = 9;

    UdpPacket() = default;
    UdpPacket(uint8_t cmd, int32_t sid, int32_t secret, std::vector<uint8_t> data)
        : cmd(cmd), sid(sid), secret(secret), datas(std::move(data))
    {
    }

    // A new datagram of HeaderSize + data.size() bytes.
    static std::vector<uint8_t> Encode(uint8_t cmd, int32_t sid, int32_t secret, std::span<const uint8_t> data);
    // Reads the header and copies the rest into datas. Throws
    // MalformedDatagramException for fewer than HeaderSize bytes.
    static UdpPacket Decode(std::span<const uint8_t> bytes);

    uint8_t cmd = 0;
    int32_t sid = 0;
    int32_t secret = 0;
    std::vector<uint8_t> datas;
};

}  // namespace Orvane::Network
