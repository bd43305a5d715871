#pragma once
// VAnimatableProperty: names one shader property that animation clips may
// drive through a hidden renderer's property block, and copies its value
// from such a block onto an interface graphic's material.
//
// Stored by the engine's serializer (Serialize: "m_Name", "m_Type", "id").
// It is a plain record, not a component, so it gets no deserialization
// callback of its own: its owners call OnAfterDeserialize from theirs,
// which recomputes id from m_Name.
//
// Copy rule (UpdateMaterialProperties): nothing when the material lacks the
// property; otherwise, by type, the block's colour or vector when its
// squared length is at least 1e-10, its float when it is not 0, its texture
// when it is not none; Int and later types never. So a property animated to
// exactly zero keeps the value last copied. A value that is not finite (a
// NaN or infinite channel or float) is not copied either.
//
// Threading: main thread only.

#include <cstdint>
#include <string>
#include <vector>

#include "platform/render/material.h"
#include "platform/render/material_property_block.h"
#include "platform/render/renderer.h"
#include "platform/render/shader.h"
#include "platform/resources/archive.h"

namespace NativeScripts::UI {

class VAnimatableProperty {
public:
    VAnimatableProperty() = default;
    // A property of that name and type, its id resolved at once.
    VAnimatableProperty(std::string name, Engine::ShaderPropertyType type);

    // The shader property name.
    std::string m_Name;
    Engine::ShaderPropertyType m_Type = Engine::ShaderPropertyType::Vector;

    int32_t id() const { return id_; }
    void id(int32_t value) { id_ = value; }
    Engine::ShaderPropertyType type() const { return m_Type; }

    // id = the shader property id of m_Name.
    void OnAfterDeserialize();
    void Serialize(Engine::Archive& archive);

    // Copies this property's value from block onto material (rule above).
    void UpdateMaterialProperties(Engine::Material& material, const Engine::MaterialPropertyBlock& block) const;

    // The owners' step: reads the renderer's block into scratch and, unless
    // it is empty, copies every listed property in order onto material;
    // scratch is left empty. Used per frame: allocates nothing once the
    // scratch block has grown.
    static void UpdateMaterialProperties(Engine::Material& material, const Engine::Renderer& renderer,
                                         const std::vector<VAnimatableProperty>& properties,
                                         Engine::MaterialPropertyBlock& scratch);

private:
    int32_t id_ = 0;
};

}  // namespace NativeScripts::UI
