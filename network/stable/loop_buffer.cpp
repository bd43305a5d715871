/*
 * Implements a ring over a vector: writes overwrite the oldest bytes, and reads copy the newest
 * tail without consuming it. Until looped is set, the valid bytes run from index 0 up to off;
 * afterwards the whole array is valid and off marks the oldest byte. Both reads check the count
 * before sharing one copy routine.
 */
#include "network/stable/loop_buffer.h"

#include <algorithm>

#include "platform/core/exceptions.h"

LoopBuffer::LoopBuffer(int32_t capacity)
{
    if (capacity < 0) {
        throw Engine::ArgumentOutOfRangeException("Capacity must not be negative.", "capacity");
    }
    buf.resize(static_cast<size_t>(capacity));
}

void LoopBuffer::Write(std::span<const uint8_t> p)
{
    const size_t capacity = buf.size();
    const size_t n = p.size();
    const size_t position = static_cast<size_t>(off);
    // Just the last capacity bytes can survive, so they replace the whole array and the oldest
    // lands at index 0. This also covers a zero capacity.
    if (n >= capacity) {
        std::copy_n(p.data() + n - capacity, capacity, buf.data());
        off = 0;
        looped = true;
    } else if (n < capacity - position) {
        std::copy_n(p.data(), n, buf.data() + position);
        off = static_cast<int32_t>(position + n);
    } else {
        // Fill to the end, then wrap to the front; exactly filling ends at 0.
        const size_t toEnd = capacity - position;
        // With capacity 8, off 6 and 5 bytes, two go to indexes 6 and 7, three to the front, and
        // off becomes 3.
        std::copy_n(p.data(), toEnd, buf.data() + position);
        std::copy_n(p.data() + toEnd, n - toEnd, buf.data());
        off = static_cast<int32_t>(n - toEnd);
        looped = true;
    }
}

void LoopBuffer::Write(const Orvane::ByteToolkit::ByteBuffer& p)
{
    Write(p.Live());
}

std::vector<uint8_t> LoopBuffer::ReadLastBytes(uint32_t n) const
{
    CheckReadable(n);
    std::vector<uint8_t> result(n);
    CopyLastBytes(n, result.data());
    return result;
}

void LoopBuffer::ReadLastBytes(uint32_t n, Orvane::ByteToolkit::ByteBuffer& buffer) const
{
    CheckReadable(n);
    const int32_t count = static_cast<int32_t>(n);
    buffer.EnsureCapacity(count);
    CopyLastBytes(n, buffer.array.Data() + buffer.tail);
    buffer.tail += count;
}

void LoopBuffer::CheckReadable(uint32_t n) const
{
    if (n > static_cast<uint32_t>(Len())) {
        throw Engine::ArgumentOutOfRangeException("Requested length exceeds buffer length.", "n");
    }
}

void LoopBuffer::CopyLastBytes(uint32_t n, uint8_t* destination) const
{
    const size_t count = n;
    const size_t position = static_cast<size_t>(off);
    // Before the first wrap this branch is always taken, since n is at most off.
    if (position >= count) {
        std::copy_n(buf.data() + position - count, count, destination);
    } else {
        // The older part sits at the end of the array, the newer at its front.
        const size_t older = count - position;
        std::copy_n(buf.data() + buf.size() - older, older, destination);
        std::copy_n(buf.data(), position, destination + older);
    }
}

void LoopBuffer::Reset() noexcept
{
    // The old bytes stay in the array but become unreadable, because Len() is 0 again.
    off = 0;
    looped = false;
}

void LoopBuffer::CopyTo(LoopBuffer& dst) const
{
    dst.buf = buf;
    dst.off = off;
    dst.looped = looped;
}
