/*
 * Captures one shader value from a material or a property block and compares two captures. Both
 * constructors set the type and id first, because Read picks the getter and the destination field
 * from them, and equality later looks at that same field alone. Fields the type does not select
 * keep their defaults.
 */
#include "widgets/mesh/v_material_value.h"

namespace NativeScripts::UI {

using Engine::ShaderPropertyType;

namespace {

// Below this squared distance two colours or vectors are equal.
constexpr float kVectorEpsilon = 1e-10f;

// Fills value from a source with the material's and the block's getters.
template <class Source>
void Read(VMaterialValue& value, const Source& source)
{
    switch (value.m_Type) {
    case ShaderPropertyType::Color:
    case ShaderPropertyType::Vector:
        value.m_Vec4Val = source.GetVector(value.m_Id);
        break;
    case ShaderPropertyType::Float:
    case ShaderPropertyType::Range:
        value.m_FloatVal = source.GetFloat(value.m_Id);
        break;
    case ShaderPropertyType::Texture:
        value.m_Texture = source.GetTexture(value.m_Id);
        break;
    default:
        break;  // Int and later types carry no value
    }
}

}  // namespace

VMaterialValue::VMaterialValue(const Engine::Material& material, ShaderPropertyType type, int32_t id)
    : m_Type(type), m_Id(id)
{
    if (material.HasProperty(id)) Read(*this, material);
}

VMaterialValue::VMaterialValue(const Engine::MaterialPropertyBlock& block, ShaderPropertyType type, int32_t id)
    : m_Type(type), m_Id(id)
{
    Read(*this, block);
}

bool operator==(const VMaterialValue& a, const VMaterialValue& b)
{
    if (a.m_Type != b.m_Type) return false;
    switch (a.m_Type) {
    case ShaderPropertyType::Color:
    case ShaderPropertyType::Vector:
        // A difference of 0.001 in one channel gives 1e-6 and counts as a change; 0.000001 gives
        // 1e-12 and does not. A NaN channel makes the test false, so the values count as
        // different.
        return (a.m_Vec4Val - b.m_Vec4Val).sqrMagnitude() < kVectorEpsilon;
    case ShaderPropertyType::Float:
    case ShaderPropertyType::Range:
        // No tolerance here: the smallest step is a change, and a NaN differs from itself.
        return a.m_FloatVal == b.m_FloatVal;
    case ShaderPropertyType::Texture:
        return a.m_Texture == b.m_Texture;
    default:
        return false;
    }
}

}  // namespace NativeScripts::UI
