/*
 * Implements element access, point and vector transforms, inversion, the transform and projection
 * builders, and the products of a 4x4 float matrix. Element access goes through one table of
 * member pointers: the public accessors check their indices first, while internal loops with fixed
 * bounds use the table directly. Inversion and the determinant share one set of precomputed 2x2
 * minors. The builders return matrices by value, and apart from the setters and the references
 * handed out by the non-const accessors, nothing here modifies an existing matrix.
 */
#include "platform/math/matrix4x4.h"

#include "platform/core/exceptions.h"
#include "platform/math/mathf.h"
#include "platform/math/rotation_terms.h"

namespace Engine {
namespace {

// The fields in column-major order, so element access stays well-defined.
constexpr float Matrix4x4::* kElements[16] = {
    &Matrix4x4::m00, &Matrix4x4::m10, &Matrix4x4::m20, &Matrix4x4::m30,
    &Matrix4x4::m01, &Matrix4x4::m11, &Matrix4x4::m21, &Matrix4x4::m31,
    &Matrix4x4::m02, &Matrix4x4::m12, &Matrix4x4::m22, &Matrix4x4::m32,
    &Matrix4x4::m03, &Matrix4x4::m13, &Matrix4x4::m23, &Matrix4x4::m33};

// Unchecked: callers must keep row and column in 0..3. Row 1, column 2 gives 1 + 2 * 4 = 9, the
// table's entry for m12.
float At(const Matrix4x4& m, int32_t row, int32_t column) { return m.*kElements[row + column * 4]; }
float& At(Matrix4x4& m, int32_t row, int32_t column) { return m.*kElements[row + column * 4]; }

// count is exclusive. The exception names the argument "index" even when a row or column failed,
// so only the message tells the cases apart.
void CheckIndex(int32_t index, int32_t count, const char* message) {
    if (index < 0 || index >= count) throw ArgumentOutOfRangeException(message, "index");
}

}  // namespace

float Matrix4x4::operator()(int32_t row, int32_t column) const {
    CheckIndex(row, 4, "Invalid matrix index!");
    CheckIndex(column, 4, "Invalid matrix index!");
    return At(*this, row, column);
}

// The reference points into this matrix, so writes change it directly and the reference must not
// outlive it.
float& Matrix4x4::operator()(int32_t row, int32_t column) {
    CheckIndex(row, 4, "Invalid matrix index!");
    CheckIndex(column, 4, "Invalid matrix index!");
    return At(*this, row, column);
}

float Matrix4x4::operator[](int32_t index) const {
    // One column-major range over all elements: index 12 is m03, the x translation, not an element
    // of the second row.
    CheckIndex(index, 16, "Invalid matrix index!");
    return this->*kElements[index];
}

float& Matrix4x4::operator[](int32_t index) {
    CheckIndex(index, 16, "Invalid matrix index!");
    return this->*kElements[index];
}

Vector4 Matrix4x4::GetColumn(int32_t index) const {
    CheckIndex(index, 4, "Invalid column index!");
    return {At(*this, 0, index), At(*this, 1, index), At(*this, 2, index), At(*this, 3, index)};
}

Vector4 Matrix4x4::GetRow(int32_t index) const {
    CheckIndex(index, 4, "Invalid row index!");
    return {At(*this, index, 0), At(*this, index, 1), At(*this, index, 2), At(*this, index, 3)};
}

void Matrix4x4::SetColumn(int32_t index, const Vector4& column) {
    CheckIndex(index, 4, "Invalid column index!");
    for (int32_t row = 0; row < 4; ++row) At(*this, row, index) = column[row];
}

void Matrix4x4::SetRow(int32_t index, const Vector4& row) {
    CheckIndex(index, 4, "Invalid row index!");
    for (int32_t column = 0; column < 4; ++column) At(*this, index, column) = row[column];
}

Vector3 Matrix4x4::MultiplyPoint(const Vector3& point) const {
    Vector3 affine = MultiplyPoint3x4(point);
    // The bottom row gives w. For an affine matrix (bottom row 0, 0, 0, 1) w is 1 and the result
    // equals MultiplyPoint3x4; for a Perspective matrix w is -z, so a point at z = -5 is divided
    // by 5. A w of 0 yields infinities or NaN.
    float w = m30 * point.x + m31 * point.y + m32 * point.z + m33;
    return affine / w;
}

Vector3 Matrix4x4::MultiplyPoint3x4(const Vector3& point) const {
    return {m00 * point.x + m01 * point.y + m02 * point.z + m03,
            m10 * point.x + m11 * point.y + m12 * point.z + m13,
            m20 * point.x + m21 * point.y + m22 * point.z + m23};
}

Vector3 Matrix4x4::MultiplyVector(const Vector3& vector) const {
    return {m00 * vector.x + m01 * vector.y + m02 * vector.z,
            m10 * vector.x + m11 * vector.y + m12 * vector.z,
            m20 * vector.x + m21 * vector.y + m22 * vector.z};
}

namespace {

// The 2x2 minors of the top two rows (s) and the bottom two rows (c); the
// determinant and every cofactor are sums of their products.
struct Minors {
    // Both sets number the column pairs alike: 0 = (0,1), 1 = (0,2), 2 = (0,3), 3 = (1,2), 4 =
    // (1,3), 5 = (2,3). The formulas below depend on this order.
    float s0, s1, s2, s3, s4, s5;
    float c0, c1, c2, c3, c4, c5;

    explicit Minors(const Matrix4x4& a)
        : s0(a.m00 * a.m11 - a.m10 * a.m01), s1(a.m00 * a.m12 - a.m10 * a.m02),
          s2(a.m00 * a.m13 - a.m10 * a.m03), s3(a.m01 * a.m12 - a.m11 * a.m02),
          s4(a.m01 * a.m13 - a.m11 * a.m03), s5(a.m02 * a.m13 - a.m12 * a.m03),
          c0(a.m20 * a.m31 - a.m30 * a.m21), c1(a.m20 * a.m32 - a.m30 * a.m22),
          c2(a.m20 * a.m33 - a.m30 * a.m23), c3(a.m21 * a.m32 - a.m31 * a.m22),
          c4(a.m21 * a.m33 - a.m31 * a.m23), c5(a.m22 * a.m33 - a.m32 * a.m23) {}

    float Determinant() const {
        // Laplace expansion over two rows: each s meets the c of the two remaining columns, so the
        // paired numbers add up to 5. For the identity only s0 * c5 = 1 is non-zero.
        return s0 * c5 - s1 * c4 + s2 * c3 + s3 * c2 - s4 * c1 + s5 * c0;
    }
};

}  // namespace

float Matrix4x4::determinant() const { return Minors(*this).Determinant(); }

Matrix4x4 Matrix4x4::inverse() const {
    const Matrix4x4& a = *this;
    Minors n(a);
    float det = n.Determinant();
    // The comparison is exact, so a tiny non-zero determinant still goes through the division and
    // gives very large elements.
    if (det == 0.0f) return Zero;
    float k = 1.0f / det;
    Matrix4x4 r;
    // Each element is a signed cofactor of the transposed position, times 1 / det. Columns 0 and 1
    // combine a's top rows with c, columns 2 and 3 a's bottom rows with s. For a translation by 5
    // along x, s4 is -5 and m22 is 1, so r.m03 becomes -5.
    r.m00 = (a.m11 * n.c5 - a.m12 * n.c4 + a.m13 * n.c3) * k;
    r.m01 = (-a.m01 * n.c5 + a.m02 * n.c4 - a.m03 * n.c3) * k;
    r.m02 = (a.m31 * n.s5 - a.m32 * n.s4 + a.m33 * n.s3) * k;
    r.m03 = (-a.m21 * n.s5 + a.m22 * n.s4 - a.m23 * n.s3) * k;
    r.m10 = (-a.m10 * n.c5 + a.m12 * n.c2 - a.m13 * n.c1) * k;
    r.m11 = (a.m00 * n.c5 - a.m02 * n.c2 + a.m03 * n.c1) * k;
    r.m12 = (-a.m30 * n.s5 + a.m32 * n.s2 - a.m33 * n.s1) * k;
    r.m13 = (a.m20 * n.s5 - a.m22 * n.s2 + a.m23 * n.s1) * k;
    r.m20 = (a.m10 * n.c4 - a.m11 * n.c2 + a.m13 * n.c0) * k;
    r.m21 = (-a.m00 * n.c4 + a.m01 * n.c2 - a.m03 * n.c0) * k;
    r.m22 = (a.m30 * n.s4 - a.m31 * n.s2 + a.m33 * n.s0) * k;
    r.m23 = (-a.m20 * n.s4 + a.m21 * n.s2 - a.m23 * n.s0) * k;
    r.m30 = (-a.m10 * n.c3 + a.m11 * n.c1 - a.m12 * n.c0) * k;
    r.m31 = (a.m00 * n.c3 - a.m01 * n.c1 + a.m02 * n.c0) * k;
    r.m32 = (-a.m30 * n.s3 + a.m31 * n.s1 - a.m32 * n.s0) * k;
    r.m33 = (a.m20 * n.s3 - a.m21 * n.s1 + a.m22 * n.s0) * k;
    return r;
}

Matrix4x4 Matrix4x4::transpose() const {
    // The constructor takes columns, so handing it the rows swaps the two.
    return {GetRow(0), GetRow(1), GetRow(2), GetRow(3)};
}

bool Matrix4x4::Equals(const Matrix4x4& other) const {
    for (int32_t index = 0; index < 16; ++index) {
        // A NaN element makes a matrix unequal even to itself, while 0 and -0 count as equal.
        if (this->*kElements[index] != other.*kElements[index]) return false;
    }
    return true;
}

Matrix4x4 Matrix4x4::TRS(const Vector3& pos, const Quaternion& rot, const Vector3& scale) {
    // rot must have unit length; it is not normalized here. Each rotation column is multiplied by
    // one scale component, which applies the scale before the rotation. With no rotation, scale x
    // = 2 and pos x = 3, a point at x = 1 lands at 2 + 3 = 5.
    MathDetail::RotationTerms r(rot);
    return {{r.m00 * scale.x, r.m10 * scale.x, r.m20 * scale.x, 0.0f},
            {r.m01 * scale.y, r.m11 * scale.y, r.m21 * scale.y, 0.0f},
            {r.m02 * scale.z, r.m12 * scale.z, r.m22 * scale.z, 0.0f},
            {pos.x, pos.y, pos.z, 1.0f}};
}

Matrix4x4 Matrix4x4::Translate(const Vector3& offset) {
    Matrix4x4 m = Identity;
    m.m03 = offset.x;
    m.m13 = offset.y;
    m.m23 = offset.z;
    return m;
}

Matrix4x4 Matrix4x4::Rotate(const Quaternion& rotation) {
    // Multiplying by a scale of 1 leaves the rotation terms unchanged, so MultiplyVector on this
    // matrix evaluates the same expressions as rotation * v.
    return TRS(Vector3::Zero, rotation, Vector3::One);
}

Matrix4x4 Matrix4x4::Scale(const Vector3& scale) {
    Matrix4x4 m;
    m.m00 = scale.x;
    m.m11 = scale.y;
    m.m22 = scale.z;
    // The default matrix is all zero, so m33 must be set too, or w would be lost.
    m.m33 = 1.0f;
    return m;
}

Matrix4x4 Matrix4x4::Perspective(float fov, float aspect, float zNear, float zFar) {
    float cotangent = 1.0f / Mathf::Tan(fov * Mathf::Deg2Rad * 0.5f);
    // Negative when zFar > zNear; equal planes divide by zero. With zNear = 1 and zFar = 3, depth
    // is -2, m22 is -2 and m23 is -3: z = -1 gives -1 / 1 = -1, and z = -3 gives 3 / 3 = 1.
    float depth = zNear - zFar;
    Matrix4x4 m;
    m.m00 = cotangent / aspect;
    m.m11 = cotangent;
    m.m22 = (zFar + zNear) / depth;
    m.m23 = 2.0f * zFar * zNear / depth;
    // Copies -z into w for the later divide, which is why m33 stays 0.
    m.m32 = -1.0f;
    return m;
}

Matrix4x4 Matrix4x4::Ortho(float left, float right, float bottom, float top, float zNear,
                           float zFar) {
    // Opposite edges must differ, as each difference is a divisor. For left = 0 and right = 4, m00
    // is 0.5 and m03 is -1, mapping x = 0 to -1 and x = 4 to 1. w stays 1, so no perspective
    // divide is needed.
    Matrix4x4 m;
    m.m00 = 2.0f / (right - left);
    m.m11 = 2.0f / (top - bottom);
    m.m22 = -2.0f / (zFar - zNear);
    m.m03 = -(right + left) / (right - left);
    m.m13 = -(top + bottom) / (top - bottom);
    m.m23 = -(zFar + zNear) / (zFar - zNear);
    m.m33 = 1.0f;
    return m;
}

Matrix4x4 operator*(const Matrix4x4& a, const Matrix4x4& b) {
    // Built in a separate matrix, so a = a * b never reads elements already overwritten.
    Matrix4x4 r;
    for (int32_t row = 0; row < 4; ++row) {
        for (int32_t column = 0; column < 4; ++column) {
            At(r, row, column) = At(a, row, 0) * At(b, 0, column) + At(a, row, 1) * At(b, 1, column) +
                                 At(a, row, 2) * At(b, 2, column) + At(a, row, 3) * At(b, 3, column);
        }
    }
    return r;
}

// Uses v.w as given and does not divide by the resulting w, unlike MultiplyPoint; w = 0 leaves out
// the translation.
Vector4 operator*(const Matrix4x4& m, const Vector4& v) {
    return {m.m00 * v.x + m.m01 * v.y + m.m02 * v.z + m.m03 * v.w,
            m.m10 * v.x + m.m11 * v.y + m.m12 * v.z + m.m13 * v.w,
            m.m20 * v.x + m.m21 * v.y + m.m22 * v.z + m.m23 * v.w,
            m.m30 * v.x + m.m31 * v.y + m.m32 * v.z + m.m33 * v.w};
}

bool operator==(const Matrix4x4& a, const Matrix4x4& b) {
    for (int32_t column = 0; column < 4; ++column) {
        // The tolerance applies to each column separately, so differences do not add up across the
        // matrix.
        if (!(a.GetColumn(column) == b.GetColumn(column))) return false;
    }
    return true;
}

}  // namespace Engine
