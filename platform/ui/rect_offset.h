#pragma once
// RectOffset: insets of a rectangle in whole units, left, right, top and
// bottom (the layout groups' padding). A plain value.

#include <cstdint>

namespace Engine::UI {

struct RectOffset {
    int32_t left = 0;
    int32_t right = 0;
    int32_t top = 0;
    int32_t bottom = 0;

    constexpr RectOffset() = default;
    constexpr RectOffset(int32_t left, int32_t right, int32_t top, int32_t bottom)
        : left(left), right(right), top(top), bottom(bottom) {}

    constexpr int32_t horizontal() const { return left + right; }
    constexpr int32_t vertical() const { return top + bottom; }

    bool operator==(const RectOffset& other) const = default;
};

}  // namespace Engine::UI
