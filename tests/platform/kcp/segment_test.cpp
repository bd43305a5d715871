/*
 * Pins down the wire header's byte layout, the set of valid command values and the sequence
 * comparison that survives a 32-bit wrap.
 */
#include "platform/kcp/segment.h"

#include <gtest/gtest.h>

#include <climits>

#include "tests/platform/kcp/kcp_test_support.h"

namespace Engine::Kcp::Testing {
namespace {

TEST(KcpSegment, DecodesEveryFieldLittleEndian)
{
    // Bytes differ within the fields where order shows: 01 02 03 04 must read as 0x04030201, and
    // ff 00 as 0x00ff.
    const Bytes bytes = FromHex("01 02 03 04 52 7e ff 00 10 20 30 40 ff ff ff ff 00 00 00 80 09 00 00 00");
    const SegmentHeader header = DecodeHeader(std::span<const uint8_t, HeaderSize>(bytes.data(), HeaderSize));

    EXPECT_EQ(header.conversation, 0x04030201u);
    EXPECT_EQ(header.command, Command::Ack);
    EXPECT_EQ(header.fragment, 0x7e);
    EXPECT_EQ(header.window, 0x00ff);
    EXPECT_EQ(header.timestamp, 0x40302010u);
    EXPECT_EQ(header.sequence, 0xffffffffu);
    EXPECT_EQ(header.unacknowledged, 0x80000000u);
    EXPECT_EQ(header.length, 9u);
    EXPECT_EQ(EncodeSegment(header), bytes);
}

TEST(KcpSegment, KnowsExactlyTheFourCommands)
{
    // Walks the whole byte range; 81 to 84 are push, ack, window ask and window tell.
    for (int value = 0; value < 256; ++value) {
        const bool known = value >= 81 && value <= 84;
        EXPECT_EQ(IsKnownCommand(static_cast<Command>(value)), known) << value;
    }
}

TEST(KcpSegment, WrappingDifferenceOrdersAcrossTheWrap)
{
    struct Case {
        uint32_t later, earlier;
        int32_t difference;
    };
    // 1 minus 0xFFFFFFFF is 2 modulo 2^32, so 1 counts as later. At a distance of exactly 2^31 the
    // result is INT32_MIN.
    const Case cases[] = {
        {5, 3, 2},
        {3, 5, -2},
        {1, 0xFFFFFFFFu, 2},
        {0xFFFFFFFFu, 1, -2},
        {0x7FFFFFFFu, 0, INT32_MAX},
        {0x80000000u, 0, INT32_MIN},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(WrappingDifference(c.later, c.earlier), c.difference) << c.later << " - " << c.earlier;
    }
}

}  // namespace
}  // namespace Engine::Kcp::Testing
