#pragma once
// Growth and compaction of a live block inside an array: the one routine by
// which every segment of the byte toolkit makes room.
//
// Making room for `required` elements behind the live block:
//   1. enough free room at the end: nothing moves (even with free room at
//      the front), result true;
//   2. otherwise the live block moves to index 0, into the same array when
//      the reclaimed front room suffices, else into new storage grown by
//      whole `expansion` steps: the steps that cover the shortfall, but at
//      least as many steps as the array already holds, so that storage
//      doubles and filling a buffer of N elements costs O(N) copies rather
//      than O(N^2 / expansion); result false.
// Sizes are computed in 64 bits; storage above INT32_MAX elements is refused
// (the doubling stops below that bound; only the shortfall itself can
// exceed it).
// An array that is none counts as an array of length 0.
//
// Thread safety: none; the caller owns the array and cursors for the call.

#include <algorithm>
#include <cstdint>
#include <limits>

#include "network/bytes/shared_array.h"
#include "platform/core/exceptions.h"

namespace Orvane::ByteToolkit {

class ArrayEx {
public:
    ArrayEx() = delete;

    // Live block [head, tail). Afterwards, when false was returned, head is 0.
    template <typename T>
    static bool EnsureCapacity(SharedArray<T>& array, int32_t& head, int32_t& tail, int32_t required,
                               int32_t expansion)
    {
        int32_t offset = head;
        const int32_t length = tail - head;
        if (EnsureCapacityAtOffset(array, offset, length, required, expansion)) {
            return true;
        }
        head = 0;
        tail = length;
        return false;
    }

    // Live block of `length` elements at `offset`. Afterwards, when false was
    // returned, offset is 0. (Named apart from the head/tail form because
    // both take the same parameter types.)
    template <typename T>
    static bool EnsureCapacityAtOffset(SharedArray<T>& array, int32_t& offset, int32_t length, int32_t required,
                                       int32_t expansion)
    {
        if (expansion <= 0) {
            throw Engine::ArgumentException("Expansion step size must be greater than 0.", "expansion");
        }
        const int64_t capacity = array.Length();
        const int64_t free = capacity - length - offset;
        if (free >= required) {
            return true;
        }
        SharedArray<T> target = array;
        const int64_t shortfall = int64_t{required} - (capacity - length);
        if (shortfall > 0) {
            constexpr int64_t maxLength = std::numeric_limits<int32_t>::max();
            const int64_t neededSteps = (shortfall + expansion - 1) / expansion;
            if (capacity + neededSteps * expansion > maxLength) {
                throw Engine::OverflowException("Required capacity exceeds the maximum array length.");
            }
            const int64_t steps =
                std::min(std::max(neededSteps, capacity / expansion), (maxLength - capacity) / expansion);
            const int64_t grown = capacity + steps * expansion;
            target = SharedArray<T>(static_cast<int32_t>(grown));
        }
        if (length > 0) {
            // Moving down within one array is safe for std::copy (the
            // destination starts before the source).
            std::copy(array.Data() + offset, array.Data() + offset + length, target.Data());
        }
        offset = 0;
        array = std::move(target);
        return false;
    }
};

}  // namespace Orvane::ByteToolkit
