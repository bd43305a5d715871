/*
 * Checks the binary read and write buffer through its public calls and through its head, tail and
 * array fields. Typed writes add bytes at the tail and reads take them from the head, so a test
 * writes, compares the raw bytes between the two, then reads back in the same order. Byte order,
 * strings, big integers and growth are covered in turn. The failure tests also check that a
 * refused operation leaves the position where it was, because callers go on using the buffer
 * afterwards.
 */
#include "network/bytes/byte_buffer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "platform/core/exceptions.h"

namespace Orvane::ByteToolkit {
namespace {

using Bytes = std::vector<uint8_t>;

// Copies the bytes from head up to tail without moving either, so a test can inspect what was
// written and still read it afterwards.
Bytes Readable(const ByteBuffer& b)
{
    return {b.array.Data() + b.head, b.array.Data() + b.tail};
}

// The buffer gets its own copy with head at 0 and tail at the byte count, so all the bytes are
// readable at once and the temporary list may go away.
ByteBuffer Holding(const Bytes& bytes)
{
    return ByteBuffer(SharedArray<uint8_t>::CopyOf(bytes), 0, static_cast<int32_t>(bytes.size()));
}

struct OrderCase {
    const char* name;
    Endianness bufferDefault;
    Endianness argument;
    Bytes expected;
};

class ByteBufferOrder : public ::testing::TestWithParam<OrderCase> {};

TEST_P(ByteBufferOrder, ArgumentThenBufferDefaultThenLittle)
{
    const OrderCase& c = GetParam();
    ByteBuffer buffer(16, c.bufferDefault);
    // The same argument goes to the write and the read. The raw byte comparison between them is
    // what proves the order, since a round trip alone would also pass if both sides used the same
    // wrong one.
    EXPECT_EQ(buffer.WriteInt32(0x01020304, c.argument), 4);
    EXPECT_EQ(Readable(buffer), c.expected);
    EXPECT_EQ(buffer.ReadInt32(c.argument), 0x01020304);
}

const Bytes kLittle{4, 3, 2, 1};
const Bytes kBig{1, 2, 3, 4};

// An order argument outside 1 to 3 falls back to the buffer's own order, and Endianness{} is such
// a value because it is 0. An explicit Default is valid, so it does not fall back: on a Big buffer
// it gives 4, 3, 2, 1, while omitting it or passing 9 gives 1, 2, 3, 4.
INSTANTIATE_TEST_SUITE_P(
    Cases, ByteBufferOrder,
    ::testing::Values(OrderCase{"OmittedOnDefaultBuffer", Endianness::Default, Endianness{}, kLittle},
                      OrderCase{"OmittedOnBigBuffer", Endianness::Big, Endianness{}, kBig},
                      OrderCase{"DefaultOnBigBuffer", Endianness::Big, Endianness::Default, kLittle},
                      OrderCase{"LittleOnBigBuffer", Endianness::Big, Endianness::Little, kLittle},
                      OrderCase{"BigOnLittleBuffer", Endianness::Little, Endianness::Big, kBig},
                      OrderCase{"InvalidOnBigBuffer", Endianness::Big, static_cast<Endianness>(9), kBig}),
    [](const ::testing::TestParamInfo<OrderCase>& info) { return info.param.name; });

TEST(ByteBuffer, DefaultEndiannessAcceptsOneToThreeOnly)
{
    ByteBuffer buffer;
    // These are the nearest values on either side of the valid range. ADD_FAILURE is used in the
    // loop because FAIL would return before the second value is tried.
    for (int32_t bad : {0, 4}) {
        try {
            buffer.defaultEndianness(static_cast<Endianness>(bad));
            ADD_FAILURE() << bad;
        } catch (const Engine::ArgumentException& e) {
            EXPECT_EQ(e.what(), "Invalid endianness: " + std::to_string(bad));
        }
    }
    // A rejected value must not be stored, so the order is still the initial one after both
    // attempts.
    EXPECT_EQ(buffer.defaultEndianness(), Endianness::Default);
    EXPECT_THROW(ByteBuffer(8, static_cast<Endianness>(0)), Engine::ArgumentException);
    // The lookup does not throw as the setter does: an invalid order is replaced by the buffer's
    // own, and a valid one is returned unchanged.
    EXPECT_EQ(buffer.GetValidEndianness(static_cast<Endianness>(0)), Endianness::Default);
    EXPECT_EQ(buffer.GetValidEndianness(Endianness::Big), Endianness::Big);
}

TEST(ByteBuffer, EveryTypedWriteReadsBack)
{
    // The starting size is 4 but the writes below add up to 44 bytes, so the buffer has to grow
    // along the way and keep what it already holds.
    ByteBuffer buffer(4, Endianness::Big);
    int32_t written = 0;
    written += buffer.WriteByte(uint8_t{0xFE});
    written += buffer.WriteBoolean(true);
    written += buffer.WriteChar(u'\u4E2D');
    written += buffer.WriteInt16(std::numeric_limits<int16_t>::min());
    written += buffer.WriteUInt16(uint16_t{0xFFFF}, Endianness::Little);
    written += buffer.WriteInt32(-123456789);
    written += buffer.WriteUInt32(0xFFFFFFFFu);
    written += buffer.WriteInt64(std::numeric_limits<int64_t>::min());
    written += buffer.WriteUInt64(uint64_t{0x8000000000000001});
    written += buffer.WriteSingle(-0.0f);
    written += buffer.WriteDouble(1e300);
    EXPECT_EQ(written, 1 + 1 + 2 + 2 + 2 + 4 + 4 + 8 + 8 + 4 + 8);
    EXPECT_EQ(buffer.length(), written);

    // The bytes carry no type tags, as the total of 44 shows, so the reads must follow exactly the
    // order and types of the writes.
    EXPECT_EQ(buffer.ReadByte(), 0xFE);
    EXPECT_TRUE(buffer.ReadBoolean());
    EXPECT_EQ(buffer.ReadChar(), u'\u4E2D');
    EXPECT_EQ(buffer.ReadInt16(), std::numeric_limits<int16_t>::min());
    EXPECT_EQ(buffer.ReadUInt16(Endianness::Little), 0xFFFF);
    EXPECT_EQ(buffer.ReadInt32(), -123456789);
    EXPECT_EQ(buffer.ReadUInt32(), 0xFFFFFFFFu);
    EXPECT_EQ(buffer.ReadInt64(), std::numeric_limits<int64_t>::min());
    EXPECT_EQ(buffer.ReadUInt64(), uint64_t{0x8000000000000001});
    const float negativeZero = buffer.ReadSingle();
    // Negative zero compares equal to 0.0f, so only the sign bit shows that the bit pattern
    // survived.
    EXPECT_TRUE(negativeZero == 0.0f && std::signbit(negativeZero));
    EXPECT_EQ(buffer.ReadDouble(), 1e300);
    EXPECT_EQ(buffer.length(), 0);
}

TEST(ByteBuffer, BooleanReadsAnyNonZeroAsTrue)
{
    ByteBuffer buffer = Holding({0x00, 0x02});
    EXPECT_FALSE(buffer.ReadBoolean());
    EXPECT_TRUE(buffer.ReadBoolean());
}

TEST(ByteBuffer, ShortReadFailsAndLeavesHead)
{
    ByteBuffer buffer = Holding({1, 2, 3});
    try {
        // Four bytes are needed and three are there. The check has to come before head moves,
        // otherwise the ReadByte below would not return the first byte.
        buffer.ReadInt32();
        FAIL();
    } catch (const Engine::InvalidOperationException& e) {
        EXPECT_STREQ(e.what(), "Not enough data to read.");
    }
    EXPECT_EQ(buffer.head, 0);
    EXPECT_EQ(buffer.ReadByte(), 1);
}

TEST(ByteBuffer, StringsAreUtf8WithoutPrefix)
{
    ByteBuffer buffer(2);
    // The accented letter takes two bytes in UTF-8, so the count is 3 for two characters. No
    // length is stored, which is why the reader must be told to take 3 bytes.
    EXPECT_EQ(buffer.WriteString("h\xC3\xA9"), 3);
    EXPECT_EQ(buffer.WriteString(std::string()), 0);
    EXPECT_EQ(Readable(buffer), (Bytes{'h', 0xC3, 0xA9}));
    EXPECT_EQ(buffer.ReadString(3), "h\xC3\xA9");

    try {
        // A missing string is an error, unlike the empty one above, which writes nothing and
        // returns 0.
        buffer.WriteString(std::nullopt);
        FAIL();
    } catch (const Engine::ArgumentNullException& e) {
        EXPECT_EQ(e.ParamName(), "v");
    }
}

TEST(ByteBuffer, StringReadEdgeCases)
{
    ByteBuffer empty;
    // Zero is a valid length even with nothing to read. A negative length is reported as a bad
    // argument, not as missing data, although this buffer is empty too.
    EXPECT_EQ(empty.ReadString(0), "");
    try {
        empty.ReadString(-1);
        FAIL();
    } catch (const Engine::ArgumentException& e) {
        EXPECT_STREQ(e.what(), "Length must be greater than 0.");
    }
    EXPECT_THROW(empty.ReadString(1), Engine::InvalidOperationException);

    // 0xFF can never start a UTF-8 sequence and becomes one replacement character. 0xE2 0x82 is
    // the start of a three-byte sequence cut short, and the pair becomes a single one. All four
    // source bytes are consumed even though the text is longer.
    ByteBuffer malformed = Holding({'a', 0xFF, 0xE2, 0x82});
    EXPECT_EQ(malformed.ReadString(4), "a\xEF\xBF\xBD\xEF\xBF\xBD");
    EXPECT_EQ(malformed.length(), 0);

    ByteBuffer repairedOnWrite(4);
    // The returned count is of bytes written, not bytes given: one invalid byte is replaced by the
    // three-byte replacement character.
    EXPECT_EQ(repairedOnWrite.WriteString("\xC0"), 3);
    EXPECT_EQ(Readable(repairedOnWrite), (Bytes{0xEF, 0xBF, 0xBD}));
}

struct BigIntegerCase {
    const char* text;
    bool isUnsigned;
    bool isBigEndian;
    Bytes expected;
};

class ByteBufferBigInteger : public ::testing::TestWithParam<BigIntegerCase> {};

TEST_P(ByteBufferBigInteger, MinimalBytesInChosenFormAndOrder)
{
    const BigIntegerCase& c = GetParam();
    const BigInteger value(c.text);
    ByteBuffer buffer(1);
    // The predicted count must equal what the write really produces, including any sign byte. The
    // buffer starts at size 1, so longer values also need growth.
    EXPECT_EQ(ByteBuffer::BigIntegerByteCount(value, c.isUnsigned), static_cast<int32_t>(c.expected.size()));
    EXPECT_EQ(buffer.WriteBigInteger(value, c.isUnsigned, c.isBigEndian), static_cast<int32_t>(c.expected.size()));
    EXPECT_EQ(Readable(buffer), c.expected);
    EXPECT_EQ(buffer.ReadBigInteger(static_cast<int32_t>(c.expected.size()), c.isUnsigned, c.isBigEndian), value);
}

// Signed values use the fewest two's complement bytes that keep the sign. 128 is 0x80, which alone
// would read as -128, so a 0x00 goes in front; -129 needs 0xFF 0x7F for the same reason. The
// unsigned form drops that byte, so 255 is just 0xFF. In little-endian order the sign byte comes
// last, as in 0xFF 0xFF 0x00 for 65535.
INSTANTIATE_TEST_SUITE_P(Cases, ByteBufferBigInteger,
                         ::testing::Values(BigIntegerCase{"0", false, true, {0x00}},
                                           BigIntegerCase{"255", false, true, {0x00, 0xFF}},
                                           BigIntegerCase{"-1", false, true, {0xFF}},
                                           BigIntegerCase{"127", false, true, {0x7F}},
                                           BigIntegerCase{"128", false, true, {0x00, 0x80}},
                                           BigIntegerCase{"-128", false, true, {0x80}},
                                           BigIntegerCase{"-129", false, true, {0xFF, 0x7F}},
                                           BigIntegerCase{"-256", false, true, {0xFF, 0x00}},
                                           BigIntegerCase{"65535", false, false, {0xFF, 0xFF, 0x00}},
                                           BigIntegerCase{"-32769", false, false, {0xFF, 0x7F, 0xFF}},
                                           BigIntegerCase{"255", true, true, {0xFF}},
                                           BigIntegerCase{"256", true, false, {0x00, 0x01}},
                                           BigIntegerCase{"0", true, true, {0x00}},
                                           BigIntegerCase{"0x0102030405060708090A0B0C0D0E0F10", false, true,
                                                          {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15,
                                                           16}}));

TEST(ByteBuffer, BigIntegerErrors)
{
    ByteBuffer buffer = Holding({0x01});
    try {
        // Zero is refused here, unlike for strings, because even the number 0 takes one byte.
        buffer.ReadBigInteger(0);
        FAIL();
    } catch (const Engine::ArgumentException& e) {
        EXPECT_STREQ(e.what(), "Length must be greater than 0.");
    }
    EXPECT_THROW(buffer.ReadBigInteger(2), Engine::InvalidOperationException);
    EXPECT_EQ(buffer.head, 0);
    // A negative number has no unsigned form, so the write throws instead of dropping the sign.
    EXPECT_THROW(buffer.WriteBigInteger(BigInteger(-1), true), Engine::OverflowException);
}

// A buffer whose growth does nothing, so a value cannot fit.
class FixedBuffer : public ByteBuffer {
public:
    using ByteBuffer::ByteBuffer;
    // Reports success without adding room, so the write's own check of the remaining space is what
    // has to catch the value.
    bool EnsureCapacity(int32_t) override { return true; }
};

TEST(ByteBuffer, BigIntegerThatDoesNotFitNamesRequiredAndAvailable)
{
    FixedBuffer buffer(2);
    try {
        // 70000 is 0x011170: three bytes, with no sign byte because the top bit of 0x01 is clear.
        // Only two fit, and tail must stay at 0 so that no partial number is left behind.
        buffer.WriteBigInteger(BigInteger(70000));
        FAIL();
    } catch (const Engine::ArgumentException& e) {
        EXPECT_STREQ(e.what(), "required 3 bytes, available 2.");
        EXPECT_EQ(e.ParamName(), "v");
    }
    EXPECT_EQ(buffer.tail, 0);
}

TEST(ByteBuffer, SourceSegmentConstructionSharesStorage)
{
    ByteBuffer source = Holding({1, 2, 3});
    // The cast to the segment type selects the constructor that takes a segment and an order,
    // rather than a plain copy of the buffer. The array is shared, but each buffer has its own
    // head, so reading from the view leaves the source at 0.
    ByteBuffer view(static_cast<const ArrayExpandableSegment<uint8_t>&>(source), Endianness::Big);
    EXPECT_TRUE(view.array == source.array);
    EXPECT_EQ(view.defaultEndianness(), Endianness::Big);
    EXPECT_EQ(view.ReadUInt16(), 0x0102);
    EXPECT_EQ(source.head, 0);
}

}  // namespace
}  // namespace Orvane::ByteToolkit
