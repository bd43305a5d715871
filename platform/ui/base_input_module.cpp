/*
 * Looks up the event system on the module's node and has it release the module on disable.
 */
#include "platform/ui/base_input_module.h"

#include "platform/ui/event_system.h"

namespace Engine::UI {

Ref<EventSystem> BaseInputModule::eventSystem() const { return GetComponent<EventSystem>(); }

void BaseInputModule::OnDisable()
{
    if (Ref<EventSystem> system = eventSystem()) system->ReleaseModule(*this);
}

}  // namespace Engine::UI
