/*
 * Stores the masking flag and marks the material dirty on a change.
 */
#include "platform/ui/maskable_graphic.h"

#include "platform/ui/set_property_utility.h"

namespace Engine::UI {

void MaskableGraphic::maskable(bool value)
{
    if (SetPropertyUtility::SetStruct(m_Maskable, value)) SetMaterialDirty();
}

}  // namespace Engine::UI
