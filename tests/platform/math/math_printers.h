/*
 * Lets GoogleTest print the engine's math types by component, and supplies two matchers for
 * comparing them. The PrintTo overloads sit in the same namespace as the types because GoogleTest
 * finds them by argument-dependent lookup. IsExactly relies on the type's own Equals, while IsNear
 * first turns both sides into a Vector4 and compares component by component. Both matchers build
 * their failure text with PrintToString, which leads back to these printers.
 */
#pragma once
// GoogleTest printers and matchers for the math value types, so failures
// show components instead of raw bytes.

#include <gmock/gmock.h>

#include <cmath>
#include <ostream>

#include "platform/math/bounds.h"
#include "platform/math/color.h"
#include "platform/math/color32.h"
#include "platform/math/matrix4x4.h"
#include "platform/math/quaternion.h"
#include "platform/math/rect.h"
#include "platform/math/vector2.h"
#include "platform/math/vector3.h"
#include "platform/math/vector4.h"

namespace Engine {

inline void PrintTo(const Vector2& v, std::ostream* os) { *os << "(" << v.x << ", " << v.y << ")"; }
inline void PrintTo(const Vector3& v, std::ostream* os) {
    *os << "(" << v.x << ", " << v.y << ", " << v.z << ")";
}
inline void PrintTo(const Vector4& v, std::ostream* os) {
    *os << "(" << v.x << ", " << v.y << ", " << v.z << ", " << v.w << ")";
}
inline void PrintTo(const Quaternion& q, std::ostream* os) {
    *os << "Q(" << q.x << ", " << q.y << ", " << q.z << ", " << q.w << ")";
}
inline void PrintTo(const Color& c, std::ostream* os) {
    *os << "RGBA(" << c.r << ", " << c.g << ", " << c.b << ", " << c.a << ")";
}
// ToString writes the channels as decimal numbers, whereas streaming a uint8_t directly would
// print a character.
inline void PrintTo(const Color32& c, std::ostream* os) { *os << c.ToString(); }
inline void PrintTo(const Rect& r, std::ostream* os) {
    *os << "Rect(" << r.x << ", " << r.y << ", " << r.width << ", " << r.height << ")";
}
inline void PrintTo(const Bounds& b, std::ostream* os) {
    *os << "Bounds(center ";
    PrintTo(b.center, os);
    *os << ", extents ";
    PrintTo(b.extents, os);
    *os << ")";
}
// Prints by row, although storage is by column, so the output reads like a matrix on paper: [(1,
// 0, 0, 0) (0, 1, 0, 0) ...].
inline void PrintTo(const Matrix4x4& m, std::ostream* os) {
    for (int row = 0; row < 4; ++row) {
        *os << (row == 0 ? "[" : " ");
        PrintTo(m.GetRow(row), os);
    }
    *os << "]";
}

namespace MathTesting {

// Bit-for-bit component equality (the type's Equals), not the approximate ==.
MATCHER_P(IsExactly, expected, ::testing::PrintToString(expected)) { return arg.Equals(expected); }

// The Components overloads must stay above IsNear. The matcher body is a template, and
// argument-dependent lookup searches Engine, not this nested namespace, so a later overload would
// not be found. Types that convert implicitly to Vector4, such as Color, use this one.
inline Vector4 Components(const Vector4& v) { return v; }
inline Vector4 Components(const Quaternion& q) { return {q.x, q.y, q.z, q.w}; }

// Every component (of a vector, colour or quaternion) within tolerance of
// expected.
MATCHER_P2(IsNear, expected, tolerance,
           "within " + ::testing::PrintToString(tolerance) + " of " + ::testing::PrintToString(expected)) {
    Vector4 a = Components(arg);
    Vector4 e = Components(expected);
    for (int i = 0; i < 4; ++i) {
        // Written as a negated <= so that NaN fails: a NaN difference makes the comparison false,
        // and a plain > test would let it pass.
        if (!(std::fabs(a[i] - e[i]) <= tolerance)) return false;
    }
    return true;
}

}  // namespace MathTesting
}  // namespace Engine
