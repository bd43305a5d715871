#pragma once
// The stable connection's resend buffer: keeps the newest `capacity` bytes
// written to it (the encrypted client-to-server stream), so that after a
// reconnect the bytes the server missed can be sent again exactly as they
// were encrypted.
//
// Thread safety: none; the stable connection uses it under its socket's
// connection lock.

#include <cstdint>
#include <span>
#include <vector>

#include "network/bytes/byte_buffer.h"

class LoopBuffer {
public:
    // Throws ArgumentOutOfRangeException for a negative capacity.
    explicit LoopBuffer(int32_t capacity);

    // Bytes held: the capacity once the buffer has wrapped, else the bytes
    // written so far.
    int32_t Len() const noexcept { return looped ? Cap() : off; }
    int32_t Cap() const noexcept { return static_cast<int32_t>(buf.size()); }

    // Appends, keeping only the newest Cap() bytes.
    void Write(std::span<const uint8_t> p);
    // Appends the readable bytes of `p`; `p` is left unchanged.
    void Write(const Orvane::ByteToolkit::ByteBuffer& p);

    // The newest `n` bytes in the order written. Throws
    // ArgumentOutOfRangeException ("n", "Requested length exceeds buffer
    // length.") when n > Len().
    std::vector<uint8_t> ReadLastBytes(uint32_t n) const;
    // The same bytes appended at the tail of `buffer`, which grows as needed.
    void ReadLastBytes(uint32_t n, Orvane::ByteToolkit::ByteBuffer& buffer) const;

    void Reset() noexcept;
    // `dst` becomes a copy of this buffer (its storage resized to this
    // capacity when they differ).
    void CopyTo(LoopBuffer& dst) const;

private:
    void CheckReadable(uint32_t n) const;
    // Copies the newest n (<= Len()) bytes to `destination`.
    void CopyLastBytes(uint32_t n, uint8_t* destination) const;

    std::vector<uint8_t> buf;
    int32_t off = 0;      // next write position
    bool looped = false;  // wrapped at least once
};
