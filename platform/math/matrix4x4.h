#pragma once
// Matrix4x4: a 4x4 float matrix for transforms and camera projections.
//
// Layout: column-major. The field mRC is row R, column C, and the fields are
// declared (and indexed by operator[]) column by column: m00, m10, m20, m30,
// m01, ... Vectors are columns multiplied on the right (M * v), so in
// A * B the transform B applies first, and the translation of a TRS matrix
// is column 3 (m03, m13, m23).
//
// Projections (Perspective, Ortho) use the clip convention of the engine's
// cameras: view space looks down -z (a camera's world-to-camera matrix
// negates z of the left-handed world) and clip-space z runs from -1 (near)
// to 1 (far).
//
// operator== compares the four columns with Vector4's approximate equality;
// Equals compares exactly. A plain value type; stateless functions.

#include <cstdint>

#include "platform/math/quaternion.h"
#include "platform/math/vector3.h"
#include "platform/math/vector4.h"

namespace Engine {

struct Matrix4x4 {
    float m00 = 0.0f, m10 = 0.0f, m20 = 0.0f, m30 = 0.0f;
    float m01 = 0.0f, m11 = 0.0f, m21 = 0.0f, m31 = 0.0f;
    float m02 = 0.0f, m12 = 0.0f, m22 = 0.0f, m32 = 0.0f;
    float m03 = 0.0f, m13 = 0.0f, m23 = 0.0f, m33 = 0.0f;

    constexpr Matrix4x4() = default;
    // From four columns.
    constexpr Matrix4x4(const Vector4& column0, const Vector4& column1, const Vector4& column2,
                        const Vector4& column3)
        : m00(column0.x), m10(column0.y), m20(column0.z), m30(column0.w),
          m01(column1.x), m11(column1.y), m21(column1.z), m31(column1.w),
          m02(column2.x), m12(column2.y), m22(column2.z), m32(column2.w),
          m03(column3.x), m13(column3.y), m23(column3.z), m33(column3.w) {}

    static const Matrix4x4 Zero;
    static const Matrix4x4 Identity;

    // Element at row and column, each 0..3; otherwise std::out_of_range.
    float operator()(int32_t row, int32_t column) const;
    float& operator()(int32_t row, int32_t column);
    // Element at column-major index 0..15 (row + column * 4).
    float operator[](int32_t index) const;
    float& operator[](int32_t index);

    Vector4 GetColumn(int32_t index) const;
    Vector4 GetRow(int32_t index) const;
    void SetColumn(int32_t index, const Vector4& column);
    void SetRow(int32_t index, const Vector4& row);

    // (x, y, z, 1) transformed, divided by the resulting w (projections).
    Vector3 MultiplyPoint(const Vector3& point) const;
    // (x, y, z, 1) transformed by the top three rows only (affine transforms).
    Vector3 MultiplyPoint3x4(const Vector3& point) const;
    // (x, y, z, 0) transformed: a direction; translation does not apply.
    Vector3 MultiplyVector(const Vector3& vector) const;

    float determinant() const;
    // The general inverse; Zero when the determinant is 0.
    Matrix4x4 inverse() const;
    Matrix4x4 transpose() const;

    bool Equals(const Matrix4x4& other) const;

    // Translation, then rotation, then scale as one matrix: for a point p the
    // result is pos + rot * Scale(scale, p).
    static Matrix4x4 TRS(const Vector3& pos, const Quaternion& rot, const Vector3& scale);
    static Matrix4x4 Translate(const Vector3& offset);
    static Matrix4x4 Rotate(const Quaternion& rotation);
    static Matrix4x4 Scale(const Vector3& scale);
    // Perspective projection; fov is the vertical field of view in degrees
    // and aspect is width / height.
    static Matrix4x4 Perspective(float fov, float aspect, float zNear, float zFar);
    // Orthographic projection of the box left..right, bottom..top, zNear..zFar.
    static Matrix4x4 Ortho(float left, float right, float bottom, float top, float zNear,
                           float zFar);
};

inline constexpr Matrix4x4 Matrix4x4::Zero{};
inline constexpr Matrix4x4 Matrix4x4::Identity{
    {1.0f, 0.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 1.0f, 0.0f}, {0.0f, 0.0f, 0.0f, 1.0f}};

// Matrix product: (a * b) * v == a * (b * v).
Matrix4x4 operator*(const Matrix4x4& a, const Matrix4x4& b);
Vector4 operator*(const Matrix4x4& m, const Vector4& v);
bool operator==(const Matrix4x4& a, const Matrix4x4& b);

}  // namespace Engine
