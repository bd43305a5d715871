#pragma once
// TextAnchor: a point of a rectangle, row by row from the upper left (the
// values are fixed): rows upper, middle, lower; columns left, centre,
// right. Layout groups align their children by it; text aligns by it.

#include <cstdint>

namespace Engine::UI {

enum class TextAnchor : int32_t {
    UpperLeft = 0,
    UpperCenter = 1,
    UpperRight = 2,
    MiddleLeft = 3,
    MiddleCenter = 4,
    MiddleRight = 5,
    LowerLeft = 6,
    LowerCenter = 7,
    LowerRight = 8,
};

}  // namespace Engine::UI
