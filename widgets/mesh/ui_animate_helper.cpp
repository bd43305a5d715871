/*
 * Carries animated values from a disabled renderer's property block into a graphic's material.
 * OnEnable binds through hostRenderer, and OnDisable undoes it through ReleaseBinding. In between,
 * OnLateUpdate only detects changes and marks the material dirty; the values are written when the
 * graphic asks for GetModifiedMaterial. m_Inited gates both steps and is true only while a private
 * copy exists.
 */
#include "widgets/mesh/ui_animate_helper.h"

#include "platform/engine/scene_node.h"
#include "platform/render/mesh_renderer.h"

namespace NativeScripts::UI {

using Engine::Material;
using Engine::Ref;

namespace {

Engine::MaterialPropertyBlock& s_Mpb()
{
    static auto* block = new Engine::MaterialPropertyBlock();  // never destroyed; empty between uses
    return *block;
}

}  // namespace

Ref<Engine::Renderer> UIAnimateHelper::hostRenderer()
{
    if (m_Renderer) return m_Renderer;
    // Handing the original material back first matters: BindMaterial would otherwise take the old
    // copy for the original and copy it again, adding the name suffix twice.
    ReleaseBinding();  // a renderer destroyed meanwhile: start over
    Ref<Engine::SceneNode> node = Node();
    if (!node) return nullptr;
    Ref<Engine::MeshRenderer> renderer = node->GetComponent<Engine::MeshRenderer>();
    if (!renderer) renderer = node->AddComponent<Engine::MeshRenderer>();
    // Set before BindMaterial, which gives the copy to m_Renderer as well as to the graphic.
    m_Renderer = renderer;
    m_UIGraphic = node->GetComponent<Engine::UI::Graphic>();
    BindMaterial();
    if (!copy_.HasReference()) m_Inited = false;  // nothing to carry values into
    if (renderer) renderer->Enabled(false);
    return m_Renderer;
}

void UIAnimateHelper::BindMaterial()
{
    if (!m_UIGraphic) return;
    Ref<Material> origin = m_UIGraphic->material();
    if (!origin) return;
    m_OringinMaterial = origin;
    copy_ = Engine::NewObject<Material>(origin);
    copy_->Name(copy_->Name() + " (UI Follow)");
    copy_->Flags(Engine::HideFlags::DontSave);
    if (m_Renderer) m_Renderer->sharedMaterial(copy_);
    m_UIGraphic->material(copy_);
}

void UIAnimateHelper::SetDirty()
{
    if (m_Inited && m_UIGraphic) m_UIGraphic->SetMaterialDirty();
}

Ref<Material> UIAnimateHelper::GetModifiedMaterial(const Ref<Material>& baseMaterial)
{
    // The values go straight into the material passed in, and the same reference is returned.
    // hostRenderer may rebind here if the renderer has gone.
    if (m_Inited && !m_AnimatableProperties.empty()) {
        UpdateMaterialProperties(baseMaterial, hostRenderer(), m_AnimatableProperties);
    }
    return baseMaterial;
}

void UIAnimateHelper::UpdateMaterialProperties(const Ref<Material>& material, const Ref<Engine::Renderer>& renderer,
                                               const std::vector<VAnimatableProperty>& properties)
{
    if (!material || !renderer) return;
    VAnimatableProperty::UpdateMaterialProperties(*material, *renderer, properties, s_Mpb());
}

void UIAnimateHelper::OnEnable()
{
    hostRenderer();
    // Read after hostRenderer, since the binding decides whether there is a copy to animate.
    m_Inited = copy_.HasReference();
}

void UIAnimateHelper::OnDisable()
{
    m_Inited = false;
    ReleaseBinding();
}

void UIAnimateHelper::OnLateUpdate()
{
    if (!m_Inited || m_AnimatableProperties.empty()) return;
    Ref<Engine::Renderer> renderer = hostRenderer();
    if (!renderer) return;
    Engine::MaterialPropertyBlock& block = s_Mpb();
    renderer->GetPropertyBlock(block);
    bool changed = false;
    // The loop does not stop at the first change, as each property's last value has to be brought
    // up to date. A property seen for the first time counts as changed, so the first pass after a
    // binding marks the material dirty.
    for (const VAnimatableProperty& property : m_AnimatableProperties) {
        VMaterialValue value(block, property.type(), property.id());
        auto last = m_LastMaterialVal.find(property.id());
        if (last == m_LastMaterialVal.end()) {
            m_LastMaterialVal.emplace(property.id(), std::move(value));
            changed = true;
        } else if (!(last->second == value)) {
            last->second = std::move(value);
            changed = true;
        }
    }
    // All helpers read into this one block, so it is emptied before the next use.
    block.Clear();
    if (changed) SetDirty();
}

void UIAnimateHelper::OnAfterDeserialize()
{
    for (VAnimatableProperty& property : m_AnimatableProperties) property.OnAfterDeserialize();
}

void UIAnimateHelper::ReleaseBinding()
{
    if (m_Renderer) m_Renderer->sharedMaterial(nullptr);
    m_Renderer = nullptr;
    // The original goes back before the graphic and the original are forgotten and before the copy
    // is destroyed, so the graphic is not left holding a destroyed material.
    if (copy_.HasReference() && m_UIGraphic) m_UIGraphic->material(m_OringinMaterial);
    m_UIGraphic = nullptr;
    m_OringinMaterial = nullptr;
    // Forgetting the last values makes the next binding send its values again, even when they
    // equal the old ones.
    m_LastMaterialVal.clear();
    // Deferred while playing: the graphic may still draw with it this frame.
    Engine::Destroy(copy_);
    copy_ = nullptr;
}

}  // namespace NativeScripts::UI
