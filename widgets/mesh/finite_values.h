#pragma once
// Finite-value tests for the mesh-building components, which refuse colours
// that would put NaN or infinity into a float vertex channel or a material.
//
// Threading: pure functions; any thread.

#include <cmath>

#include "platform/math/color.h"
#include "platform/math/vector4.h"

namespace WidgetsMesh {

inline bool IsFinite(const Engine::Color& color)
{
    return std::isfinite(color.r) && std::isfinite(color.g) && std::isfinite(color.b) && std::isfinite(color.a);
}

// Squared distance of the four channels, the closeness test of colour setters.
inline float SquaredDistance(const Engine::Color& a, const Engine::Color& b)
{
    return Engine::Vector4(a - b).sqrMagnitude();
}

}  // namespace WidgetsMesh
