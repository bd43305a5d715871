/*
 * Marks the node's graphic, if there is one, dirty whenever the effect is switched on or off.
 */
#include "platform/ui/base_mesh_effect.h"

namespace Engine::UI {

void BaseMeshEffect::OnEnable()
{
    if (Ref<Graphic> target = graphic()) target->SetVerticesDirty();
}

void BaseMeshEffect::OnDisable()
{
    if (Ref<Graphic> target = graphic()) target->SetVerticesDirty();
}

}  // namespace Engine::UI
