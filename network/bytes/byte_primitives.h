/*
 * Turns values into bytes and back through two private templates, Store and Load, which handle
 * unsigned patterns of 16, 32 and 64 bits. The public overloads choose the pattern: integers and
 * char16_t are cast to the unsigned type of the same width, float and double are bit-cast, and
 * single bytes bypass byte order altogether. Each path runs CheckArguments before it touches
 * memory, so a failing call leaves the array unchanged. GetBytes returns the size it wrote, which
 * lets a caller such as ByteBuffer advance its cursor.
 */
#pragma once
// Conversions between fixed-size values and bytes at an index of an array,
// in a chosen byte order. Little-endian stores the least significant byte at
// the index, big-endian the most significant. Endianness::Default and any
// value outside 1..3 mean little-endian here.
//
// Overloads take exactly the named value types: a deleted catch-all
// template refuses any other argument type at compile time, so a literal
// never silently picks a different width.
//
// Thread safety: stateless; the caller owns the array for the call.

#include <bit>
#include <cstdint>
#include <cstring>
#include <span>

#include "network/bytes/endianness.h"

namespace Orvane::ByteToolkit {

class BytePrimitives {
public:
    BytePrimitives() = delete;

    static constexpr int32_t BYTE_SIZE = 1;
    static constexpr int32_t SHORT_SIZE = 2;
    static constexpr int32_t INT_SIZE = 4;
    static constexpr int32_t LONG_SIZE = 8;
    static constexpr int32_t FLOAT_SIZE = 4;
    static constexpr int32_t DOUBLE_SIZE = 8;
    static constexpr Endianness defaultEndianness = Endianness::Little;

    // Compares the number, because an enum with a fixed underlying type can hold any int32_t. The
    // unnamed value 0 gives false, which is how ByteBuffer knows to use its own default.
    static constexpr bool IsValidEndianness(Endianness endianness)
    {
        const auto value = static_cast<int32_t>(endianness);
        return value >= 1 && value <= 3;
    }

    // Each writes the value at `index` and returns the number of bytes
    // written. A missing array (no data) fails with a null-argument error
    // naming "bytes"; an index outside the array with an out-of-range error
    // naming "index".
    static int32_t GetBytes(std::span<uint8_t> bytes, int32_t index, uint8_t value)
    {
        CheckArguments(bytes, index, BYTE_SIZE);
        bytes[index] = value;
        return BYTE_SIZE;
    }
    static int32_t GetBytes(std::span<uint8_t> bytes, int32_t index, bool value)
    {
        // The cast selects the uint8_t overload. Without it the conditional has type int, which
        // would pick the int32_t overload and write four bytes.
        return GetBytes(bytes, index, static_cast<uint8_t>(value ? 1 : 0));
    }
    static int32_t GetBytes(std::span<uint8_t> bytes, int32_t index, char16_t value,
                            Endianness endianness = Endianness::Default)
    {
        return Store(bytes, index, static_cast<uint16_t>(value), endianness);
    }
    static int32_t GetBytes(std::span<uint8_t> bytes, int32_t index, int16_t value,
                            Endianness endianness = Endianness::Default)
    {
        // The cast keeps the two's-complement bits: -2 becomes 0xFFFE and is stored as FE FF in
        // little-endian order.
        return Store(bytes, index, static_cast<uint16_t>(value), endianness);
    }
    static int32_t GetBytes(std::span<uint8_t> bytes, int32_t index, uint16_t value,
                            Endianness endianness = Endianness::Default)
    {
        return Store(bytes, index, value, endianness);
    }
    static int32_t GetBytes(std::span<uint8_t> bytes, int32_t index, int32_t value,
                            Endianness endianness = Endianness::Default)
    {
        return Store(bytes, index, static_cast<uint32_t>(value), endianness);
    }
    static int32_t GetBytes(std::span<uint8_t> bytes, int32_t index, uint32_t value,
                            Endianness endianness = Endianness::Default)
    {
        return Store(bytes, index, value, endianness);
    }
    static int32_t GetBytes(std::span<uint8_t> bytes, int32_t index, int64_t value,
                            Endianness endianness = Endianness::Default)
    {
        return Store(bytes, index, static_cast<uint64_t>(value), endianness);
    }
    static int32_t GetBytes(std::span<uint8_t> bytes, int32_t index, uint64_t value,
                            Endianness endianness = Endianness::Default)
    {
        return Store(bytes, index, value, endianness);
    }
    static int32_t GetBytes(std::span<uint8_t> bytes, int32_t index, float value,
                            Endianness endianness = Endianness::Default)
    {
        // Keeps the bit pattern, where a static_cast would convert the number: 1.0f is 0x3F800000,
        // stored as 00 00 80 3F in little-endian order, and not the integer 1.
        return Store(bytes, index, std::bit_cast<uint32_t>(value), endianness);
    }
    static int32_t GetBytes(std::span<uint8_t> bytes, int32_t index, double value,
                            Endianness endianness = Endianness::Default)
    {
        return Store(bytes, index, std::bit_cast<uint64_t>(value), endianness);
    }
    // On an equally exact match overload resolution prefers a non-template function, so the listed
    // types still reach their own overloads. An argument that would need a conversion, such as a
    // char, matches V better and fails to compile.
    template <typename V>
    static int32_t GetBytes(std::span<uint8_t> bytes, int32_t index, V value,
                            Endianness endianness = Endianness::Default) = delete;

    // Each reads the value at `index`; same argument checks as GetBytes.
    static uint8_t ToByte(std::span<const uint8_t> value, int32_t index)
    {
        CheckArguments(value, index, BYTE_SIZE);
        return value[index];
    }
    // Any nonzero byte reads as true, so 2 is accepted although GetBytes stores a bool only as 0
    // or 1.
    static bool ToBoolean(std::span<const uint8_t> value, int32_t index) { return ToByte(value, index) != 0; }
    static char16_t ToChar(std::span<const uint8_t> value, int32_t index, Endianness endianness = Endianness::Default)
    {
        return static_cast<char16_t>(Load<uint16_t>(value, index, endianness));
    }
    static int16_t ToInt16(std::span<const uint8_t> value, int32_t index, Endianness endianness = Endianness::Default)
    {
        // The cast back to signed keeps the bits, so a loaded 0xFFFE gives -2 again.
        return static_cast<int16_t>(Load<uint16_t>(value, index, endianness));
    }
    static uint16_t ToUInt16(std::span<const uint8_t> value, int32_t index,
                             Endianness endianness = Endianness::Default)
    {
        return Load<uint16_t>(value, index, endianness);
    }
    static int32_t ToInt32(std::span<const uint8_t> value, int32_t index, Endianness endianness = Endianness::Default)
    {
        return static_cast<int32_t>(Load<uint32_t>(value, index, endianness));
    }
    static uint32_t ToUInt32(std::span<const uint8_t> value, int32_t index,
                             Endianness endianness = Endianness::Default)
    {
        return Load<uint32_t>(value, index, endianness);
    }
    static int64_t ToInt64(std::span<const uint8_t> value, int32_t index, Endianness endianness = Endianness::Default)
    {
        return static_cast<int64_t>(Load<uint64_t>(value, index, endianness));
    }
    static uint64_t ToUInt64(std::span<const uint8_t> value, int32_t index,
                             Endianness endianness = Endianness::Default)
    {
        return Load<uint64_t>(value, index, endianness);
    }
    static float ToSingle(std::span<const uint8_t> value, int32_t index, Endianness endianness = Endianness::Default)
    {
        // Any swap has already been done on the integer, so no float ever holds a pattern in the
        // wrong byte order.
        return std::bit_cast<float>(Load<uint32_t>(value, index, endianness));
    }
    static double ToDouble(std::span<const uint8_t> value, int32_t index, Endianness endianness = Endianness::Default)
    {
        return std::bit_cast<double>(Load<uint64_t>(value, index, endianness));
    }

private:
    // Known at compile time, so whether Store and Load swap depends only on the order requested.
    static constexpr Endianness kNativeOrder =
        std::endian::native == std::endian::little ? Endianness::Little : Endianness::Big;

    // Reduces the argument to Little or Big before it is compared with kNativeOrder. Default
    // compared directly would differ from either native order and so cause a swap on every
    // machine.
    static constexpr Endianness GetActualEndianness(Endianness endianness = Endianness::Default)
    {
        return endianness == Endianness::Big ? Endianness::Big : Endianness::Little;
    }

    static void CheckArguments(std::span<const uint8_t> bytes, int32_t index, int32_t size)
    {
        // Tested first, so an empty span without storage is reported as missing bytes and not as a
        // bad index.
        if (bytes.data() == nullptr) [[unlikely]] {
            ThrowMissingBytes();
        }
        // The limit is computed in signed 64 bits, so an array shorter than the value gives a
        // negative limit instead of wrapping: 2 bytes and a 4-byte value give -2, and even index 0
        // fails. With 8 bytes and a 4-byte value, index 4 passes and 5 throws.
        if (index < 0 || int64_t{index} > static_cast<int64_t>(bytes.size()) - size) [[unlikely]] {
            ThrowIndexOutOfRange();
        }
    }
    [[noreturn]] static void ThrowMissingBytes();
    [[noreturn]] static void ThrowIndexOutOfRange();

    // One overload per width lets Store and Load use the same name for every U they are given.
    static uint16_t ByteSwap(uint16_t v) { return __builtin_bswap16(v); }
    static uint32_t ByteSwap(uint32_t v) { return __builtin_bswap32(v); }
    static uint64_t ByteSwap(uint64_t v) { return __builtin_bswap64(v); }

    // One unaligned machine-word store or load, swapped when the order
    // differs from the machine's.
    template <typename U>
    static int32_t Store(std::span<uint8_t> bytes, int32_t index, U bits, Endianness endianness)
    {
        CheckArguments(bytes, index, sizeof(U));
        // Example: 0x1234 requested as Big on a little-endian machine is swapped to 0x3412, which
        // that machine lays out in memory as 12 34.
        if (GetActualEndianness(endianness) != kNativeOrder) {
            bits = ByteSwap(bits);
        }
        // The index need not be aligned for U, so the bits are copied with memcpy; writing through
        // a cast pointer would be undefined behaviour.
        std::memcpy(bytes.data() + index, &bits, sizeof bits);
        return sizeof(U);
    }
    template <typename U>
    static U Load(std::span<const uint8_t> bytes, int32_t index, Endianness endianness)
    {
        CheckArguments(bytes, index, sizeof(U));
        U bits;
        std::memcpy(&bits, bytes.data() + index, sizeof bits);
        // Swapping twice gives the original value, so the same test as in Store undoes its swap
        // when both are given the same order.
        return GetActualEndianness(endianness) != kNativeOrder ? ByteSwap(bits) : bits;
    }
};

}  // namespace Orvane::ByteToolkit
