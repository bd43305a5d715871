/*
 * Pins the byte layout of a datagram: one command byte, then id and token as 32-bit little-endian
 * integers, then the data, so the header takes 9 bytes. Encode and Decode are each checked against
 * literal bytes, not against each other, so an error made the same way in both would still show.
 * Decode accepts a bare header but throws on anything shorter.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "network/transport/udp_packet.h"

namespace Orvane::Network {
namespace {

using Bytes = std::vector<uint8_t>;

TEST(UdpPacketTest, EncodeWritesCommandIdAndTokenLittleEndianThenData)
{
    // 1234 is 0x04D2 and goes out as D2 04 00 00; the token -1 becomes four FF bytes.
    const struct {
        uint8_t cmd;
        int32_t sid;
        int32_t secret;
        Bytes data;
        Bytes expected;
    } cases[] = {
        {1, 1234, -1, {0x15, 0x38, 0x22, 0x0C},
         {0x01, 0xD2, 0x04, 0x00, 0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0x15, 0x38, 0x22, 0x0C}},
        {3, 0x01020304, 0, {}, {0x03, 0x04, 0x03, 0x02, 0x01, 0x00, 0x00, 0x00, 0x00}},
        {7, INT32_MIN, INT32_MAX, {0xAA}, {0x07, 0x00, 0x00, 0x00, 0x80, 0xFF, 0xFF, 0xFF, 0x7F, 0xAA}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(UdpPacket::Encode(c.cmd, c.sid, c.secret, c.data), c.expected) << int(c.cmd);
    }
}

TEST(UdpPacketTest, DecodeReadsTheHeaderAndCopiesTheRest)
{
    const Bytes datagram = {0x05, 0xFE, 0xFF, 0xFF, 0xFF, 0x0D, 0xF0, 0xAD, 0x0B, 0x01, 0x02, 0x03};
    const UdpPacket packet = UdpPacket::Decode(datagram);
    EXPECT_EQ(packet.cmd, 5);
    EXPECT_EQ(packet.sid, -2);
    EXPECT_EQ(packet.secret, 0x0BADF00D);
    EXPECT_EQ(packet.datas, (Bytes{0x01, 0x02, 0x03}));

    const UdpPacket headerOnly = UdpPacket::Decode(Bytes(datagram.begin(), datagram.begin() + 9));
    EXPECT_TRUE(headerOnly.datas.empty());
}

TEST(UdpPacketTest, DecodeRefusesDatagramsShorterThanTheHeader)
{
    const Bytes full = {0x05, 1, 2, 3, 4, 5, 6, 7, 8};
    // Sizes 0 to 8 must throw; 9 is the smallest that decodes.
    for (size_t size = 0; size < full.size(); ++size) {
        EXPECT_THROW(UdpPacket::Decode(std::span<const uint8_t>(full.data(), size)), MalformedDatagramException)
            << size;
    }
}

}  // namespace
}  // namespace Orvane::Network
