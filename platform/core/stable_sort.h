#pragma once
// StableSort: a stable sort that allocates nothing once the caller's
// scratch list has grown, for per-frame code (std::stable_sort takes a
// fresh temporary buffer on every call).
//
// Equal elements keep their order. `less` need not be a strict weak order:
// whatever it answers, every element stays inside the list and the sort
// ends (the order among elements it cannot rank is then unspecified).
// Short lists are sorted by insertion in place; longer ones by a bottom-up
// merge through `scratch`, which is left empty (capacity kept).
// Threading: none of its own.

#include <algorithm>
#include <cstddef>
#include <utility>
#include <vector>

namespace Engine {

template <class T, class Less>
void StableSort(std::vector<T>& items, std::vector<T>& scratch, Less less)
{
    constexpr size_t kInsertionLimit = 16;
    const size_t count = items.size();
    if (count <= kInsertionLimit) {
        for (size_t i = 1; i < count; ++i) {
            T moving = std::move(items[i]);
            size_t at = i;
            for (; at > 0 && less(moving, items[at - 1]); --at) items[at] = std::move(items[at - 1]);
            items[at] = std::move(moving);
        }
        return;
    }
    scratch.resize(count);
    std::vector<T>* from = &items;
    std::vector<T>* to = &scratch;
    for (size_t width = 1; width < count; width *= 2) {
        for (size_t low = 0; low < count; low += 2 * width) {
            const size_t middle = std::min(low + width, count);
            const size_t high = std::min(low + 2 * width, count);
            size_t left = low;
            size_t right = middle;
            size_t out = low;
            // The right run's element goes first only when it is less: stable.
            while (left < middle && right < high) {
                (*to)[out++] = less((*from)[right], (*from)[left]) ? std::move((*from)[right++])
                                                                  : std::move((*from)[left++]);
            }
            while (left < middle) (*to)[out++] = std::move((*from)[left++]);
            while (right < high) (*to)[out++] = std::move((*from)[right++]);
        }
        std::swap(from, to);
    }
    if (from != &items) items.swap(scratch);
    scratch.clear();
}

}  // namespace Engine
