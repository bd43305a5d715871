#pragma once
// Quaternion: a rotation, stored as (x, y, z, w) with w the scalar part.
//
// Conventions (left-handed space, y up, z forward; angles in degrees):
// - Euler(x, y, z) rotates about Z first, then X, then Y: q = qy * qx * qz.
// - a * b rotates by b first, then by a; q * v rotates the vector v.
// - operator== is the engine's approximate test Dot(a, b) > 0.999999f, so q
//   and -q (the same rotation) compare unequal; Equals compares exactly.
// Rotations are unit quaternions: Inverse returns the conjugate and q * v
// assumes unit length. A plain value type; stateless functions.

#include <cstdint>

#include "platform/math/vector3.h"

namespace Engine {

struct Quaternion {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
    float w = 1.0f;

    constexpr Quaternion() = default;
    constexpr Quaternion(float x, float y, float z, float w) : x(x), y(y), z(z), w(w) {}

    static const Quaternion Identity;

    // Rotation by z degrees about Z, then x about X, then y about Y.
    static Quaternion Euler(float x, float y, float z);
    static Quaternion Euler(const Vector3& degrees) { return Euler(degrees.x, degrees.y, degrees.z); }
    // Rotation by angle degrees about axis (normalized here); Identity when
    // the axis is too short to normalize.
    static Quaternion AngleAxis(float angle, const Vector3& axis);
    // The conjugate: the inverse of a unit quaternion.
    static Quaternion Inverse(const Quaternion& rotation) {
        return {-rotation.x, -rotation.y, -rotation.z, rotation.w};
    }
    static float Dot(const Quaternion& a, const Quaternion& b) {
        return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w;
    }
    // Scaled to unit length; Identity when the length is below Mathf::Epsilon.
    static Quaternion Normalize(const Quaternion& q);
    Quaternion normalized() const { return Normalize(*this); }
    void Normalize() { *this = Normalize(*this); }

    // Euler angles in degrees, each in [0, 360), such that Euler(result)
    // gives this rotation. At x = +-90 degrees (gimbal lock) z is 0.
    Vector3 eulerAngles() const;
    void eulerAngles(const Vector3& degrees) { *this = Euler(degrees); }

    bool Equals(const Quaternion& other) const {
        return x == other.x && y == other.y && z == other.z && w == other.w;
    }
};

inline constexpr Quaternion Quaternion::Identity{0.0f, 0.0f, 0.0f, 1.0f};

// Composition: the result rotates by b, then by a.
inline Quaternion operator*(const Quaternion& a, const Quaternion& b) {
    return {a.w * b.x + a.x * b.w + a.y * b.z - a.z * b.y,
            a.w * b.y + a.y * b.w + a.z * b.x - a.x * b.z,
            a.w * b.z + a.z * b.w + a.x * b.y - a.y * b.x,
            a.w * b.w - a.x * b.x - a.y * b.y - a.z * b.z};
}

// The point or direction v rotated by rotation.
Vector3 operator*(const Quaternion& rotation, const Vector3& v);

inline bool operator==(const Quaternion& a, const Quaternion& b) {
    return Quaternion::Dot(a, b) > 0.999999f;
}

}  // namespace Engine
