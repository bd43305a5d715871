#pragma once
// Vector2: a 2D float vector (positions, sizes, anchors, texture coordinates).
//
// A plain value type; all operations compute in float. operator== is the
// engine's approximate equality (squared distance below 9.99999944e-11f,
// i.e. 1e-5f squared); Equals compares components exactly. Conversions from
// and to Vector3 and Vector4 live in those headers.

#include <cstdint>

#include "platform/math/mathf.h"

namespace Engine {

struct Vector2 {
    float x = 0.0f;
    float y = 0.0f;

    constexpr Vector2() = default;
    constexpr Vector2(float x, float y) : x(x), y(y) {}

    static const Vector2 Zero;
    static const Vector2 One;
    static const Vector2 Up;
    static const Vector2 Down;
    static const Vector2 Left;
    static const Vector2 Right;

    // Component 0 or 1; anything else throws std::out_of_range.
    float operator[](int32_t index) const;
    float& operator[](int32_t index);

    float magnitude() const { return Mathf::Sqrt(sqrMagnitude()); }
    float sqrMagnitude() const { return x * x + y * y; }
    // This vector scaled to length 1, or zero when its length is <= 1e-5f.
    Vector2 normalized() const { return Normalize(*this); }
    void Normalize() { *this = Normalize(*this); }

    bool Equals(const Vector2& other) const { return x == other.x && y == other.y; }

    static float Dot(const Vector2& a, const Vector2& b) { return a.x * b.x + a.y * b.y; }
    static float Magnitude(const Vector2& v) { return v.magnitude(); }
    static float SqrMagnitude(const Vector2& v) { return v.sqrMagnitude(); }
    static Vector2 Normalize(const Vector2& v);
    static float Distance(const Vector2& a, const Vector2& b);
    // a + (b - a) * t with t clamped to 0..1.
    static Vector2 Lerp(const Vector2& a, const Vector2& b, float t) {
        return LerpUnclamped(a, b, Mathf::Clamp01(t));
    }
    static Vector2 LerpUnclamped(const Vector2& a, const Vector2& b, float t) {
        return {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t};
    }
    // Component-wise, with Mathf's NaN rule.
    static Vector2 Min(const Vector2& a, const Vector2& b) {
        return {Mathf::Min(a.x, b.x), Mathf::Min(a.y, b.y)};
    }
    static Vector2 Max(const Vector2& a, const Vector2& b) {
        return {Mathf::Max(a.x, b.x), Mathf::Max(a.y, b.y)};
    }
    // Component-wise product.
    static Vector2 Scale(const Vector2& a, const Vector2& b) { return {a.x * b.x, a.y * b.y}; }
};

inline constexpr Vector2 Vector2::Zero{0.0f, 0.0f};
inline constexpr Vector2 Vector2::One{1.0f, 1.0f};
inline constexpr Vector2 Vector2::Up{0.0f, 1.0f};
inline constexpr Vector2 Vector2::Down{0.0f, -1.0f};
inline constexpr Vector2 Vector2::Left{-1.0f, 0.0f};
inline constexpr Vector2 Vector2::Right{1.0f, 0.0f};

inline Vector2 operator+(const Vector2& a, const Vector2& b) { return {a.x + b.x, a.y + b.y}; }
inline Vector2 operator-(const Vector2& a, const Vector2& b) { return {a.x - b.x, a.y - b.y}; }
inline Vector2 operator-(const Vector2& v) { return {-v.x, -v.y}; }
// Vector2 alone also multiplies and divides component-wise, as the engine does.
inline Vector2 operator*(const Vector2& a, const Vector2& b) { return {a.x * b.x, a.y * b.y}; }
inline Vector2 operator/(const Vector2& a, const Vector2& b) { return {a.x / b.x, a.y / b.y}; }
inline Vector2 operator*(const Vector2& v, float d) { return {v.x * d, v.y * d}; }
inline Vector2 operator*(float d, const Vector2& v) { return {v.x * d, v.y * d}; }
inline Vector2 operator/(const Vector2& v, float d) { return {v.x / d, v.y / d}; }
inline Vector2& operator+=(Vector2& a, const Vector2& b) { return a = a + b; }
inline Vector2& operator-=(Vector2& a, const Vector2& b) { return a = a - b; }
inline Vector2& operator*=(Vector2& v, float d) { return v = v * d; }
inline Vector2& operator/=(Vector2& v, float d) { return v = v / d; }

inline bool operator==(const Vector2& a, const Vector2& b) {
    return (a - b).sqrMagnitude() < 9.99999944e-11f;
}

inline Vector2 Vector2::Normalize(const Vector2& v) {
    float length = v.magnitude();
    if (length > 1e-5f) return v / length;
    return Zero;
}

inline float Vector2::Distance(const Vector2& a, const Vector2& b) { return (a - b).magnitude(); }

}  // namespace Engine
