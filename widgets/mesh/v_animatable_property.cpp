/*
 * Moves animated shader values from a renderer's property block to a material, one property at a
 * time. The static overload fills the scratch block once and passes it to the per-property
 * overload for each list entry, so the block has to be filled before the loop and is emptied after
 * it. Both the block and the material are addressed by the cached id, which must be recomputed
 * when m_Name changes.
 */
#include "widgets/mesh/v_animatable_property.h"

#include <cmath>
#include <utility>

#include "widgets/mesh/finite_values.h"

namespace NativeScripts::UI {

using Engine::ShaderPropertyType;

namespace {

// Below this squared length a colour or vector counts as empty.
constexpr float kEmptyEpsilon = 1e-10f;

}  // namespace

VAnimatableProperty::VAnimatableProperty(std::string name, ShaderPropertyType type)
    : m_Name(std::move(name)), m_Type(type), id_(Engine::Shader::PropertyToID(m_Name))
{
}

void VAnimatableProperty::OnAfterDeserialize() { id_ = Engine::Shader::PropertyToID(m_Name); }

void VAnimatableProperty::Serialize(Engine::Archive& archive)
{
    Engine::Field(archive, "m_Name", m_Name);
    Engine::Field(archive, "m_Type", m_Type);
    Engine::Field(archive, "id", id_);
}

void VAnimatableProperty::UpdateMaterialProperties(Engine::Material& material,
                                                   const Engine::MaterialPropertyBlock& block) const
{
    if (!material.HasProperty(id_)) return;
    switch (m_Type) {
    case ShaderPropertyType::Color:
    case ShaderPropertyType::Vector: {
        const Engine::Vector4 value = block.GetVector(id_);
        // A channel of 0.001 alone squares to 1e-6 and is copied, while 0.000001 squares to 1e-12
        // and is skipped. An infinite channel passes the length test, so the finite test has to
        // stop it.
        if (value.sqrMagnitude() >= kEmptyEpsilon && WidgetsMesh::IsFinite(value)) material.SetVector(id_, value);
        break;
    }
    case ShaderPropertyType::Float:
    case ShaderPropertyType::Range: {
        const float value = block.GetFloat(id_);
        // NaN compares unequal to 0, so the first test alone would let it through.
        if (value != 0.0f && std::isfinite(value)) material.SetFloat(id_, value);
        break;
    }
    case ShaderPropertyType::Texture:
        if (Engine::Ref<Engine::Texture> texture = block.GetTexture(id_)) material.SetTexture(id_, std::move(texture));
        break;
    default:
        break;  // Int and later types are never copied
    }
}

void VAnimatableProperty::UpdateMaterialProperties(Engine::Material& material, const Engine::Renderer& renderer,
                                                   const std::vector<VAnimatableProperty>& properties,
                                                   Engine::MaterialPropertyBlock& scratch)
{
    renderer.GetPropertyBlock(scratch);
    if (scratch.isEmpty()) return;
    for (const VAnimatableProperty& property : properties) property.UpdateMaterialProperties(material, scratch);
    scratch.Clear();
}

}  // namespace NativeScripts::UI
