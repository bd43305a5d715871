#pragma once
// Ray: a half-line from an origin along a unit direction, as cameras cast
// them through screen points. A plain value type.

#include "platform/math/vector3.h"

namespace Engine {

struct Ray {
    Vector3 origin;
    Vector3 direction;  // unit length, or zero when given a zero direction

    constexpr Ray() = default;
    Ray(const Vector3& origin, const Vector3& direction) : origin(origin), direction(direction.normalized()) {}

    Vector3 GetPoint(float distance) const { return origin + direction * distance; }
};

}  // namespace Engine
