/*
 * Finds the pointer's cameras on demand through the raycaster stored in each hit; a hit without
 * one gives a none camera.
 */
#include "platform/ui/event_data.h"

#include "platform/ui/base_raycaster.h"

namespace Engine::UI {

Ref<Camera> PointerEventData::enterEventCamera() const
{
    return pointerCurrentRaycast.module ? pointerCurrentRaycast.module->eventCamera() : Ref<Camera>();
}

Ref<Camera> PointerEventData::pressEventCamera() const
{
    return pointerPressRaycast.module ? pointerPressRaycast.module->eventCamera() : Ref<Camera>();
}

}  // namespace Engine::UI
