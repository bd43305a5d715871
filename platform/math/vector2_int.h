#pragma once
// Vector2Int: a pair of 32-bit signed integers (pixel sizes, cell counts).
// A plain value type; equality is exact.

#include <cstdint>

namespace Engine {

struct Vector2Int {
    int32_t x = 0;
    int32_t y = 0;

    constexpr Vector2Int() = default;
    constexpr Vector2Int(int32_t x, int32_t y) : x(x), y(y) {}

    friend constexpr bool operator==(const Vector2Int&, const Vector2Int&) = default;
};

}  // namespace Engine
