#pragma once
// VMaterialValue: one shader property's value, read from a material or a
// material property block, and the comparison that tells whether an
// animated value changed between frames.
//
// Equality (the id is not compared): different types never; Color and
// Vector when the squared distance of the four components is below 1e-10;
// Float and Range when the floats are exactly equal; Texture when both are
// the same texture (both none counts as equal); Int and any later type
// never, not even a value with itself. So equality is neither reflexive
// nor transitive: never use a value as a container key (owners key their
// last values by property id instead). There is no hash for the same
// reason.
//
// A plain value type; a texture is held by reference and reads none once
// destroyed. Threading: main thread only.

#include <cstdint>

#include "platform/engine/ref.h"
#include "platform/math/vector4.h"
#include "platform/render/material.h"
#include "platform/render/material_property_block.h"
#include "platform/render/shader.h"
#include "platform/render/texture.h"

namespace NativeScripts::UI {

struct VMaterialValue {
    Engine::ShaderPropertyType m_Type = Engine::ShaderPropertyType::Color;
    int32_t m_Id = 0;
    Engine::Vector4 m_Vec4Val;  // colour r, g, b, a or vector x, y, z, w
    float m_FloatVal = 0.0f;
    Engine::Ref<Engine::Texture> m_Texture;

    VMaterialValue() = default;
    // The material's value when it has the property and the type is at most
    // Texture; otherwise the value stays all zero and empty.
    VMaterialValue(const Engine::Material& material, Engine::ShaderPropertyType type, int32_t id);
    // The block's value when the type is at most Texture (a property the
    // block lacks reads zero or none).
    VMaterialValue(const Engine::MaterialPropertyBlock& block, Engine::ShaderPropertyType type, int32_t id);

    friend bool operator==(const VMaterialValue& a, const VMaterialValue& b);
};

}  // namespace NativeScripts::UI
