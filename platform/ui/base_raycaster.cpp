/*
 * Maintains the process-wide raycaster list: enabling appends the component unless it is already
 * there, and disabling removes it.
 */
#include "platform/ui/base_raycaster.h"

#include <algorithm>

#include "platform/engine/test_reset.h"

namespace Engine::UI {

namespace {

std::vector<Ref<BaseRaycaster>>& Raycasters()
{
    static auto* raycasters = new std::vector<Ref<BaseRaycaster>>();  // never destroyed
    return *raycasters;
}

[[maybe_unused]] const bool kResetRegistered =
    (RegisterTestReset("ui.raycasters", [] { Raycasters().clear(); }), true);

}  // namespace

// This is the live list, not a copy: enabling or disabling a raycaster while iterating over it can
// invalidate the iterators.
const std::vector<Ref<BaseRaycaster>>& BaseRaycaster::GetRaycasters() { return Raycasters(); }

void BaseRaycaster::OnEnable()
{
    std::vector<Ref<BaseRaycaster>>& raycasters = Raycasters();
    const bool known = std::any_of(raycasters.begin(), raycasters.end(),
                                   [this](const Ref<BaseRaycaster>& raycaster) { return raycaster.Get() == this; });
    // Skipping a known raycaster keeps its original position and prevents double hits.
    if (!known) raycasters.emplace_back(this);
}

void BaseRaycaster::OnDisable()
{
    std::erase_if(Raycasters(), [this](const Ref<BaseRaycaster>& raycaster) { return raycaster.Get() == this; });
}

}  // namespace Engine::UI
