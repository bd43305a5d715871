#pragma once
// UIVertex: one vertex of a UI vertex stream, as mesh effects read and
// rewrite it: position, normal, tangent, 32-bit colour and four texture-
// coordinate channels of four floats each. A plain value type.
//
// The default vertex (UIVertex::simpleVert) faces the viewer: normal
// (0, 0, -1), tangent (1, 0, 0, -1), opaque white, zero positions and uvs.

#include "platform/math/color32.h"
#include "platform/math/vector3.h"
#include "platform/math/vector4.h"

namespace Engine::UI {

struct UIVertex {
    Vector3 position;
    Vector3 normal{0.0f, 0.0f, -1.0f};
    Vector4 tangent{1.0f, 0.0f, 0.0f, -1.0f};
    Color32 color{255, 255, 255, 255};
    Vector4 uv0;
    Vector4 uv1;
    Vector4 uv2;
    Vector4 uv3;

    static const UIVertex simpleVert;
};

inline constexpr UIVertex UIVertex::simpleVert{};

}  // namespace Engine::UI
