#pragma once
// BaseRaycaster: a component that finds what lies under a pointer. While
// active and enabled it is in a process-wide list (GetRaycasters, in the
// order they were enabled) that the event system casts through.
//
// Subclasses append their hits to the list they are given; the event
// system sorts all hits together (EventSystem::RaycastComparer) using the
// priorities below and each hit's sorting order, depth and distance.
//
// Threading: main thread only.

#include <climits>
#include <cstdint>
#include <vector>

#include "platform/engine/component.h"
#include "platform/engine/type.h"
#include "platform/render/camera.h"
#include "platform/ui/event_data.h"

namespace Engine::UI {

class BaseRaycaster : public Component {
    ENGINE_TYPE(BaseRaycaster, "Engine.UI.BaseRaycaster", Component)

public:
    // Appends the hits at eventData.position to resultAppendList.
    virtual void Raycast(const PointerEventData& eventData, std::vector<RaycastResult>& resultAppendList) = 0;
    // The camera the screen point is cast through; none for screen-overlay.
    virtual Ref<Camera> eventCamera() const = 0;
    // Between raycasters, a higher priority sorts first (INT_MIN: none).
    virtual int32_t sortOrderPriority() const { return INT_MIN; }
    // Hits of raycasters with the same (non-none) depth root share one draw
    // order and compare by depth; none: depths are not comparable.
    virtual Ref<SceneNode> depthRoot() const { return {}; }

    // The active and enabled raycasters, in the order they were enabled.
    static const std::vector<Ref<BaseRaycaster>>& GetRaycasters();

protected:
    BaseRaycaster() = default;

    // Subclasses that override these call them.
    void OnEnable() override;
    void OnDisable() override;
};

}  // namespace Engine::UI
