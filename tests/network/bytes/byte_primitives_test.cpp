/*
 * Checks the stateless conversions between single values and bytes at a given index of an array. A
 * table drives most of it: each row becomes a ConversionCase whose two functions hide the value's
 * type, so one test body can write any row, compare the exact bytes and read them back. The
 * remaining tests cover which byte orders are valid and how a missing array or an index without
 * enough room is refused.
 */
#include "network/bytes/byte_primitives.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <limits>
#include <vector>

#include "platform/core/exceptions.h"

namespace Orvane::ByteToolkit {
namespace {

using Bytes = std::vector<uint8_t>;

// One value, the order it is converted in, and its exact bytes; `write`
// and `readsBack` convert the value both ways at index 1 of a padded array.
struct ConversionCase {
    const char* name;
    Endianness order;
    Bytes expected;
    std::function<int32_t(std::span<uint8_t>, int32_t, Endianness)> write;
    std::function<bool(std::span<const uint8_t>, int32_t, Endianness)> readsBack;
};

// Builds a table row from a typed value. The value and the reader are captured by copy because the
// functions run long after this call has returned. The comparison is an exact ==, also for
// floating point, since the same bits must come back.
template <typename V, typename Read>
ConversionCase Case(const char* name, V value, Endianness order, Bytes expected, Read read)
{
    return {name, order, std::move(expected),
            [value](std::span<uint8_t> bytes, int32_t index, Endianness e) {
                // One-byte values have no byte order, so they use the call without that argument.
                // The choice has to be made at compile time, because both calls must not be
                // compiled for the same type.
                if constexpr (sizeof(V) == 1) {
                    return BytePrimitives::GetBytes(bytes, index, value);
                } else {
                    return BytePrimitives::GetBytes(bytes, index, value, e);
                }
            },
            [value, read](std::span<const uint8_t> bytes, int32_t index, Endianness e) {
                return read(bytes, index, e) == value;
            }};
}

class BytePrimitivesConversion : public ::testing::TestWithParam<ConversionCase> {};

TEST_P(BytePrimitivesConversion, WritesExactBytesAndReadsThemBack)
{
    const ConversionCase& c = GetParam();
    // One guard byte sits on each side of the value. Writing at index 1 then shows both a
    // conversion that ignores the index and one that touches a neighbouring byte.
    Bytes array(c.expected.size() + 2, 0xEE);
    EXPECT_EQ(c.write(array, 1, c.order), static_cast<int32_t>(c.expected.size()));
    EXPECT_EQ(Bytes(array.begin() + 1, array.end() - 1), c.expected);
    EXPECT_EQ(array.front(), 0xEE);
    EXPECT_EQ(array.back(), 0xEE);
    EXPECT_TRUE(c.readsBack(array, 1, c.order));
}

const auto L = Endianness::Little;
const auto B = Endianness::Big;
const auto D = Endianness::Default;

// The expected bytes are written by hand, not computed. For example, -2 as a 16-bit value is
// 0xFFFE, so little-endian gives 0xFE, 0xFF; 1.0f is 0x3F800000, so its little-endian form ends in
// 0x80, 0x3F. Default and an order outside the valid range both give the little-endian layout.
INSTANTIATE_TEST_SUITE_P(
    Values, BytePrimitivesConversion,
    ::testing::Values(
        Case("Byte", uint8_t{0xAB}, D, {0xAB}, [](auto b, int32_t i, Endianness) { return BytePrimitives::ToByte(b, i); }),
        Case("BoolTrue", true, D, {0x01}, [](auto b, int32_t i, Endianness) { return BytePrimitives::ToBoolean(b, i); }),
        Case("BoolFalse", false, D, {0x00}, [](auto b, int32_t i, Endianness) { return BytePrimitives::ToBoolean(b, i); }),
        Case("CharLittle", u'\u20AC', L, {0xAC, 0x20}, &BytePrimitives::ToChar),
        Case("CharBig", u'\u20AC', B, {0x20, 0xAC}, &BytePrimitives::ToChar),
        Case("Int16Little", int16_t{-2}, L, {0xFE, 0xFF}, &BytePrimitives::ToInt16),
        Case("Int16Big", int16_t{0x1234}, B, {0x12, 0x34}, &BytePrimitives::ToInt16),
        Case("UInt16Default", uint16_t{0xBEEF}, D, {0xEF, 0xBE}, &BytePrimitives::ToUInt16),
        Case("Int32Little", int32_t{0x01020304}, L, {0x04, 0x03, 0x02, 0x01}, &BytePrimitives::ToInt32),
        Case("Int32Big", int32_t{-2}, B, {0xFF, 0xFF, 0xFF, 0xFE}, &BytePrimitives::ToInt32),
        Case("UInt32Big", uint32_t{0xDEADBEEF}, B, {0xDE, 0xAD, 0xBE, 0xEF}, &BytePrimitives::ToUInt32),
        Case("Int64Little", int64_t{0x0102030405060708}, L, {8, 7, 6, 5, 4, 3, 2, 1}, &BytePrimitives::ToInt64),
        Case("UInt64Big", uint64_t{0x0102030405060708}, B, {1, 2, 3, 4, 5, 6, 7, 8}, &BytePrimitives::ToUInt64),
        Case("SingleLittle", 1.0f, L, {0x00, 0x00, 0x80, 0x3F}, &BytePrimitives::ToSingle),
        Case("SingleBig", -2.5f, B, {0xC0, 0x20, 0x00, 0x00}, &BytePrimitives::ToSingle),
        Case("DoubleLittle", 1.0, L, {0, 0, 0, 0, 0, 0, 0xF0, 0x3F}, &BytePrimitives::ToDouble),
        Case("DoubleBig", 0.1, B, {0x3F, 0xB9, 0x99, 0x99, 0x99, 0x99, 0x99, 0x9A}, &BytePrimitives::ToDouble),
        Case("InvalidOrderMeansLittle", int32_t{1}, static_cast<Endianness>(7), {1, 0, 0, 0},
             &BytePrimitives::ToInt32)),
    [](const ::testing::TestParamInfo<ConversionCase>& info) { return info.param.name; });

TEST(BytePrimitives, ValidEndiannessIsOneToThree)
{
    // 0 and 4 are the values just outside the range, so both ends are checked.
    EXPECT_FALSE(BytePrimitives::IsValidEndianness(static_cast<Endianness>(0)));
    EXPECT_TRUE(BytePrimitives::IsValidEndianness(Endianness::Default));
    EXPECT_TRUE(BytePrimitives::IsValidEndianness(Endianness::Big));
    EXPECT_FALSE(BytePrimitives::IsValidEndianness(static_cast<Endianness>(4)));
}

TEST(BytePrimitives, RejectsMissingArrayAndIndexOutsideIt)
{
    try {
        // A default span has no data pointer, which is reported as a missing array rather than as
        // a bad index.
        BytePrimitives::ToInt32(std::span<const uint8_t>(), 0);
        FAIL();
    } catch (const Engine::ArgumentNullException& e) {
        EXPECT_EQ(e.ParamName(), "bytes");
    }
    Bytes array(8, 0);
    // An int needs 4 of the 8 bytes, so the last usable index is 4 and 5 is one too far. The
    // largest int is there because adding 4 to it would overflow, so a check written as index plus
    // size could wrongly accept it.
    for (int32_t index : {-1, 5, std::numeric_limits<int32_t>::max()}) {
        try {
            BytePrimitives::GetBytes(array, index, int32_t{1});
            ADD_FAILURE() << index;
        } catch (const Engine::ArgumentOutOfRangeException& e) {
            EXPECT_EQ(e.ParamName(), "index");
        }
    }
    // The highest valid index fills the array exactly to its end. No order is passed, and the
    // value comes out little-endian.
    EXPECT_EQ(BytePrimitives::GetBytes(array, 4, int32_t{1}), 4);
    EXPECT_EQ(array, (Bytes{0, 0, 0, 0, 1, 0, 0, 0}));
}

}  // namespace
}  // namespace Orvane::ByteToolkit
