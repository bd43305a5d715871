#pragma once
// A growable byte segment with a default byte order and typed reads and
// writes that move the cursors: writes append at tail (growing or compacting
// the storage first, see ArrayEx), reads consume from head. A read checks
// that the bytes are there before anything changes, so a failed read leaves
// the buffer as it was.
//
// Byte order of a typed operation: the argument when it is Default, Little
// or Big (Default meaning little-endian), otherwise (0, the default
// argument, or an invalid value) the buffer's defaultEndianness.
//
// Text is UTF-8: strings are written as their UTF-8 bytes without a length
// prefix, and read back with each malformed sequence replaced by U+FFFD.
//
// The typed operations are named after their value type and accept exactly
// that type (a deleted catch-all template refuses others at compile time).
//
// Thread safety: none; a buffer belongs to one thread at a time. Storage may
// be shared with views (see ArrayExpandableSegment).

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include <boost/multiprecision/cpp_int.hpp>

#include "network/bytes/array_expandable_segment.h"
#include "network/bytes/byte_primitives.h"
#include "network/bytes/endianness.h"
#include "network/bytes/shared_array.h"

namespace Orvane::ByteToolkit {

using BigInteger = boost::multiprecision::cpp_int;

class ByteBuffer : public ArrayExpandableSegment<uint8_t> {
public:
    // Each construction runs the segment construction of the same shape,
    // then validates the default order (1..3, else "Invalid endianness: {0}").
    explicit ByteBuffer(Endianness defaultEndianness = Endianness::Default);
    explicit ByteBuffer(int32_t expansion, Endianness defaultEndianness = Endianness::Default);
    explicit ByteBuffer(SharedArray<uint8_t> array, int32_t head = 0, int32_t tail = 0,
                        int32_t expansion = DEFAULT_EXPANSION, Endianness defaultEndianness = Endianness::Default);
    explicit ByteBuffer(const ArrayExpandableSegment<uint8_t>& source,
                        Endianness defaultEndianness = Endianness::Default);

    Endianness defaultEndianness() const noexcept { return _defaultEndianness; }
    // Accepts Default, Little and Big; anything else fails with an
    // invalid-argument error "Invalid endianness: {0}" and keeps the old value.
    void defaultEndianness(Endianness value);

    // The argument when it is in 1..3, else the buffer's default.
    Endianness GetValidEndianness(Endianness endianness) const noexcept
    {
        return BytePrimitives::IsValidEndianness(endianness) ? endianness : _defaultEndianness;
    }

    // Typed writes: append the value at tail and return the bytes written.
    int32_t WriteByte(uint8_t value) { return WriteFixed(value, Endianness{}); }
    int32_t WriteBoolean(bool value) { return WriteFixed(value, Endianness{}); }
    int32_t WriteChar(char16_t value, Endianness endianness = {}) { return WriteFixed(value, endianness); }
    int32_t WriteInt16(int16_t value, Endianness endianness = {}) { return WriteFixed(value, endianness); }
    int32_t WriteUInt16(uint16_t value, Endianness endianness = {}) { return WriteFixed(value, endianness); }
    int32_t WriteInt32(int32_t value, Endianness endianness = {}) { return WriteFixed(value, endianness); }
    int32_t WriteUInt32(uint32_t value, Endianness endianness = {}) { return WriteFixed(value, endianness); }
    int32_t WriteInt64(int64_t value, Endianness endianness = {}) { return WriteFixed(value, endianness); }
    int32_t WriteUInt64(uint64_t value, Endianness endianness = {}) { return WriteFixed(value, endianness); }
    int32_t WriteSingle(float value, Endianness endianness = {}) { return WriteFixed(value, endianness); }
    int32_t WriteDouble(double value, Endianness endianness = {}) { return WriteFixed(value, endianness); }

    template <typename V> int32_t WriteByte(V) = delete;
    template <typename V> int32_t WriteBoolean(V) = delete;
    template <typename V> int32_t WriteChar(V, Endianness = {}) = delete;
    template <typename V> int32_t WriteInt16(V, Endianness = {}) = delete;
    template <typename V> int32_t WriteUInt16(V, Endianness = {}) = delete;
    template <typename V> int32_t WriteInt32(V, Endianness = {}) = delete;
    template <typename V> int32_t WriteUInt32(V, Endianness = {}) = delete;
    template <typename V> int32_t WriteInt64(V, Endianness = {}) = delete;
    template <typename V> int32_t WriteUInt64(V, Endianness = {}) = delete;
    template <typename V> int32_t WriteSingle(V, Endianness = {}) = delete;
    template <typename V> int32_t WriteDouble(V, Endianness = {}) = delete;

    // The UTF-8 bytes of the text, no length prefix (malformed UTF-8 in the
    // input is written repaired). A missing text (nullopt) fails with a
    // null-argument error naming "v".
    int32_t WriteString(std::optional<std::string_view> v);
    int32_t WriteString(std::nullptr_t) = delete;
    // The bytes of text already known to be well-formed UTF-8 (see
    // Engine::ValidUtf8), copied without checking them again.
    int32_t WriteUtf8(std::string_view validText);

    // The value's minimal bytes: two's complement, or the unsigned magnitude
    // when isUnsigned (a negative value then fails with an overflow error);
    // most significant byte first unless !isBigEndian.
    int32_t WriteBigInteger(const BigInteger& v, bool isUnsigned = false, bool isBigEndian = true);

    // The number of bytes WriteBigInteger writes for the value: its minimal
    // two's-complement size (room for the sign bit), or its magnitude's size
    // when isUnsigned. Zero takes one byte.
    static int32_t BigIntegerByteCount(const BigInteger& v, bool isUnsigned = false);

    // Typed reads: consume the value at head.
    uint8_t ReadByte() { return ReadFixed<uint8_t, &ByteAt>(Endianness{}); }
    bool ReadBoolean() { return ReadByte() != 0; }
    char16_t ReadChar(Endianness endianness = {}) { return ReadFixed<char16_t, &BytePrimitives::ToChar>(endianness); }
    int16_t ReadInt16(Endianness endianness = {}) { return ReadFixed<int16_t, &BytePrimitives::ToInt16>(endianness); }
    uint16_t ReadUInt16(Endianness endianness = {})
    {
        return ReadFixed<uint16_t, &BytePrimitives::ToUInt16>(endianness);
    }
    int32_t ReadInt32(Endianness endianness = {}) { return ReadFixed<int32_t, &BytePrimitives::ToInt32>(endianness); }
    uint32_t ReadUInt32(Endianness endianness = {})
    {
        return ReadFixed<uint32_t, &BytePrimitives::ToUInt32>(endianness);
    }
    int64_t ReadInt64(Endianness endianness = {}) { return ReadFixed<int64_t, &BytePrimitives::ToInt64>(endianness); }
    uint64_t ReadUInt64(Endianness endianness = {})
    {
        return ReadFixed<uint64_t, &BytePrimitives::ToUInt64>(endianness);
    }
    float ReadSingle(Endianness endianness = {}) { return ReadFixed<float, &BytePrimitives::ToSingle>(endianness); }
    double ReadDouble(Endianness endianness = {}) { return ReadFixed<double, &BytePrimitives::ToDouble>(endianness); }

    // `len` bytes as UTF-8 text. 0 yields "" without any check; a negative
    // length fails with "Length must be greater than 0.".
    std::string ReadString(int32_t len);

    // `len` (> 0) bytes as a big integer in the given form and order.
    BigInteger ReadBigInteger(int32_t len, bool isUnsigned = false, bool isBigEndian = true);

private:
    template <typename V>
    int32_t WriteFixed(V value, Endianness endianness)
    {
        EnsureCapacity(sizeof(V));
        int32_t written;
        if constexpr (sizeof(V) == 1) {
            written = BytePrimitives::GetBytes(array.Span(), tail, value);
        } else {
            written = BytePrimitives::GetBytes(array.Span(), tail, value, GetValidEndianness(endianness));
        }
        tail += written;
        return written;
    }

    template <typename V, V (*Convert)(std::span<const uint8_t>, int32_t, Endianness)>
    V ReadFixed(Endianness endianness)
    {
        const int32_t end = CheckReadableLength(sizeof(V));
        const V value = Convert(array.Span(), head, GetValidEndianness(endianness));
        head = end;
        return value;
    }

    static uint8_t ByteAt(std::span<const uint8_t> bytes, int32_t index, Endianness)
    {
        return BytePrimitives::ToByte(bytes, index);
    }

    Endianness _defaultEndianness = Endianness::Default;
};

}  // namespace Orvane::ByteToolkit
