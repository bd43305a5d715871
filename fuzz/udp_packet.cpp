// Peer-controlled datagrams through the UDP packet decoder into a datagram
// session. The first input byte picks the session's starting point (after
// Connect, after the server's ACK, or established with KCP data in
// flight); the rest is a sequence of records: one byte of clock advance
// (ms), a little-endian u16 length, then that many datagram bytes (fewer at
// the end). Each record is decoded, handed to OnPacket and followed by an
// Update. MalformedDatagramException is the expected refusal of short
// datagrams and short SYN/PONG data; any other exception, a sanitizer
// report, an output datagram that does not decode or a DAT above 1209
// bytes, or an empty delivered message is a bug.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <vector>

#include "network/transport/udp_packet.h"
#include "network/transport/udp_session.h"
#include "platform/core/log.h"

using Orvane::Network::MalformedDatagramException;
using Orvane::Network::UdpPacket;
using Orvane::Network::UdpSession;

namespace {

// Fixed so that corpus inputs can carry the matching ids: the provisional id is the
// clock at Connect.
constexpr int32_t ConnectAt = 1000;
constexpr int32_t NewId = 8192;
constexpr int32_t Token = 0x77;
constexpr size_t MaxDatagram = 9 + 1200;

void Require(bool condition)
{
    if (!condition) {
        std::abort();
    }
}

std::vector<uint8_t> Le32(int32_t value)
{
    const auto bits = static_cast<uint32_t>(value);
    return {static_cast<uint8_t>(bits), static_cast<uint8_t>(bits >> 8), static_cast<uint8_t>(bits >> 16),
            static_cast<uint8_t>(bits >> 24)};
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    Engine::Log::SetConsoleEnabled(false);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0) {
        return 0;
    }
    int32_t now = ConnectAt;
    UdpSession session([&now] { return now; }, [] { return UdpSession::WallClockTime{1, 2, 3, 4}; });
    session.outputHandler = [](std::span<const uint8_t> datagram) {
        const UdpPacket packet = UdpPacket::Decode(datagram);
        Require(packet.cmd != UdpSession::CMD_DAT || datagram.size() <= MaxDatagram);
    };
    session.readableCallback = [](std::span<const uint8_t> message) { Require(!message.empty()); };

    session.Connect();
    const int start = data[0] % 3;
    if (start >= 1) {
        session.OnPacket(UdpPacket(UdpSession::CMD_ACK, ConnectAt, Token, {1, 2, 3, 4}));
    }
    if (start == 2) {
        session.OnPacket(UdpPacket(UdpSession::CMD_SYN, ConnectAt, Token, Le32(NewId)));
        Require(session.state() == UdpSession::STATE::ESTABLISHED);
        // Data in flight for acknowledgements to act on: short messages and
        // one of three chunks' worth.
        for (int i = 0; i < 20; ++i) {
            session.Write(std::vector<uint8_t>(10, 's'));
        }
        session.WriteAndFlush(std::vector<uint8_t>(3 * 65536 + 5, 'f'));
    }

    size_t at = 1;
    while (at + 3 <= size) {
        now += data[at];
        const size_t length = std::min<size_t>(data[at + 1] | (data[at + 2] << 8), size - at - 3);
        at += 3;
        try {
            session.OnPacket(UdpPacket::Decode(std::span<const uint8_t>(data + at, length)));
        } catch (const MalformedDatagramException&) {
        }
        at += length;
        session.Update();
    }
    session.Close(true);
    return 0;
}
