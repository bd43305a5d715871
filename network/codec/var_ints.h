#pragma once
// Zig-zag and varint coding of integers in a ByteBuffer, moving its cursor.
//
// Zig-zag maps signed to unsigned so that small magnitudes stay small
// (0 -> 0, -1 -> 1, 1 -> 2, -2 -> 3, ...). Varint: 7 bits per byte, least
// significant group first, bit 7 set on every byte but the last. A 32-bit
// read takes at most 5 bytes (bits a fifth byte carries above bit 31 are
// dropped), a 64-bit read at most 10; without a final byte within that the
// read fails with an invalid-operation error "VarLong is too large". A read
// past the buffer's tail fails with "Not enough data to read.".
// All arithmetic is unsigned.
//
// Thread safety: stateless; the caller owns the buffer for the call.

#include <cstdint>

#include "network/bytes/byte_buffer.h"

namespace Orvane::Network {

class VarInts {
public:
    VarInts() = delete;

    static constexpr uint32_t EncodeZigZag32(int32_t value)
    {
        const auto bits = static_cast<uint32_t>(value);
        return (bits << 1) ^ (0u - (bits >> 31));
    }
    static constexpr int32_t DecodeZigZag32(uint32_t value)
    {
        return static_cast<int32_t>((value >> 1) ^ (0u - (value & 1u)));
    }
    static constexpr uint64_t EncodeZigZag64(int64_t value)
    {
        const auto bits = static_cast<uint64_t>(value);
        return (bits << 1) ^ (0ull - (bits >> 63));
    }
    static constexpr int64_t DecodeZigZag64(uint64_t value)
    {
        return static_cast<int64_t>((value >> 1) ^ (0ull - (value & 1ull)));
    }

    // Each write returns the number of bytes written.
    static int32_t WriteInt(ByteToolkit::ByteBuffer& buffer, int32_t value) { return Encode(buffer, EncodeZigZag32(value)); }
    static int32_t ReadInt(ByteToolkit::ByteBuffer& buffer)
    {
        return DecodeZigZag32(static_cast<uint32_t>(Decode(buffer, 32)));
    }
    static int32_t WriteUnsignedInt(ByteToolkit::ByteBuffer& buffer, uint32_t value) { return Encode(buffer, value); }
    static uint32_t ReadUnsignedInt(ByteToolkit::ByteBuffer& buffer)
    {
        return static_cast<uint32_t>(Decode(buffer, 32));
    }
    static int32_t WriteLong(ByteToolkit::ByteBuffer& buffer, int64_t value) { return Encode(buffer, EncodeZigZag64(value)); }
    static int64_t ReadLong(ByteToolkit::ByteBuffer& buffer) { return DecodeZigZag64(Decode(buffer, 64)); }
    static int32_t WriteUnsignedLong(ByteToolkit::ByteBuffer& buffer, uint64_t value) { return Encode(buffer, value); }
    static uint64_t ReadUnsignedLong(ByteToolkit::ByteBuffer& buffer) { return Decode(buffer, 64); }

    // Number of bytes the varint of the value takes (1..10).
    static constexpr int32_t EncodedSize(uint64_t value)
    {
        int32_t size = 1;
        for (; value >= 0x80; value >>= 7) {
            ++size;
        }
        return size;
    }

    // Appends the varint of the value; room is made once for all its bytes.
    static int32_t Encode(ByteToolkit::ByteBuffer& buffer, uint64_t value)
    {
        const int32_t size = EncodedSize(value);
        buffer.EnsureCapacity(size);
        const std::span<uint8_t> bytes = buffer.array.Span();
        int32_t index = buffer.tail;
        for (; value >= 0x80; value >>= 7) {
            ByteToolkit::BytePrimitives::GetBytes(bytes, index++, static_cast<uint8_t>(value | 0x80));
        }
        ByteToolkit::BytePrimitives::GetBytes(bytes, index, static_cast<uint8_t>(value));
        buffer.tail += size;
        return size;
    }

    // Reads a varint of at most `maxBits` bits (32: 5 bytes, 64: 10 bytes).
    static uint64_t Decode(ByteToolkit::ByteBuffer& buffer, int32_t maxBits)
    {
        uint64_t result = 0;
        for (int32_t shift = 0; shift < maxBits && shift < 64; shift += 7) {
            const uint8_t byte = buffer.ReadByte();
            result |= static_cast<uint64_t>(byte & 0x7F) << shift;
            if ((byte & 0x80) == 0) {
                return result;
            }
        }
        ThrowTooLarge();
    }

private:
    [[noreturn]] static void ThrowTooLarge();
};

}  // namespace Orvane::Network
