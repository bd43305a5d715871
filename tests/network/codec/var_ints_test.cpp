#include "network/codec/var_ints.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

#include "platform/core/exceptions.h"
#include "tests/network/codec/wire_test_support.h"

namespace Orvane::Network {
namespace {

using Testing::Bytes;
using Testing::Readable;

struct Int32Case {
    int32_t value;
    Bytes expected;
};

class VarIntsInt32 : public ::testing::TestWithParam<Int32Case> {};

TEST_P(VarIntsInt32, ZigZagVarintBytes)
{
    ByteToolkit::ByteBuffer buffer(1);
    EXPECT_EQ(VarInts::WriteInt(buffer, GetParam().value), static_cast<int32_t>(GetParam().expected.size()));
    EXPECT_EQ(Readable(buffer), GetParam().expected);
    EXPECT_EQ(VarInts::ReadInt(buffer), GetParam().value);
    EXPECT_EQ(buffer.length(), 0);
}

INSTANTIATE_TEST_SUITE_P(Cases, VarIntsInt32,
                         ::testing::Values(Int32Case{0, {0x00}}, Int32Case{-1, {0x01}}, Int32Case{1, {0x02}},
                                           Int32Case{-64, {0x7F}}, Int32Case{64, {0x80, 0x01}},
                                           Int32Case{std::numeric_limits<int32_t>::max(), {0xFE, 0xFF, 0xFF, 0xFF, 0x0F}},
                                           Int32Case{std::numeric_limits<int32_t>::min(),
                                                     {0xFF, 0xFF, 0xFF, 0xFF, 0x0F}}));

struct Int64Case {
    int64_t value;
    Bytes expected;
};

class VarIntsInt64 : public ::testing::TestWithParam<Int64Case> {};

TEST_P(VarIntsInt64, ZigZagVarintBytes)
{
    ByteToolkit::ByteBuffer buffer(1);
    EXPECT_EQ(VarInts::WriteLong(buffer, GetParam().value), static_cast<int32_t>(GetParam().expected.size()));
    EXPECT_EQ(Readable(buffer), GetParam().expected);
    EXPECT_EQ(VarInts::ReadLong(buffer), GetParam().value);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, VarIntsInt64,
    ::testing::Values(Int64Case{0, {0x00}}, Int64Case{-1, {0x01}}, Int64Case{int64_t{1} << 32, {0x80, 0x80, 0x80, 0x80, 0x20}},
                      Int64Case{std::numeric_limits<int64_t>::max(),
                                {0xFE, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x01}},
                      Int64Case{std::numeric_limits<int64_t>::min(),
                                {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x01}}));

TEST(VarInts, UnsignedFormsSkipZigZag)
{
    ByteToolkit::ByteBuffer buffer(1);
    EXPECT_EQ(VarInts::WriteUnsignedInt(buffer, 300u), 2);
    EXPECT_EQ(VarInts::WriteUnsignedLong(buffer, std::numeric_limits<uint64_t>::max()), 10);
    EXPECT_EQ(Readable(buffer),
              (Bytes{0xAC, 0x02, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x01}));
    EXPECT_EQ(VarInts::ReadUnsignedInt(buffer), 300u);
    EXPECT_EQ(VarInts::ReadUnsignedLong(buffer), std::numeric_limits<uint64_t>::max());
}

TEST(VarInts, FifthByteBitsAbove31AreDroppedOnNarrowing)
{
    ByteToolkit::ByteBuffer buffer = ByteToolkit::ByteBuffer(ByteToolkit::SharedArray<uint8_t>::CopyOf(
                                                                 Bytes{0xFE, 0xFF, 0xFF, 0xFF, 0x7F}),
                                                             0, 5);
    EXPECT_EQ(VarInts::ReadUnsignedInt(buffer), 0xFFFFFFFEu);
}

TEST(VarInts, DecodeFailures)
{
    struct Bad {
        Bytes bytes;
        int32_t maxBits;
        const char* message;
    };
    const Bad cases[] = {
        {{0x80, 0x80, 0x80, 0x80, 0x80, 0x00}, 32, "VarLong is too large"},
        {Bytes(10, 0x80), 64, "VarLong is too large"},
        {{0x80, 0x80}, 32, "Not enough data to read."},
        {{}, 64, "Not enough data to read."},
    };
    for (const Bad& c : cases) {
        ByteToolkit::ByteBuffer buffer(8);
        Testing::Append(buffer, c.bytes);
        try {
            VarInts::Decode(buffer, c.maxBits);
            ADD_FAILURE() << c.message;
        } catch (const Engine::InvalidOperationException& e) {
            EXPECT_STREQ(e.what(), c.message);
        }
    }
}

}  // namespace
}  // namespace Orvane::Network
