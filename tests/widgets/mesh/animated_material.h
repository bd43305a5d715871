#pragma once
// A shader with one property of each type that animation clips drive in the
// mesh component tests, and a material on it.

#include "platform/render/material.h"
#include "platform/render/shader.h"

namespace WidgetsMeshTesting {

// "_Tint" Color, "_Offset" Vector, "_Glow" Float, "_Cut" Range, "_Mask"
// Texture, "_Steps" Int. "_Absent" is a property it does not declare.
inline Engine::Ref<Engine::Shader> AnimatedShader()
{
    using Engine::ShaderPropertyType;
    return Engine::Shader::Create("Tests/Animated", {{"_Tint", ShaderPropertyType::Color},
                                                     {"_Offset", ShaderPropertyType::Vector},
                                                     {"_Glow", ShaderPropertyType::Float},
                                                     {"_Cut", ShaderPropertyType::Range},
                                                     {"_Mask", ShaderPropertyType::Texture},
                                                     {"_Steps", ShaderPropertyType::Int}});
}

inline Engine::Ref<Engine::Material> AnimatedMaterial(const char* name)
{
    Engine::Ref<Engine::Material> material = Engine::NewObject<Engine::Material>(AnimatedShader());
    material->Name(name);
    return material;
}

}  // namespace WidgetsMeshTesting
