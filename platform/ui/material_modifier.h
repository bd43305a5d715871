#pragma once
// IMaterialModifier: a component that replaces the material a graphic on
// its node renders with. The rendering material is the graphic's material
// passed through every material modifier of the node, in component order,
// each getting the previous one's result; disabled modifiers are asked too
// and answer for themselves (most give the base back while disabled).
// Threading: main thread only.

#include "platform/engine/ref.h"
#include "platform/render/material.h"

namespace Engine::UI {

class IMaterialModifier {
public:
    virtual ~IMaterialModifier() = default;
    virtual Ref<Material> GetModifiedMaterial(const Ref<Material>& baseMaterial) = 0;
};

}  // namespace Engine::UI
