#pragma once
// Vector3: a 3D float vector (positions, directions, scales, Euler angles).
//
// The engine's space is left-handed with y up, x right and z forward; Cross
// follows the usual formula, so Cross(Right, Up) == Forward there.
// A plain value type; all operations compute in float. operator== is the
// engine's approximate equality (squared distance below 9.99999944e-11f);
// Equals compares components exactly. Converts implicitly from a Vector2
// (z = 0) and to a Vector2 (z dropped), as the engine does.

#include <cstdint>

#include "platform/math/mathf.h"
#include "platform/math/vector2.h"

namespace Engine {

struct Vector3 {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;

    constexpr Vector3() = default;
    constexpr Vector3(float x, float y, float z) : x(x), y(y), z(z) {}
    constexpr Vector3(float x, float y) : x(x), y(y) {}
    constexpr Vector3(const Vector2& v) : x(v.x), y(v.y) {}  // NOLINT: implicit by design
    constexpr operator Vector2() const { return {x, y}; }      // NOLINT: implicit by design

    static const Vector3 Zero;
    static const Vector3 One;
    static const Vector3 Up;
    static const Vector3 Down;
    static const Vector3 Left;
    static const Vector3 Right;
    static const Vector3 Forward;
    static const Vector3 Back;

    // Component 0, 1 or 2; anything else throws std::out_of_range.
    float operator[](int32_t index) const;
    float& operator[](int32_t index);

    float magnitude() const { return Mathf::Sqrt(sqrMagnitude()); }
    float sqrMagnitude() const { return x * x + y * y + z * z; }
    // This vector scaled to length 1, or zero when its length is <= 1e-5f.
    Vector3 normalized() const { return Normalize(*this); }
    void Normalize() { *this = Normalize(*this); }

    bool Equals(const Vector3& other) const {
        return x == other.x && y == other.y && z == other.z;
    }

    static float Dot(const Vector3& a, const Vector3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
    static Vector3 Cross(const Vector3& a, const Vector3& b) {
        return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
    }
    static float Magnitude(const Vector3& v) { return v.magnitude(); }
    static float SqrMagnitude(const Vector3& v) { return v.sqrMagnitude(); }
    static Vector3 Normalize(const Vector3& v);
    static float Distance(const Vector3& a, const Vector3& b);
    // a + (b - a) * t with t clamped to 0..1.
    static Vector3 Lerp(const Vector3& a, const Vector3& b, float t) {
        return LerpUnclamped(a, b, Mathf::Clamp01(t));
    }
    static Vector3 LerpUnclamped(const Vector3& a, const Vector3& b, float t) {
        return {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t};
    }
    // Component-wise, with Mathf's NaN rule.
    static Vector3 Min(const Vector3& a, const Vector3& b) {
        return {Mathf::Min(a.x, b.x), Mathf::Min(a.y, b.y), Mathf::Min(a.z, b.z)};
    }
    static Vector3 Max(const Vector3& a, const Vector3& b) {
        return {Mathf::Max(a.x, b.x), Mathf::Max(a.y, b.y), Mathf::Max(a.z, b.z)};
    }
    // Component-wise product.
    static Vector3 Scale(const Vector3& a, const Vector3& b) {
        return {a.x * b.x, a.y * b.y, a.z * b.z};
    }
};

inline constexpr Vector3 Vector3::Zero{0.0f, 0.0f, 0.0f};
inline constexpr Vector3 Vector3::One{1.0f, 1.0f, 1.0f};
inline constexpr Vector3 Vector3::Up{0.0f, 1.0f, 0.0f};
inline constexpr Vector3 Vector3::Down{0.0f, -1.0f, 0.0f};
inline constexpr Vector3 Vector3::Left{-1.0f, 0.0f, 0.0f};
inline constexpr Vector3 Vector3::Right{1.0f, 0.0f, 0.0f};
inline constexpr Vector3 Vector3::Forward{0.0f, 0.0f, 1.0f};
inline constexpr Vector3 Vector3::Back{0.0f, 0.0f, -1.0f};

inline Vector3 operator+(const Vector3& a, const Vector3& b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
inline Vector3 operator-(const Vector3& a, const Vector3& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
inline Vector3 operator-(const Vector3& v) { return {-v.x, -v.y, -v.z}; }
inline Vector3 operator*(const Vector3& v, float d) { return {v.x * d, v.y * d, v.z * d}; }
inline Vector3 operator*(float d, const Vector3& v) { return {v.x * d, v.y * d, v.z * d}; }
inline Vector3 operator/(const Vector3& v, float d) { return {v.x / d, v.y / d, v.z / d}; }
inline Vector3& operator+=(Vector3& a, const Vector3& b) { return a = a + b; }
inline Vector3& operator-=(Vector3& a, const Vector3& b) { return a = a - b; }
inline Vector3& operator*=(Vector3& v, float d) { return v = v * d; }
inline Vector3& operator/=(Vector3& v, float d) { return v = v / d; }

inline bool operator==(const Vector3& a, const Vector3& b) {
    return (a - b).sqrMagnitude() < 9.99999944e-11f;
}

inline Vector3 Vector3::Normalize(const Vector3& v) {
    float length = v.magnitude();
    if (length > 1e-5f) return v / length;
    return Zero;
}

inline float Vector3::Distance(const Vector3& a, const Vector3& b) { return (a - b).magnitude(); }

}  // namespace Engine
