#include "platform/ui/pointer_input_module.h"

#include <utility>

#include "platform/engine/scratch_vector.h"
#include "platform/engine/time.h"
#include "platform/engine/transform.h"
#include "platform/ui/event_system.h"
#include "platform/ui/execute_events.h"

namespace Engine::UI {

namespace {

// Presses of the same node closer than this count as one multi-click.
constexpr float kMultiClickSeconds = 0.3f;

struct MouseButtonInfo {
    int32_t pointerId;
    PointerEventData::InputButton button;
    int32_t inputIndex;
};

// Left is missing because ProcessMouse handles it first and copies its position, hit and hovered
// node to these two.
constexpr MouseButtonInfo kOtherMouseButtons[] = {
    {PointerInputModule::kMouseRightId, PointerEventData::InputButton::Right, 1},
    {PointerInputModule::kMouseMiddleId, PointerEventData::InputButton::Middle, 2},
};

// The deepest transform that a and b both lie at or under; none when they
// share no root.
Ref<Transform> CommonRoot(const Ref<SceneNode>& a, const Ref<SceneNode>& b)
{
    if (!a || !b) return {};
    // The walk goes upwards from a, so the first match is the deepest. For Panel/Button/Label and
    // Panel/Button/Icon it is Button; when a lies above b it is a itself.
    for (Ref<Transform> up = a->GetTransform(); up; up = up->Parent()) {
        for (Ref<Transform> other = b->GetTransform(); other; other = other->Parent()) {
            if (up.Get() == other.Get()) return up;
        }
    }
    return {};
}

void Forget(std::vector<Ref<SceneNode>>& nodes, const Ref<SceneNode>& node)
{
    std::erase_if(nodes, [&](const Ref<SceneNode>& known) { return known.Get() == node.Get(); });
}

}  // namespace

void PointerInputModule::Process()
{
    if (!eventSystem()) return;
    processing_ = true;
    // ProcessTouches returns true for any touch, even the indirect ones it skips, so the mouse is
    // not read in a frame that has touches.
    if (!ProcessTouches() && !Interrupted() && input().mousePresent()) ProcessMouse();
    processing_ = false;
    // Both flags are down before ReleaseAll runs, so a handler that disables the module again
    // during the release gets a direct ReleaseAll on the emptied map.
    if (std::exchange(deactivatePending_, false)) ReleaseAll();
}

void PointerInputModule::DeactivateModule()
{
    if (processing_) {
        // Releasing here would destroy the PointerEventData that the calling step still holds by
        // reference.
        deactivatePending_ = true;
        return;
    }
    ReleaseAll();
}

void PointerInputModule::ReleaseAll()
{
    // Handlers may re-enable and re-disable the module: work on the list
    // taken out.
    std::map<int32_t, PointerEventData> pointers = std::move(pointers_);
    pointers_.clear();
    // GetPointerData finds none of these pointers during the events below. The press ends before
    // the hover, so a node gets its up before its exit.
    for (auto& [id, data] : pointers) {
        CancelPress(data);
        ProcessHover(data, {});
    }
    if (Ref<EventSystem> system = eventSystem(); system && !system->alreadySelecting()) system->SetSelectedNode({});
}

const PointerEventData* PointerInputModule::GetPointerData(int32_t pointerId) const
{
    // The result points into the map and dies with the entry, when the touch is released or the
    // module deactivated.
    auto found = pointers_.find(pointerId);
    return found == pointers_.end() ? nullptr : &found->second;
}

bool PointerInputModule::IsPointerOverNode(int32_t pointerId) const
{
    const PointerEventData* data = GetPointerData(pointerId);
    return data && data->pointerEnter;
}

// Finds or makes the entry. References into a std::map survive later inserts, which ProcessMouse
// needs: it holds the left button's data while adding the other two.
PointerEventData& PointerInputModule::PointerData(int32_t pointerId, bool& created)
{
    auto found = pointers_.find(pointerId);
    created = found == pointers_.end();
    if (created) {
        found = pointers_.emplace(pointerId, PointerEventData(eventSystem())).first;
        found->second.pointerId = pointerId;
    }
    return found->second;
}

void PointerInputModule::MoveTo(PointerEventData& data, const Vector2& position, bool fresh)
{
    // Taken before position is overwritten: from (100, 50) to (103, 54) the delta is (3, 4). A
    // fresh pointer has no earlier position to measure from.
    data.delta = fresh ? Vector2::Zero : position - data.position;
    data.position = position;
}

void PointerInputModule::RaycastUnder(PointerEventData& data)
{
    Ref<EventSystem> system = eventSystem();
    if (system) system->RaycastAll(data, raycastResults_);
    // Without an event system the list is still empty from the last clear, so the pointer is over
    // nothing.
    data.pointerCurrentRaycast = raycastResults_.empty() ? RaycastResult{} : raycastResults_.front();
    raycastResults_.clear();
}

bool PointerInputModule::ProcessTouches()
{
    InputService& service = input();
    const int32_t count = service.touchCount();
    for (int32_t i = 0; i < count && !Interrupted(); ++i) {
        const Touch touch = service.GetTouch(i);
        if (touch.type == TouchType::Indirect) continue;
        const bool pressed = touch.phase == TouchPhase::Began;
        const bool released = touch.phase == TouchPhase::Ended || touch.phase == TouchPhase::Canceled;

        bool created = false;
        PointerEventData& data = PointerData(touch.fingerId, created);
        data.Reset();
        data.button = PointerEventData::InputButton::Left;
        data.scrollDelta = Vector2::Zero;
        MoveTo(data, touch.position, created || pressed);
        RaycastUnder(data);
        ProcessHover(data, data.pointerCurrentRaycast.node);
        if (pressed && !Interrupted()) ProcessPress(data);
        if (Interrupted()) break;
        if (!released) {
            ProcessDrag(data);
            continue;
        }
        // The system took the touch away: no click.
        if (touch.phase == TouchPhase::Canceled) data.eligibleForClick = false;
        ProcessRelease(data);
        // Stopping here keeps the entry in pointers_, so ReleaseAll can still exit what the touch
        // hovers.
        if (Interrupted()) break;
        ProcessHover(data, {});
        if (Interrupted()) break;
        // data refers to this entry and must not be used past this line.
        pointers_.erase(touch.fingerId);
    }
    return count > 0;
}

void PointerInputModule::ProcessMouse()
{
    InputService& service = input();
    bool created = false;
    PointerEventData& left = PointerData(kMouseLeftId, created);
    left.Reset();
    left.button = PointerEventData::InputButton::Left;
    MoveTo(left, Vector2(service.mousePosition()), created);
    left.scrollDelta = service.mouseScrollDelta();
    RaycastUnder(left);
    ProcessHover(left, left.pointerCurrentRaycast.node);
    ProcessMouseButton(left, 0);
    for (const MouseButtonInfo& info : kOtherMouseButtons) {
        if (Interrupted()) return;
        PointerEventData& data = PointerData(info.pointerId, created);
        data.Reset();
        data.button = info.button;
        data.position = left.position;
        data.delta = left.delta;
        data.scrollDelta = left.scrollDelta;
        data.pointerCurrentRaycast = left.pointerCurrentRaycast;
        // The hovered list is not copied, so ReleaseAll sends the exits once, for the left
        // button's data.
        data.pointerEnter = left.pointerEnter;
        ProcessMouseButton(data, info.inputIndex);
    }
    if (!Interrupted()) ProcessScroll(left);
}

void PointerInputModule::ProcessMouseButton(PointerEventData& data, int32_t button)
{
    InputService& service = input();
    // A press and release in the same frame both run, in this order. Interrupted() is tested each
    // time because the hover or the step before may have run handlers.
    if (!Interrupted() && service.GetMouseButtonDown(button)) ProcessPress(data);
    if (!Interrupted()) ProcessDrag(data);
    if (!Interrupted() && service.GetMouseButtonUp(button)) ProcessRelease(data);
}

void PointerInputModule::ProcessHover(PointerEventData& data, const Ref<SceneNode>& newEnter)
{
    // A destroyed node under the pointer cannot tell its ancestors they were
    // left: start over from the list of hovered nodes.
    if (!newEnter || !data.pointerEnter) {
        ScratchVector<Ref<SceneNode>> hovered;
        hovered->assign(data.hovered.begin(), data.hovered.end());
        data.hovered.clear();
        for (const Ref<SceneNode>& node : *hovered) {
            ExecuteEvents::Execute<IPointerExitHandler>(node, data, &ExecuteEvents::PointerExit);
        }
        if (!newEnter) {
            data.pointerEnter.Reset();
            return;
        }
        data.pointerEnter.Reset();
    }
    if (data.pointerEnter == newEnter) return;

    const Ref<Transform> commonRoot = CommonRoot(data.pointerEnter, newEnter);
    if (data.pointerEnter) {
        for (Ref<Transform> at = data.pointerEnter->GetTransform(); at && at.Get() != commonRoot.Get();
             at = at->Parent()) {
            Ref<SceneNode> node = at->Node();
            ExecuteEvents::Execute<IPointerExitHandler>(node, data, &ExecuteEvents::PointerExit);
            Forget(data.hovered, node);
            if (Interrupted()) return;
        }
    }
    data.pointerEnter = newEnter;
    for (Ref<Transform> at = newEnter->GetTransform(); at && at.Get() != commonRoot.Get(); at = at->Parent()) {
        Ref<SceneNode> node = at->Node();
        data.hovered.push_back(node);
        ExecuteEvents::Execute<IPointerEnterHandler>(node, data, &ExecuteEvents::PointerEnter);
        if (Interrupted()) return;
    }
}

void PointerInputModule::ProcessPress(PointerEventData& data)
{
    const Ref<SceneNode> over = data.pointerCurrentRaycast.node;
    data.eligibleForClick = true;
    data.delta = Vector2::Zero;
    data.dragging = false;
    data.useDragThreshold = true;
    data.pressPosition = data.position;
    data.pointerPressRaycast = data.pointerCurrentRaycast;

    if (Ref<EventSystem> system = eventSystem()) {
        if (ExecuteEvents::GetEventHandler<ISelectHandler>(over) != system->currentSelectedNode()) {
            system->SetSelectedNode({}, data);
        }
    }
    if (Interrupted()) return;

    Ref<SceneNode> pressed = ExecuteEvents::ExecuteHierarchy<IPointerDownHandler>(over, data, &ExecuteEvents::PointerDown);
    const Ref<SceneNode> clickHandler = ExecuteEvents::GetEventHandler<IPointerClickHandler>(over);
    // Without a down handler the click handler stands in, so it is the node that gets the up and
    // counts for multi-clicks.
    if (!pressed) pressed = clickHandler;

    const float now = Time::UnscaledTime();
    // Measured from the previous press, not the first: presses at 10.0, 10.2 and 10.4 s count 1,
    // 2, 3, and one at 10.8 s starts again at 1. EndPress sets lastPress.
    const bool again = pressed && pressed == data.lastPress && now - data.clickTime < kMultiClickSeconds;
    data.clickCount = again ? data.clickCount + 1 : 1;
    data.clickTime = now;
    // Recorded even when the down handler stopped the processing, so the
    // release still owes this node its up.
    data.pointerPress = pressed;
    data.rawPointerPress = over;
    data.pointerClick = clickHandler;
    data.pointerDrag = ExecuteEvents::GetEventHandler<IDragHandler>(over);
}

void PointerInputModule::ProcessDrag(PointerEventData& data)
{
    if (!data.pointerDrag || !data.IsPointerMoving()) return;
    if (!data.dragging) {
        Ref<EventSystem> system = eventSystem();
        const float threshold = system ? static_cast<float>(system->pixelDragThreshold()) : 0.0f;
        // With a threshold of 10, a move of (6, 7) gives 85 < 100 and waits; (6, 8) gives 100 and
        // starts the drag. Without an event system the threshold is 0 and nothing waits.
        if (data.useDragThreshold && (data.pressPosition - data.position).sqrMagnitude() < threshold * threshold) {
            return;
        }
        ExecuteEvents::Execute<IBeginDragHandler>(data.pointerDrag, data, &ExecuteEvents::BeginDrag);
        // Set before the check below, so CancelPress pairs this begin-drag with an end-drag.
        data.dragging = true;
        if (Interrupted()) return;
    }
    if (data.pointerPress != data.pointerDrag) {
        // The drag takes over: the pressed node is released without a click.
        const Ref<SceneNode> pressed = data.pointerPress;
        data.eligibleForClick = false;
        ExecuteEvents::Execute<IPointerUpHandler>(pressed, data, &ExecuteEvents::PointerUp);
        // Cleared before the check below, so CancelPress does not send this node a second up.
        data.pointerPress.Reset();
        data.rawPointerPress.Reset();
        data.pointerClick.Reset();
        if (Interrupted()) return;
    }
    ExecuteEvents::Execute<IDragHandler>(data.pointerDrag, data, &ExecuteEvents::Drag);
}

void PointerInputModule::ProcessRelease(PointerEventData& data)
{
    ExecuteEvents::Execute<IPointerUpHandler>(data.pointerPress, data, &ExecuteEvents::PointerUp);
    if (Interrupted()) {
        // The up is delivered; the release still owes the end-drag.
        data.pointerPress.Reset();
        data.eligibleForClick = false;
        return;
    }
    const Ref<SceneNode> releasedOver =
        ExecuteEvents::GetEventHandler<IPointerClickHandler>(data.pointerCurrentRaycast.node);
    // Handlers are compared, not the nodes hit: pressing a button's label and releasing on its
    // icon still clicks the button.
    if (data.eligibleForClick && data.pointerClick && data.pointerClick == releasedOver) {
        ExecuteEvents::ExecutePointerClick(data.pointerClick, data);
        if (Interrupted()) {
            data.pointerPress.Reset();
            data.eligibleForClick = false;
            return;
        }
    }
    if (data.dragging && data.pointerDrag) {
        ExecuteEvents::Execute<IEndDragHandler>(data.pointerDrag, data, &ExecuteEvents::EndDrag);
    }
    EndPress(data);
}

void PointerInputModule::ProcessScroll(PointerEventData& data)
{
    if (!data.IsScrolling()) return;
    ExecuteEvents::ExecuteHierarchy<IScrollHandler>(data.pointerCurrentRaycast.node, data, &ExecuteEvents::Scroll);
}

// Unlike ProcessRelease it does not stop when interrupted, as it is itself part of the release
// that a deactivation asks for.
void PointerInputModule::CancelPress(PointerEventData& data)
{
    data.eligibleForClick = false;
    ExecuteEvents::Execute<IPointerUpHandler>(data.pointerPress, data, &ExecuteEvents::PointerUp);
    if (data.dragging && data.pointerDrag) {
        ExecuteEvents::Execute<IEndDragHandler>(data.pointerDrag, data, &ExecuteEvents::EndDrag);
    }
    EndPress(data);
}

void PointerInputModule::EndPress(PointerEventData& data)
{
    data.eligibleForClick = false;
    // Kept for the next press's multi-click test. After a drag takeover pointerPress is already
    // empty and the older lastPress stays.
    if (data.pointerPress) data.lastPress = data.pointerPress;
    data.pointerPress.Reset();
    data.rawPointerPress.Reset();
    data.pointerClick.Reset();
    data.pointerDrag.Reset();
    data.dragging = false;
}

}  // namespace Engine::UI
