#pragma once
// SpineColor: a material modifier for the graphic on its node. While
// `state` is set, a base material whose shader has the empty name is
// replaced by a material of its own (made once, hidden and not saved) that
// takes the base's property values and an opaque black colour; every other
// material passes through unchanged. Shaders always have names, so in
// practice nothing changes. Enabling and disabling mark the graphic's
// material dirty so that it asks its modifiers again.
//
// Threading: main thread only.

#include "platform/engine/component.h"
#include "platform/engine/type.h"
#include "platform/math/color.h"
#include "platform/render/material.h"
#include "platform/ui/graphic.h"
#include "platform/ui/material_modifier.h"

namespace NativeScripts {

class SpineColor : public Engine::Component, public Engine::UI::IMaterialModifier {
    ENGINE_TYPE(SpineColor, "SpineColor", Engine::Component)

public:
    SpineColor() = default;

    // Editor fields. Color is kept for its readers; nothing here reads it.
    Engine::Color Color = Engine::Color::White;
    bool state = false;

    Engine::Ref<Engine::Material> GetModifiedMaterial(const Engine::Ref<Engine::Material>& baseMaterial) override;

protected:
    void OnEnable() override;
    void OnDisable() override;

private:
    // The graphic on the same node, looked up on first use (and again once
    // the one found is gone).
    Engine::Ref<Engine::UI::Graphic> TargetGraphic();
    void MarkGraphicMaterialDirty();

    Engine::Ref<Engine::UI::Graphic> _graphic;
    Engine::Ref<Engine::Material> _mat;
};

}  // namespace NativeScripts
