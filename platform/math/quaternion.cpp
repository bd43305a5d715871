#include "platform/math/quaternion.h"

#include "platform/math/mathf.h"
#include "platform/math/rotation_terms.h"

namespace Engine {
namespace {

// Rotation about one coordinate axis (0 = X, 1 = Y, 2 = Z).
Quaternion AxisRotation(int32_t axis, float degrees) {
    float half = degrees * Mathf::Deg2Rad * 0.5f;
    float s = Mathf::Sin(half);
    float c = Mathf::Cos(half);
    switch (axis) {
    case 0: return {s, 0.0f, 0.0f, c};
    case 1: return {0.0f, s, 0.0f, c};
    default: return {0.0f, 0.0f, s, c};
    }
}

// Degrees wrapped into [0, 360); -0 and values that round up to 360 give 0.
float WrapDegrees(float degrees) {
    float wrapped = Mathf::Fmod(degrees, 360.0f);
    if (wrapped < 0.0f) wrapped += 360.0f;
    if (wrapped >= 360.0f || wrapped == 0.0f) return 0.0f;
    return wrapped;
}

}  // namespace

Quaternion Quaternion::Euler(float x, float y, float z) {
    return AxisRotation(1, y) * AxisRotation(0, x) * AxisRotation(2, z);
}

Quaternion Quaternion::AngleAxis(float angle, const Vector3& axis) {
    Vector3 unit = axis.normalized();
    if (unit.Equals(Vector3::Zero)) return Identity;
    float half = angle * Mathf::Deg2Rad * 0.5f;
    float s = Mathf::Sin(half);
    return {unit.x * s, unit.y * s, unit.z * s, Mathf::Cos(half)};
}

Quaternion Quaternion::Normalize(const Quaternion& q) {
    float length = Mathf::Sqrt(Dot(q, q));
    if (length < Mathf::Epsilon) return Identity;
    return {q.x / length, q.y / length, q.z / length, q.w / length};
}

Vector3 Quaternion::eulerAngles() const {
    // The matrix of Ry * Rx * Rz has m12 = -sin(x) and (m02, m22) =
    // cos(x) * (sin(y), cos(y)). atan2 keeps x accurate near +-90 degrees,
    // where asin(-m12) would lose half the bits.
    MathDetail::RotationTerms m(*this);
    float sinX = -m.m12;
    float cosX = Mathf::Sqrt(m.m02 * m.m02 + m.m22 * m.m22);
    float x = Mathf::Atan2(sinX, cosX);
    // At gimbal lock (cos x = 0) y and z turn about the same axis and only
    // their sum or difference is defined: put it all in y, where m00 =
    // cos(y) and m20 = -sin(y) when z = 0.
    float y;
    float z;
    if (cosX < 1e-6f) {
        y = Mathf::Atan2(-m.m20, m.m00);
        z = 0.0f;
    } else {
        y = Mathf::Atan2(m.m02, m.m22);
        // z from the first row of Ry(-y) * R = Rx * Rz, which is (cos z,
        // -sin z, 0) at full length: unlike m10 / m11 (scaled by cos x) it
        // stays exact near the lock and matches the y chosen, so the three
        // angles rebuild the rotation.
        float cosY = Mathf::Cos(y);
        float sinY = Mathf::Sin(y);
        z = Mathf::Atan2(sinY * m.m21 - cosY * m.m01, cosY * m.m00 - sinY * m.m20);
    }
    return {WrapDegrees(x * Mathf::Rad2Deg), WrapDegrees(y * Mathf::Rad2Deg),
            WrapDegrees(z * Mathf::Rad2Deg)};
}

Vector3 operator*(const Quaternion& rotation, const Vector3& v) {
    return MathDetail::RotationTerms(rotation).Apply(v);
}

}  // namespace Engine
