#pragma once
// Internal: the 3x3 rotation matrix of a unit quaternion, computed once in
// one fixed order so that rotating a vector and building a matrix give
// bit-identical results. Not part of the public math interface.

#include "platform/math/quaternion.h"

namespace Engine::MathDetail {

struct RotationTerms {
    float m00, m01, m02;
    float m10, m11, m12;
    float m20, m21, m22;

    explicit RotationTerms(const Quaternion& q) {
        float x2 = q.x * 2.0f;
        float y2 = q.y * 2.0f;
        float z2 = q.z * 2.0f;
        float xx = q.x * x2;
        float yy = q.y * y2;
        float zz = q.z * z2;
        float xy = q.x * y2;
        float xz = q.x * z2;
        float yz = q.y * z2;
        float wx = q.w * x2;
        float wy = q.w * y2;
        float wz = q.w * z2;
        m00 = 1.0f - (yy + zz);
        m01 = xy - wz;
        m02 = xz + wy;
        m10 = xy + wz;
        m11 = 1.0f - (xx + zz);
        m12 = yz - wx;
        m20 = xz - wy;
        m21 = yz + wx;
        m22 = 1.0f - (xx + yy);
    }

    Vector3 Apply(const Vector3& v) const {
        return {m00 * v.x + m01 * v.y + m02 * v.z,
                m10 * v.x + m11 * v.y + m12 * v.z,
                m20 * v.x + m21 * v.y + m22 * v.z};
    }
};

}  // namespace Engine::MathDetail
