#pragma once
// Color: a colour with float channels r, g, b, a, nominally in 0..1 (values
// outside are kept; Color32 clamps when it converts).
//
// Arithmetic is per channel. operator== is the engine's approximate
// equality (the squared distance of the four channels below
// 9.99999944e-11f); Equals compares exactly. Converts implicitly to and from
// Vector4 (r, g, b, a as x, y, z, w), as shader properties store colours.
// A plain value type.

#include "platform/math/mathf.h"
#include "platform/math/vector4.h"

namespace Engine {

struct Color {
    float r = 0.0f;
    float g = 0.0f;
    float b = 0.0f;
    float a = 0.0f;

    constexpr Color() = default;
    constexpr Color(float r, float g, float b, float a) : r(r), g(g), b(b), a(a) {}
    // Opaque: alpha 1.
    constexpr Color(float r, float g, float b) : r(r), g(g), b(b), a(1.0f) {}
    constexpr Color(const Vector4& v) : r(v.x), g(v.y), b(v.z), a(v.w) {}  // NOLINT: implicit by design
    constexpr operator Vector4() const { return {r, g, b, a}; }            // NOLINT: implicit by design

    static const Color White;
    static const Color Black;
    static const Color Clear;
    static const Color Gray;
    static const Color Grey;
    static const Color Red;
    static const Color Green;
    static const Color Blue;
    static const Color Yellow;
    static const Color Cyan;
    static const Color Magenta;

    bool Equals(const Color& other) const {
        return r == other.r && g == other.g && b == other.b && a == other.a;
    }

    // a + (b - a) * t per channel, with t clamped to 0..1.
    static Color Lerp(const Color& a, const Color& b, float t) {
        return LerpUnclamped(a, b, Mathf::Clamp01(t));
    }
    static Color LerpUnclamped(const Color& a, const Color& b, float t) {
        return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t,
                a.a + (b.a - a.a) * t};
    }
};

inline constexpr Color Color::White{1.0f, 1.0f, 1.0f, 1.0f};
inline constexpr Color Color::Black{0.0f, 0.0f, 0.0f, 1.0f};
inline constexpr Color Color::Clear{0.0f, 0.0f, 0.0f, 0.0f};
inline constexpr Color Color::Gray{0.5f, 0.5f, 0.5f, 1.0f};
inline constexpr Color Color::Grey{0.5f, 0.5f, 0.5f, 1.0f};
inline constexpr Color Color::Red{1.0f, 0.0f, 0.0f, 1.0f};
inline constexpr Color Color::Green{0.0f, 1.0f, 0.0f, 1.0f};
inline constexpr Color Color::Blue{0.0f, 0.0f, 1.0f, 1.0f};
inline constexpr Color Color::Yellow{1.0f, 0.921568632f, 0.0156862754f, 1.0f};
inline constexpr Color Color::Cyan{0.0f, 1.0f, 1.0f, 1.0f};
inline constexpr Color Color::Magenta{1.0f, 0.0f, 1.0f, 1.0f};

inline Color operator+(const Color& x, const Color& y) { return {x.r + y.r, x.g + y.g, x.b + y.b, x.a + y.a}; }
inline Color operator-(const Color& x, const Color& y) { return {x.r - y.r, x.g - y.g, x.b - y.b, x.a - y.a}; }
// Per-channel product (tinting).
inline Color operator*(const Color& x, const Color& y) { return {x.r * y.r, x.g * y.g, x.b * y.b, x.a * y.a}; }
inline Color operator*(const Color& c, float d) { return {c.r * d, c.g * d, c.b * d, c.a * d}; }
inline Color operator*(float d, const Color& c) { return {c.r * d, c.g * d, c.b * d, c.a * d}; }
inline Color operator/(const Color& c, float d) { return {c.r / d, c.g / d, c.b / d, c.a / d}; }
inline Color& operator+=(Color& x, const Color& y) { return x = x + y; }
inline Color& operator-=(Color& x, const Color& y) { return x = x - y; }
inline Color& operator*=(Color& x, const Color& y) { return x = x * y; }
inline Color& operator*=(Color& c, float d) { return c = c * d; }
inline Color& operator/=(Color& c, float d) { return c = c / d; }

inline bool operator==(const Color& x, const Color& y) {
    return Vector4(x) == Vector4(y);
}

}  // namespace Engine
