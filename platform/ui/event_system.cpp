#include "platform/ui/event_system.h"

#include <algorithm>

#include "platform/core/log.h"
#include "platform/core/stable_sort.h"
#include "platform/engine/scratch_vector.h"
#include "platform/engine/test_reset.h"
#include "platform/ui/base_input_module.h"
#include "platform/ui/base_raycaster.h"
#include "platform/ui/execute_events.h"

namespace Engine::UI {

namespace {

std::vector<Ref<EventSystem>>& Systems()
{
    static auto* systems = new std::vector<Ref<EventSystem>>();  // never destroyed
    return *systems;
}

[[maybe_unused]] const bool kResetRegistered =
    (RegisterTestReset("ui.event_systems", [] { Systems().clear(); }), true);

}  // namespace

const std::vector<Ref<EventSystem>>& EventSystem::EnabledEventSystems() { return Systems(); }

Ref<EventSystem> EventSystem::current()
{
    const std::vector<Ref<EventSystem>>& systems = Systems();
    return systems.empty() ? Ref<EventSystem>() : systems.front();
}

void EventSystem::OnEnable()
{
    std::vector<Ref<EventSystem>>& systems = Systems();
    // Keeps a system listed once, so enabling it again does not change its place in the order.
    if (std::none_of(systems.begin(), systems.end(), [this](const Ref<EventSystem>& s) { return s.Get() == this; })) {
        systems.emplace_back(this);
    }
}

void EventSystem::OnDisable()
{
    // The member is emptied before the call, so a ReleaseModule for the same module made during
    // deactivation finds no match and does not deactivate it twice.
    if (Ref<BaseInputModule> module = std::exchange(currentInputModule_, {})) module->DeactivateModule();
    std::erase_if(Systems(), [this](const Ref<EventSystem>& s) { return s.Get() == this; });
}

void EventSystem::OnUpdate()
{
    // Compared each frame: once the front system leaves the list, the next one takes over at its
    // own update.
    if (current().Get() != this) return;
    UpdateCurrentModule();
    // Held here: a handler may disable or destroy the module while it runs.
    if (Ref<BaseInputModule> module = currentInputModule_) module->Process();
}

void EventSystem::UpdateCurrentModule()
{
    Ref<BaseInputModule> wanted;
    ScratchVector<Ref<BaseInputModule>> modules;
    GetComponents(*modules);
    for (const Ref<BaseInputModule>& module : *modules) {
        if (module && module->IsActiveAndEnabled()) {
            wanted = module;
            break;
        }
    }
    if (wanted.Get() == currentInputModule_.Get()) return;
    if (Ref<BaseInputModule> previous = std::exchange(currentInputModule_, wanted)) previous->DeactivateModule();
    if (wanted) wanted->ActivateModule();
}

void EventSystem::ReleaseModule(BaseInputModule& module)
{
    if (currentInputModule_.Get() != &module) return;
    currentInputModule_.Reset();
    module.DeactivateModule();
}

void EventSystem::SetSelectedNode(const Ref<SceneNode>& selected)
{
    BaseEventData eventData(Ref<EventSystem>(this));
    SetSelectedNode(selected, eventData);
}

void EventSystem::SetSelectedNode(const Ref<SceneNode>& selected, BaseEventData& eventData)
{
    // Tested before the equality check, so a nested call is refused even for the node already
    // selected.
    if (selectionGuard_) {
        Log::Error("Attempting to select " + (selected ? selected->Name() : std::string("none")) +
                   " while already selecting an object.");
        return;
    }
    if (selected == currentSelected_) return;
    selectionGuard_ = true;
    // Deselect handlers still read the old node as selected; select handlers read the new one.
    // Execute catches what handlers throw, so the guard is lowered again afterwards.
    ExecuteEvents::Execute<IDeselectHandler>(currentSelected_, eventData, &ExecuteEvents::Deselect);
    currentSelected_ = selected;
    ExecuteEvents::Execute<ISelectHandler>(currentSelected_, eventData, &ExecuteEvents::Select);
    selectionGuard_ = false;
}

void EventSystem::RaycastAll(const PointerEventData& eventData, std::vector<RaycastResult>& raycastResults)
{
    raycastResults.clear();
    // A raycaster's filters run game code, which may enable or disable
    // raycasters (or cast again): cast over a copy of our own.
    const std::vector<Ref<BaseRaycaster>>& enabled = BaseRaycaster::GetRaycasters();
    ScratchVector<Ref<BaseRaycaster>> raycasters;
    raycasters->assign(enabled.begin(), enabled.end());
    for (const Ref<BaseRaycaster>& raycaster : *raycasters) {
        if (raycaster && raycaster->IsActiveAndEnabled()) raycaster->Raycast(eventData, raycastResults);
    }
    ScratchVector<RaycastResult> sortScratch;
    StableSort(raycastResults, *sortScratch, &EventSystem::RaycastComparer);
}

bool EventSystem::RaycastComparer(const RaycastResult& a, const RaycastResult& b)
{
    if (a.module.GetObject() != b.module.GetObject() && a.module && b.module) {
        const int32_t sortA = a.module->sortOrderPriority();
        const int32_t sortB = b.module->sortOrderPriority();
        if (sortA != sortB) return sortA > sortB;
    }
    if (a.sortingOrder != b.sortingOrder) return a.sortingOrder > b.sortingOrder;
    // Depths compare only under one shared root. With equal sort priority and sorting order,
    // depths 7 and 3 under the same root put 7 first whatever the distances; under different roots
    // the smaller distance decides.
    if (a.depth != b.depth && a.module && b.module) {
        Ref<SceneNode> rootA = a.module->depthRoot();
        if (rootA && rootA == b.module->depthRoot()) return a.depth > b.depth;
    }
    if (a.distance != b.distance) return a.distance < b.distance;
    return false;  // stable: keeps the order found
}

}  // namespace Engine::UI
