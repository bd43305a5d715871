#pragma once
// UIAnimateHelper: lets animation clips drive material properties of the
// interface graphic on its node. It keeps a hidden, disabled MeshRenderer on
// the node as the target of the clips' curves (which write its property
// block). Late in each frame, after the animators ran, it compares the
// listed properties in that block with the values it saw last (by property
// id, VMaterialValue equality) and marks the graphic's material dirty only
// when one changed. As a material modifier of the graphic it then copies
// the animated values into the graphic's private material.
//
// Binding (when enabled, or when the hidden renderer was destroyed): the
// node's MeshRenderer, added when missing, is disabled; the graphic's
// material is remembered and replaced by a private copy named "<name> (UI
// Follow)", not saved, which is also the renderer's shared material. A node
// without a graphic, or a graphic without a material, is not bound and the
// helper stays idle. Disabling gives the graphic its material back,
// empties the renderer's slot, forgets its last values and destroys the
// copy (deferred while playing); the renderer stays on the node, disabled.
//
// All helpers share one scratch property block. Threading: main thread only.

#include <cstdint>
#include <unordered_map>
#include <vector>

#include "platform/engine/component.h"
#include "platform/engine/type.h"
#include "platform/render/material.h"
#include "platform/render/renderer.h"
#include "platform/ui/graphic.h"
#include "platform/ui/material_modifier.h"
#include "widgets/mesh/v_animatable_property.h"
#include "widgets/mesh/v_material_value.h"

namespace NativeScripts::UI {

class UIAnimateHelper : public Engine::Component, public Engine::UI::IMaterialModifier {
    ENGINE_TYPE(UIAnimateHelper, "NativeScripts.UI.UIAnimateHelper", Engine::Component)

public:
    UIAnimateHelper() = default;

    // The properties carried over (editor or game code sets them).
    std::vector<VAnimatableProperty> m_AnimatableProperties;

    // The hidden renderer, bound on first use (see the header comment).
    Engine::Ref<Engine::Renderer> hostRenderer();
    // Remembers the graphic's material and gives graphic and renderer the
    // private copy; nothing without a graphic or material.
    void BindMaterial();
    // Marks the graphic's material dirty while bound.
    void SetDirty();
    // Writes the animated values into baseMaterial (in place) while bound.
    Engine::Ref<Engine::Material> GetModifiedMaterial(const Engine::Ref<Engine::Material>& baseMaterial) override;
    // Copies the renderer's block values of the properties onto material.
    void UpdateMaterialProperties(const Engine::Ref<Engine::Material>& material,
                                  const Engine::Ref<Engine::Renderer>& renderer,
                                  const std::vector<VAnimatableProperty>& properties);

    // True while enabled and bound.
    bool inited() const { return m_Inited; }
    // The graphic's material from before the binding; none when not bound.
    const Engine::Ref<Engine::Material>& originMaterial() const { return m_OringinMaterial; }

protected:
    void OnEnable() override;
    void OnDisable() override;
    void OnLateUpdate() override;
    void OnAfterDeserialize() override;

private:
    // Gives back the origin material and destroys the copy, if bound.
    void ReleaseBinding();

    Engine::Ref<Engine::Material> m_OringinMaterial;
    std::unordered_map<int32_t, VMaterialValue> m_LastMaterialVal;
    Engine::Ref<Engine::UI::Graphic> m_UIGraphic;
    Engine::Ref<Engine::Renderer> m_Renderer;
    bool m_Inited = false;
    // The copy made by the binding; this helper owns it.
    Engine::Ref<Engine::Material> copy_;
};

}  // namespace NativeScripts::UI
