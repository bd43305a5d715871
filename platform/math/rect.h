#pragma once
// Rect: an axis-aligned 2D rectangle given by its corner (x, y) and its size
// (width, height), as the UI layer uses for rectangle transforms, sprites and
// hit tests. y grows upwards, so (x, y) is the lower-left corner when the
// size is positive.
//
// x, y, width and height are the stored values; the other corners and the
// centre are derived. Setting xMin or yMin keeps the opposite edge in place,
// setting xMax or yMax keeps x and y. operator== compares exactly.
// A plain value type.

#include "platform/math/vector2.h"

namespace Engine {

struct Rect {
    float x = 0.0f;
    float y = 0.0f;
    float width = 0.0f;
    float height = 0.0f;

    constexpr Rect() = default;
    constexpr Rect(float x, float y, float width, float height)
        : x(x), y(y), width(width), height(height) {}
    constexpr Rect(const Vector2& position, const Vector2& size)
        : x(position.x), y(position.y), width(size.x), height(size.y) {}

    static const Rect Zero;

    // The rectangle with these edges.
    static Rect MinMaxRect(float xMin, float yMin, float xMax, float yMax) {
        return {xMin, yMin, xMax - xMin, yMax - yMin};
    }

    float xMin() const { return x; }
    float yMin() const { return y; }
    float xMax() const { return x + width; }
    float yMax() const { return y + height; }
    void xMin(float value) {
        float right = xMax();
        x = value;
        width = right - x;
    }
    void yMin(float value) {
        float top = yMax();
        y = value;
        height = top - y;
    }
    void xMax(float value) { width = value - x; }
    void yMax(float value) { height = value - y; }

    Vector2 position() const { return {x, y}; }
    void position(const Vector2& value) {
        x = value.x;
        y = value.y;
    }
    Vector2 size() const { return {width, height}; }
    void size(const Vector2& value) {
        width = value.x;
        height = value.y;
    }
    Vector2 min() const { return {xMin(), yMin()}; }
    Vector2 max() const { return {xMax(), yMax()}; }
    Vector2 center() const { return {x + width / 2.0f, y + height / 2.0f}; }
    // Moves the rectangle so that its centre is value; the size stays.
    void center(const Vector2& value) {
        x = value.x - width / 2.0f;
        y = value.y - height / 2.0f;
    }

    // Half-open: the left and bottom edges are inside, the right and top
    // edges outside (xMin <= x < xMax, yMin <= y < yMax). A rectangle with a
    // negative size contains nothing.
    bool Contains(const Vector2& point) const {
        return point.x >= xMin() && point.x < xMax() && point.y >= yMin() && point.y < yMax();
    }
    // True when the interiors intersect; rectangles that only touch do not.
    bool Overlaps(const Rect& other) const {
        return other.xMax() > xMin() && other.xMin() < xMax() && other.yMax() > yMin() &&
               other.yMin() < yMax();
    }

    bool operator==(const Rect& other) const = default;
};

inline constexpr Rect Rect::Zero{};

}  // namespace Engine
