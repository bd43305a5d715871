#pragma once
// The data the event system hands its handlers: BaseEventData for every
// event, PointerEventData for pointer events (one per pointer, kept by the
// pointer module across frames), and RaycastResult, one hit of a raycast.
//
// Lifetime: event data lives in the module that owns the pointer; a
// handler may read and change it during its call but must not keep a
// reference past it. Node references are handles: a node destroyed in a
// handler reads as none afterwards.
// Threading: main thread only.

#include <cstdint>
#include <vector>

#include "platform/engine/ref.h"
#include "platform/engine/scene_node.h"
#include "platform/math/vector2.h"
#include "platform/math/vector3.h"
#include "platform/render/camera.h"

namespace Engine::UI {

class BaseRaycaster;
class EventSystem;

// One hit: the node of the graphic hit and where, as the raycaster that
// found it saw it.
struct RaycastResult {
    Ref<SceneNode> node;
    Ref<BaseRaycaster> module;
    // From the event camera to the hit, along its ray; 0 without a camera.
    float distance = 0.0f;
    // Position of the hit in the raycaster's own result list.
    int32_t index = 0;
    // Draw order under the raycaster's depth root: larger is drawn later,
    // on top (see GraphicRaycaster).
    int32_t depth = 0;
    int32_t sortingOrder = 0;
    Vector3 worldPosition;
    Vector3 worldNormal;
    Vector2 screenPosition;
};

class BaseEventData {
public:
    explicit BaseEventData(Ref<EventSystem> eventSystem) : eventSystem_(std::move(eventSystem)) {}
    virtual ~BaseEventData() = default;

    const Ref<EventSystem>& eventSystem() const { return eventSystem_; }

    // A handler marks the event as dealt with; the module clears the mark
    // before it sends the data again.
    void Use() { used_ = true; }
    bool used() const { return used_; }
    void Reset() { used_ = false; }

private:
    Ref<EventSystem> eventSystem_;
    bool used_ = false;
};

class PointerEventData : public BaseEventData {
public:
    enum class InputButton : int32_t { Left = 0, Right = 1, Middle = 2 };

    explicit PointerEventData(Ref<EventSystem> eventSystem) : BaseEventData(std::move(eventSystem)) {}

    // Mouse buttons -1 (left), -2 (right), -3 (middle); touches their finger id.
    int32_t pointerId = 0;
    InputButton button = InputButton::Left;
    // Screen pixels from the lower left.
    Vector2 position;
    // Movement since the last frame.
    Vector2 delta;
    // Where the current press started.
    Vector2 pressPosition;
    Vector2 scrollDelta;

    // The node the pointer is over (deepest hovered), and all hovered nodes.
    Ref<SceneNode> pointerEnter;
    std::vector<Ref<SceneNode>> hovered;
    // The node that took the down (else the click handler above the node
    // pressed), the node actually pressed, and the click handler found at
    // the press; none while no press is under way.
    Ref<SceneNode> pointerPress;
    Ref<SceneNode> rawPointerPress;
    Ref<SceneNode> pointerClick;
    // The pointerPress of the previous press.
    Ref<SceneNode> lastPress;
    // The drag handler found at the press.
    Ref<SceneNode> pointerDrag;

    RaycastResult pointerCurrentRaycast;
    RaycastResult pointerPressRaycast;

    // A click may still follow the press (cleared when a drag takes over).
    bool eligibleForClick = false;
    // Presses of the same node less than 0.3 s apart count up.
    int32_t clickCount = 0;
    // Unscaled time of the last press.
    float clickTime = 0.0f;
    // False: a drag begins with the first movement.
    bool useDragThreshold = true;
    bool dragging = false;

    bool IsPointerMoving() const { return delta.sqrMagnitude() > 0.0f; }
    bool IsScrolling() const { return scrollDelta.sqrMagnitude() > 0.0f; }
    // The cameras of the raycasters behind the current and the press hit.
    Ref<Camera> enterEventCamera() const;
    Ref<Camera> pressEventCamera() const;
};

}  // namespace Engine::UI
