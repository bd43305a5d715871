#pragma once
// The stable connection's 64-bit keyed hash: MD5 over a 48-byte work array
// of key and data repeated, folded to 64 bits. It is not standard HMAC (no
// inner and outer pads); both ends of the stable connection must compute it
// exactly this way.
//
// Thread safety: an object is used by one thread at a time; Compute writes
// the work array. Keys and results are secrets: never log them.

#include <array>
#include <cstdint>
#include <span>

class HMAC64 {
public:
    static constexpr int32_t WorkSize = 48;
    // Data starts at index 8 and is copied into the 48-byte work array.
    static constexpr int32_t MaxDataLength = WorkSize - 8;

    // Copies `length` key bytes from `offset` to the start of a zeroed work
    // array. Throws ArgumentOutOfRangeException when the range lies outside
    // `key` or the key is longer than the work array.
    HMAC64(std::span<const uint8_t> key, int32_t offset, int32_t length);

    // The keyed hash of `length` data bytes from `offset`. One object may
    // compute several values with the same key. Throws
    // ArgumentOutOfRangeException when the range lies outside `data` or is
    // longer than MaxDataLength.
    uint64_t Compute(std::span<const uint8_t> data, int32_t offset, int32_t length);

private:
    std::array<uint8_t, WorkSize> w{};
};
