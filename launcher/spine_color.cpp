/*
 * Offers the graphic a private material in place of its base one. Enabling and disabling only mark
 * the material dirty through TargetGraphic; the choice itself falls in GetModifiedMaterial, from
 * `state` and the base's shader, and one replacement is kept in _mat for reuse.
 */
#include "launcher/spine_color.h"

#include "platform/render/shader.h"

namespace NativeScripts {

namespace {
// The shader and colour property the replacement is keyed by.
constexpr std::string_view kShaderName = "";
constexpr std::string_view kColorProperty = "";
}  // namespace

Engine::Ref<Engine::UI::Graphic> SpineColor::TargetGraphic()
{
    if (!_graphic) _graphic = GetComponent<Engine::UI::Graphic>();
    return _graphic;
}

void SpineColor::MarkGraphicMaterialDirty()
{
    if (Engine::Ref<Engine::UI::Graphic> graphic = TargetGraphic()) graphic->SetMaterialDirty();
}

void SpineColor::OnEnable()
{
    MarkGraphicMaterialDirty();
}

void SpineColor::OnDisable()
{
    MarkGraphicMaterialDirty();
}

Engine::Ref<Engine::Material> SpineColor::GetModifiedMaterial(const Engine::Ref<Engine::Material>& baseMaterial)
{
    if (!state || !baseMaterial) return baseMaterial;
    const Engine::Ref<Engine::Shader>& baseShader = baseMaterial->shader();
    if (!baseShader || baseShader->Name() != kShaderName) return baseMaterial;
    if (!_mat) {
        _mat = Engine::NewObject<Engine::Material>(Engine::Shader::Find(kShaderName));
        _mat->Flags(Engine::HideFlags::HideAndDontSave);
    }
    // Copied on every call, since the reused _mat would otherwise keep the values of an earlier
    // base; the colour follows the copy so that it is applied on top.
    _mat->CopyPropertiesFromMaterial(*baseMaterial);
    _mat->SetColor(kColorProperty, Engine::Color(0.0f, 0.0f, 0.0f, 1.0f));
    return _mat;
}

}  // namespace NativeScripts
