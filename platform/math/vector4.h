#pragma once
// Vector4: a 4D float vector (homogeneous points, matrix rows and columns,
// shader vector properties, packed per-vertex data).
//
// A plain value type; all operations compute in float. operator== is the
// engine's approximate equality (squared distance below 9.99999944e-11f);
// Equals compares components exactly. Converts implicitly from a Vector3
// (w = 0) or Vector2 (z = w = 0) and to a Vector3 or Vector2 (the trailing
// components dropped), as the engine does.

#include <cstdint>

#include "platform/math/mathf.h"
#include "platform/math/vector2.h"
#include "platform/math/vector3.h"

namespace Engine {

struct Vector4 {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
    float w = 0.0f;

    constexpr Vector4() = default;
    constexpr Vector4(float x, float y, float z, float w) : x(x), y(y), z(z), w(w) {}
    constexpr Vector4(float x, float y, float z) : x(x), y(y), z(z) {}
    constexpr Vector4(float x, float y) : x(x), y(y) {}
    constexpr Vector4(const Vector3& v) : x(v.x), y(v.y), z(v.z) {}  // NOLINT: implicit by design
    constexpr Vector4(const Vector2& v) : x(v.x), y(v.y) {}          // NOLINT: implicit by design
    constexpr operator Vector3() const { return {x, y, z}; }          // NOLINT: implicit by design
    constexpr operator Vector2() const { return {x, y}; }             // NOLINT: implicit by design

    static const Vector4 Zero;
    static const Vector4 One;

    // Component 0 to 3; anything else throws std::out_of_range.
    float operator[](int32_t index) const;
    float& operator[](int32_t index);

    float magnitude() const { return Mathf::Sqrt(sqrMagnitude()); }
    float sqrMagnitude() const { return x * x + y * y + z * z + w * w; }
    // This vector scaled to length 1, or zero when its length is <= 1e-5f.
    Vector4 normalized() const { return Normalize(*this); }
    void Normalize() { *this = Normalize(*this); }

    bool Equals(const Vector4& other) const {
        return x == other.x && y == other.y && z == other.z && w == other.w;
    }

    static float Dot(const Vector4& a, const Vector4& b) {
        return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w;
    }
    static float Magnitude(const Vector4& v) { return v.magnitude(); }
    static float SqrMagnitude(const Vector4& v) { return v.sqrMagnitude(); }
    static Vector4 Normalize(const Vector4& v);
    static float Distance(const Vector4& a, const Vector4& b);
    // a + (b - a) * t with t clamped to 0..1.
    static Vector4 Lerp(const Vector4& a, const Vector4& b, float t) {
        return LerpUnclamped(a, b, Mathf::Clamp01(t));
    }
    static Vector4 LerpUnclamped(const Vector4& a, const Vector4& b, float t) {
        return {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t,
                a.w + (b.w - a.w) * t};
    }
    // Component-wise, with Mathf's NaN rule.
    static Vector4 Min(const Vector4& a, const Vector4& b) {
        return {Mathf::Min(a.x, b.x), Mathf::Min(a.y, b.y), Mathf::Min(a.z, b.z), Mathf::Min(a.w, b.w)};
    }
    static Vector4 Max(const Vector4& a, const Vector4& b) {
        return {Mathf::Max(a.x, b.x), Mathf::Max(a.y, b.y), Mathf::Max(a.z, b.z), Mathf::Max(a.w, b.w)};
    }
    // Component-wise product.
    static Vector4 Scale(const Vector4& a, const Vector4& b) {
        return {a.x * b.x, a.y * b.y, a.z * b.z, a.w * b.w};
    }
};

inline constexpr Vector4 Vector4::Zero{0.0f, 0.0f, 0.0f, 0.0f};
inline constexpr Vector4 Vector4::One{1.0f, 1.0f, 1.0f, 1.0f};

inline Vector4 operator+(const Vector4& a, const Vector4& b) {
    return {a.x + b.x, a.y + b.y, a.z + b.z, a.w + b.w};
}
inline Vector4 operator-(const Vector4& a, const Vector4& b) {
    return {a.x - b.x, a.y - b.y, a.z - b.z, a.w - b.w};
}
inline Vector4 operator-(const Vector4& v) { return {-v.x, -v.y, -v.z, -v.w}; }
inline Vector4 operator*(const Vector4& v, float d) { return {v.x * d, v.y * d, v.z * d, v.w * d}; }
inline Vector4 operator*(float d, const Vector4& v) { return {v.x * d, v.y * d, v.z * d, v.w * d}; }
inline Vector4 operator/(const Vector4& v, float d) { return {v.x / d, v.y / d, v.z / d, v.w / d}; }
inline Vector4& operator+=(Vector4& a, const Vector4& b) { return a = a + b; }
inline Vector4& operator-=(Vector4& a, const Vector4& b) { return a = a - b; }
inline Vector4& operator*=(Vector4& v, float d) { return v = v * d; }
inline Vector4& operator/=(Vector4& v, float d) { return v = v / d; }

inline bool operator==(const Vector4& a, const Vector4& b) {
    return (a - b).sqrMagnitude() < 9.99999944e-11f;
}

inline Vector4 Vector4::Normalize(const Vector4& v) {
    float length = v.magnitude();
    if (length > 1e-5f) return v / length;
    return Zero;
}

inline float Vector4::Distance(const Vector4& a, const Vector4& b) { return (a - b).magnitude(); }

}  // namespace Engine
