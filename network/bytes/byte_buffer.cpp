#include "network/bytes/byte_buffer.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include <fmt/format.h>

#include "platform/core/exceptions.h"
#include "platform/core/utf8.h"

namespace Orvane::ByteToolkit {

namespace {

int32_t CheckedCount(size_t count)
{
    // Cursors and lengths are int32_t, so a larger count is refused here instead of wrapping to a
    // negative one.
    if (count > static_cast<size_t>(std::numeric_limits<int32_t>::max())) {
        throw Engine::OverflowException("Required capacity exceeds the maximum array length.");
    }
    return static_cast<int32_t>(count);
}

}  // namespace

ByteBuffer::ByteBuffer(Endianness order) : ArrayExpandableSegment<uint8_t>()
{
    defaultEndianness(order);
}

ByteBuffer::ByteBuffer(int32_t growth, Endianness order) : ArrayExpandableSegment<uint8_t>(growth)
{
    defaultEndianness(order);
}

ByteBuffer::ByteBuffer(SharedArray<uint8_t> storage, int32_t first, int32_t end, int32_t growth, Endianness order)
    : ArrayExpandableSegment<uint8_t>(std::move(storage), first, end, growth)
{
    defaultEndianness(order);
}

// Shares the source's storage but takes its byte order from the argument.
ByteBuffer::ByteBuffer(const ArrayExpandableSegment<uint8_t>& source, Endianness order)
    : ArrayExpandableSegment<uint8_t>(source)
{
    defaultEndianness(order);
}

int32_t ByteBuffer::BigIntegerByteCount(const BigInteger& v, bool isUnsigned)
{
    const int sign = v.sign();
    // Zero has no highest set bit for msb to find, so it is answered first, as one byte.
    if (sign == 0) {
        return 1;
    }
    if (isUnsigned) {
        if (sign < 0) {
            throw Engine::OverflowException("Negative values do not support unsigned serialization.");
        }
        // msb counts from 0: 255 has msb 7 and needs 1 byte, 256 has msb 8 and needs 2.
        return CheckedCount(boost::multiprecision::msb(v) / 8 + 1);
    }
    if (sign > 0) {
        // One more bit is kept for the sign: 127 gives (6 + 1) / 8 + 1 = 1, but 128 gives (7 + 1)
        // / 8 + 1 = 2.
        return CheckedCount((boost::multiprecision::msb(v) + 1) / 8 + 1);
    }
    const BigInteger magnitudeLessOne = -v - 1;  // -1 -> 0, -128 -> 127, -129 -> 128
    if (magnitudeLessOne == 0) {
        return 1;
    }
    return CheckedCount((boost::multiprecision::msb(magnitudeLessOne) + 1) / 8 + 1);
}

void ByteBuffer::defaultEndianness(Endianness value)
{
    if (!BytePrimitives::IsValidEndianness(value)) {
        throw Engine::ArgumentException(fmt::format("Invalid endianness: {0}", static_cast<int32_t>(value)));
    }
    _defaultEndianness = value;
}

int32_t ByteBuffer::WriteString(std::optional<std::string_view> v)
{
    if (!v) {
        throw Engine::ArgumentNullException("Value cannot be null.", "v");
    }
    std::string repaired;
    return WriteUtf8(Engine::ValidUtf8(*v, repaired));
}

int32_t ByteBuffer::WriteUtf8(std::string_view validText)
{
    const int32_t count = CheckedCount(validText.size());
    EnsureCapacity(count);
    std::memcpy(array.Data() + tail, validText.data(), validText.size());
    tail += count;
    return count;
}

std::string ByteBuffer::ReadString(int32_t len)
{
    // CheckReadableLength rejects 0, yet writing an empty text returns 0, so that case is answered
    // here.
    if (len == 0) {
        return {};
    }
    const int32_t end = CheckReadableLength(len);
    std::string text = Engine::SanitizeUtf8({reinterpret_cast<const char*>(array.Data() + head), static_cast<size_t>(len)});
    head = end;
    return text;
}

int32_t ByteBuffer::WriteBigInteger(const BigInteger& v, bool isUnsigned, bool isBigEndian)
{
    const int32_t count = BigIntegerByteCount(v, isUnsigned);
    EnsureCapacity(count);
    // EnsureCapacity is virtual, so the room is checked again before anything is written.
    const int64_t available = int64_t{array.Length()} - tail;
    if (count > available) {
        throw Engine::ArgumentException(fmt::format("required {0} bytes, available {1}.", count, available), "v");
    }
    // A negative value's two's-complement form in `count` bytes is the
    // magnitude of 2^(8 count) + v.
    BigInteger bits = v;
    if (v.sign() < 0) {
        // For -129 count is 2, and 65536 - 129 = 65407 gives the bytes FF 7F.
        bits += BigInteger(1) << (8 * static_cast<uint64_t>(count));
    }
    uint8_t* out = array.Data() + tail;
    std::fill_n(out, count, uint8_t{0});
    if (bits != 0) {
        // The digits are right-aligned and the zero fill supplies the rest: signed 128 has count 2
        // and used 1, giving 00 80.
        const auto used = static_cast<int32_t>(boost::multiprecision::msb(bits) / 8 + 1);
        boost::multiprecision::export_bits(bits, out + (count - used), 8, true);
    }
    if (!isBigEndian) {
        std::reverse(out, out + count);
    }
    tail += count;
    return count;
}

BigInteger ByteBuffer::ReadBigInteger(int32_t len, bool isUnsigned, bool isBigEndian)
{
    const int32_t end = CheckReadableLength(len);
    const uint8_t* bytes = array.Data() + head;
    BigInteger value;
    boost::multiprecision::import_bits(value, bytes, bytes + len, 8, isBigEndian);
    const uint8_t mostSignificant = isBigEndian ? bytes[0] : bytes[len - 1];
    // A set top bit marks a negative value: FF 7F reads as 65407, and 65407 - 65536 = -129. The
    // isUnsigned flag must match the one used for writing.
    if (!isUnsigned && (mostSignificant & 0x80) != 0) {
        value -= BigInteger(1) << (8 * static_cast<uint64_t>(len));
    }
    head = end;
    return value;
}

}  // namespace Orvane::ByteToolkit
