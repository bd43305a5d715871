#pragma once
// A growable window [head, tail) over shared array storage, with a growth
// step: the base of every byte buffer and frame view of the network library.
//
// Invariant kept by every operation here: 0 <= head <= tail <= array length.
// The cursors are public (the transports read into the array at tail and
// advance it); code that sets them directly must keep the invariant.
//
// Storage is shared (see SharedArray): copying a segment or CloneFrom makes
// a second view of the same elements with cursors of its own. A view that
// grows moves into new storage of its own; the other views keep the old.
//
// Thread safety: none; a segment belongs to one thread at a time.

#include <algorithm>
#include <cstdint>
#include <functional>
#include <span>

#include "network/bytes/array_ex.h"
#include "network/bytes/shared_array.h"
#include "platform/core/exceptions.h"

namespace Orvane::ByteToolkit {

template <typename T>
class ArrayExpandableSegment {
public:
    static constexpr int32_t DEFAULT_EXPANSION = 1;

    SharedArray<T> array;
    int32_t head = 0;
    int32_t tail = 0;
    int32_t expansion = DEFAULT_EXPANSION;

    // A view without storage, to be filled by CloneFrom.
    ArrayExpandableSegment() = default;

    // Same as CloneFrom(source).
    ArrayExpandableSegment(const ArrayExpandableSegment& source) = default;
    ArrayExpandableSegment& operator=(const ArrayExpandableSegment& source) = default;

    // Storage of `expansion` elements, empty.
    explicit ArrayExpandableSegment(int32_t expansion) : array(expansion), expansion(expansion) {}

    // Wraps the given storage with the given cursors.
    explicit ArrayExpandableSegment(SharedArray<T> array, int32_t head = 0, int32_t tail = 0,
                                    int32_t expansion = DEFAULT_EXPANSION)
        : array(std::move(array)), head(head), tail(tail), expansion(expansion)
    {
        if (head < 0 || head > tail) {
            throw Engine::ArgumentOutOfRangeException("Specified argument was out of the range of valid values.",
                                                      "head");
        }
        if (tail > this->array.Length()) {
            throw Engine::ArgumentOutOfRangeException("Specified argument was out of the range of valid values.",
                                                      "tail");
        }
    }

    virtual ~ArrayExpandableSegment() = default;

    int32_t length() const noexcept { return tail - head; }

    // The live elements [head, tail), valid until the segment next grows.
    std::span<T> Live() noexcept { return {this->array.Data() + head, static_cast<size_t>(length())}; }
    std::span<const T> Live() const noexcept { return {this->array.Data() + head, static_cast<size_t>(length())}; }

    // Makes room for `required` elements behind tail (see ArrayEx). Returns
    // true when nothing moved; false when the live elements were moved to
    // the front, possibly into new storage.
    virtual bool EnsureCapacity(int32_t required)
    {
        return ArrayEx::EnsureCapacity(array, head, tail, required, expansion);
    }

    // head + length, after checking that `length` (> 0) elements can be
    // read. Changes nothing.
    int32_t CheckReadableLength(int32_t length) const
    {
        if (length <= 0) [[unlikely]] {
            throw Engine::ArgumentException("Length must be greater than 0.");
        }
        if (int64_t{head} + length > tail) [[unlikely]] {
            throw Engine::InvalidOperationException("Not enough data to read.");
        }
        return head + length;
    }

    // Makes this a second view of the source's storage, cursors and step.
    void CloneFrom(const ArrayExpandableSegment& source) { *this = source; }

    // Appends `length` elements of `source` starting at `offset`.
    void WriteFrom(std::span<const T> source, int32_t offset, int32_t length)
    {
        if (offset < 0) {
            throw Engine::ArgumentOutOfRangeException("Specified argument was out of the range of valid values.",
                                                      "offset");
        }
        if (length < 0 || int64_t{offset} > static_cast<int64_t>(source.size()) - length) {
            throw Engine::ArgumentOutOfRangeException("Specified argument was out of the range of valid values.",
                                                      "length");
        }
        // When the source lies in this segment's own storage, growth must not
        // free it before the copy.
        const SharedArray<T> keepAlive = Overlaps(source) ? array : SharedArray<T>();
        EnsureCapacity(length);
        std::copy_n(source.data() + offset, length, array.Data() + tail);
        tail += length;
    }

    // Appends `length` elements from the source's head (all of its live
    // elements when `length` <= 0) and returns the count. The source's
    // cursors do not move; asking for more than the source holds fails.
    int32_t WriteFrom(const ArrayExpandableSegment& source, int32_t length = 0)
    {
        if (length <= 0) {
            length = source.length();
        } else if (length > source.length()) {
            throw Engine::ArgumentException("Length is greater than the source's length.", "length");
        }
        EnsureCapacity(length);
        // Read the source only now: it may be this segment, which just moved.
        std::copy_n(source.array.Data() + source.head, length, array.Data() + tail);
        tail += length;
        return length;
    }

    // Empties the segment; the storage stays allocated.
    void Reset() noexcept
    {
        head = 0;
        tail = 0;
    }

private:
    bool Overlaps(std::span<const T> source) const noexcept
    {
        const T* begin = array.Data();
        const T* end = begin + array.Length();
        return std::less_equal<>()(begin, source.data()) && std::less<>()(source.data(), end);
    }
};

}  // namespace Orvane::ByteToolkit
