#pragma once
// BaseMeshEffect: the base of components that rewrite the vertex buffer of
// the graphic on their node (shadows, outlines, text effects). The graphic
// calls ModifyMesh after populating its buffer, for enabled effects only,
// in component order. Enabling and disabling an effect (adding and
// destroying included) marks the graphic's vertices dirty.
//
// Threading: main thread only.

#include "platform/engine/component.h"
#include "platform/engine/type.h"
#include "platform/ui/graphic.h"
#include "platform/ui/mesh_modifier.h"

namespace Engine::UI {

class BaseMeshEffect : public Component, public IMeshModifier {
    ENGINE_TYPE(BaseMeshEffect, "Engine.UI.BaseMeshEffect", Component)

public:
    // The graphic on the same node; none when there is none.
    Ref<Graphic> graphic() const { return GetComponent<Graphic>(); }

protected:
    BaseMeshEffect() = default;

    void OnEnable() override;
    void OnDisable() override;
};

}  // namespace Engine::UI
