#pragma once
// EventSystem: turns input into UI events. While active and enabled it is
// in a process-wide list of enabled event systems (EnabledEventSystems, in
// the order they were enabled); the first is current(). Each frame (its
// OnUpdate) the current event system runs its input module: the first
// active and enabled BaseInputModule on its node. Other event systems do
// nothing.
//
// Disabling an event system removes it from the list at once, so code that
// disables the listed systems copies the list first:
//
//   std::vector<Ref<EventSystem>> systems = EventSystem::EnabledEventSystems();
//   for (const Ref<EventSystem>& system : systems) system->Enabled(false);
//
// Disabling also deactivates its module, which releases what it holds
// (pressed and dragged objects get up and end-drag, hovered ones exit, the
// selection is cleared) so no control stays pressed while input is off.
// A destroyed event system tests false like every engine object.
//
// Selection: one selected node per event system; SetSelectedNode sends
// deselect to the old node and select to the new one. Selecting from inside
// a select or deselect handler is refused with an error log.
//
// Raycasts: RaycastAll asks every active and enabled raycaster
// (BaseRaycaster::GetRaycasters) and sorts the hits, topmost first, with
// RaycastComparer:
//   1. between different raycasters: higher sortOrderPriority (screen-
//      overlay canvases before camera and world canvases, higher sorting
//      order first);
//   2. higher sorting order;
//   3. within one depth root (the same root canvas): higher depth, drawn
//      later;
//   4. smaller distance from the event camera;
//   5. the order found (raycasters in enable order, each topmost first).
//
// Threading: main thread only.

#include <cstdint>
#include <vector>

#include "platform/engine/component.h"
#include "platform/engine/type.h"
#include "platform/ui/event_data.h"

namespace Engine::UI {

class BaseInputModule;

class EventSystem : public Component {
    ENGINE_TYPE(EventSystem, "Engine.UI.EventSystem", Component)

public:
    EventSystem() = default;

    // The enabled event systems; valid until the next enable or disable.
    static const std::vector<Ref<EventSystem>>& EnabledEventSystems();
    // The first enabled event system; none when there is none.
    static Ref<EventSystem> current();

    // Pixels a pointer must move from its press before a drag begins (10).
    int32_t pixelDragThreshold() const { return pixelDragThreshold_; }
    void pixelDragThreshold(int32_t pixels) { pixelDragThreshold_ = pixels; }

    Ref<SceneNode> currentSelectedNode() const { return currentSelected_; }
    bool alreadySelecting() const { return selectionGuard_; }
    void SetSelectedNode(const Ref<SceneNode>& selected, BaseEventData& eventData);
    void SetSelectedNode(const Ref<SceneNode>& selected);

    Ref<BaseInputModule> currentInputModule() const { return currentInputModule_; }

    // Clears raycastResults, then fills it with every hit at
    // eventData.position, topmost first.
    void RaycastAll(const PointerEventData& eventData, std::vector<RaycastResult>& raycastResults);
    // True when a lies above b (see the header comment).
    static bool RaycastComparer(const RaycastResult& a, const RaycastResult& b);

    // Called by a module that is being disabled: deactivates it when it is
    // this system's current module.
    void ReleaseModule(BaseInputModule& module);

protected:
    void OnEnable() override;
    void OnDisable() override;
    void OnUpdate() override;

private:
    // Switches to the first active and enabled module of the node.
    void UpdateCurrentModule();

    int32_t pixelDragThreshold_ = 10;
    Ref<SceneNode> currentSelected_;
    bool selectionGuard_ = false;
    Ref<BaseInputModule> currentInputModule_;
};

}  // namespace Engine::UI
