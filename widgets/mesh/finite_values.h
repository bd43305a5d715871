#pragma once
// Finite-value tests for the mesh components, which refuse colours and
// vectors that would put NaN or infinity into a float vertex channel or a
// material.
//
// Threading: pure functions; any thread.

#include <cmath>

#include "platform/math/color.h"
#include "platform/math/vector4.h"

namespace WidgetsMesh {

// Colours convert to a Vector4 (r, g, b, a).
inline bool IsFinite(const Engine::Vector4& v)
{
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z) && std::isfinite(v.w);
}

// Squared distance of the four channels, the closeness test of colour setters.
inline float SquaredDistance(const Engine::Color& a, const Engine::Color& b)
{
    return Engine::Vector4(a - b).sqrMagnitude();
}

}  // namespace WidgetsMesh
