#pragma once
// MaskableGraphic: a graphic that takes part in masking. Headless there is
// no stencil, so its masking material modification is the identity: the
// graphic is a material modifier of itself that hands the material back
// unchanged. `maskable` is kept for the components that read it; a change
// marks the material dirty.
//
// Threading: main thread only.

#include "platform/engine/type.h"
#include "platform/ui/graphic.h"
#include "platform/ui/material_modifier.h"

namespace Engine::UI {

class MaskableGraphic : public Graphic, public IMaterialModifier {
    ENGINE_TYPE(MaskableGraphic, "Engine.UI.MaskableGraphic", Graphic)

public:
    bool maskable() const { return m_Maskable; }
    void maskable(bool value);

    Ref<Material> GetModifiedMaterial(const Ref<Material>& baseMaterial) override { return baseMaterial; }

protected:
    MaskableGraphic() = default;

    bool m_Maskable = true;
};

}  // namespace Engine::UI
