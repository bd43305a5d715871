#pragma once
// In-place removal of adjacent duplicates from a list. Stateless; safe from
// any thread for lists that thread owns.

#include <cstddef>
#include <functional>
#include <type_traits>
#include <utility>
#include <vector>

namespace NativeScripts {

class AlgorithmUtils {
public:
    AlgorithmUtils() = delete;

    // The element type's own equality.
    template <typename T>
    static bool DefaultComparer(const T& a, const T& b)
    {
        return a == b;
    }

    // Keeps the first element of every run of adjacent elements that compare
    // equal, in order; equal elements that are not adjacent all stay. The
    // comparer (DefaultComparer when empty) is called with the last kept
    // element first and the candidate second.
    template <typename T>
    static void Unique(std::vector<T>& list,
                       const std::type_identity_t<std::function<bool(const T&, const T&)>>& comparer = nullptr)
    {
        if (list.size() < 2) {
            return;
        }
        auto equal = comparer ? comparer : DefaultComparer<T>;
        size_t kept = 0;
        for (size_t i = 1; i < list.size(); ++i) {
            if (!equal(list[kept], list[i])) {
                ++kept;
                // Element i is never read again, so it can be moved from.
                if (kept != i) {
                    list[kept] = std::move(list[i]);
                }
            }
        }
        list.erase(list.begin() + static_cast<std::ptrdiff_t>(kept + 1), list.end());
    }
};

}  // namespace NativeScripts
