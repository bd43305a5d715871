#pragma once
// PointerInputModule: the input module for mouse and touch. Each frame it
// reads the input query service (InputService::Current()): when touches
// are present it processes them, else, when a mouse is present, the mouse.
//
// Per pointer and frame, in this order:
//   1. raycast at the pointer's position (EventSystem::RaycastAll); the
//      topmost hit's node is the node under the pointer;
//   2. hover: exit to the nodes no longer under the pointer, enter to the
//      new ones (each node from the node under the pointer up to the
//      deepest node that stays hovered);
//   3. press (button or touch went down this frame): the selection is
//      cleared when the pressed node's select handler is not the selected
//      node; down goes to the nearest down handler at or above the node
//      under the pointer; the press remembers that node (else the nearest
//      click handler), the nearest click handler and drag handler;
//   4. drag (held and moved): once the pointer is pixelDragThreshold
//      pixels from the press position, begin-drag, then drag every frame
//      it moves; a drag handler other than the pressed node takes over:
//      the pressed node gets up and no click follows;
//   5. release (button or touch went up this frame): up to the pressed
//      node; a click, through ExecuteEvents::pointerClickHandler(), to the
//      click handler of the press when the pointer is released over that
//      same handler; end-drag when dragging; a cancelled touch never
//      clicks; a touch then exits everything it hovered;
//   6. scroll (mouse only): when the scroll delta is not zero, to the
//      nearest scroll handler at or above the node under the pointer.
// The mouse's left button drives the hover; the right and middle buttons
// share its position and hit and press, drag and release on their own.
// Mouse pointers have ids -1, -2, -3; touches their finger id.
//
// Deactivation (the module or its event system disabled) releases held
// pointers without a click (up, end-drag), exits what they hover, forgets
// them and clears the selection. A deactivation asked for by a handler
// while the module processes (a click that blocks input, say) stops the
// processing at once: no further event of that frame goes out, and the
// release follows when the handler's step returns, so every node that got
// a down still gets its up.
//
// Threading: main thread only.

#include <cstdint>
#include <map>
#include <vector>

#include "platform/engine/type.h"
#include "platform/ui/base_input_module.h"
#include "platform/ui/event_data.h"

namespace Engine::UI {

class PointerInputModule : public BaseInputModule {
    ENGINE_TYPE(PointerInputModule, "Engine.UI.PointerInputModule", BaseInputModule)

public:
    static constexpr int32_t kMouseLeftId = -1;
    static constexpr int32_t kMouseRightId = -2;
    static constexpr int32_t kMouseMiddleId = -3;

    PointerInputModule() = default;

    void Process() override;
    void DeactivateModule() override;

    // The module's data of a pointer; null when it knows none by that id.
    const PointerEventData* GetPointerData(int32_t pointerId) const;
    // Whether the pointer (mouse left by default) is over a node that a
    // raycast hit.
    bool IsPointerOverNode(int32_t pointerId = kMouseLeftId) const;

private:
    // Returns whether there were touches.
    bool ProcessTouches();
    void ProcessMouse();
    void ProcessMouseButton(PointerEventData& data, int32_t button);
    // Releases, exits and forgets every pointer; clears the selection.
    void ReleaseAll();
    // A deactivation came in while processing: send nothing more.
    bool Interrupted() const { return deactivatePending_; }

    PointerEventData& PointerData(int32_t pointerId, bool& created);
    void MoveTo(PointerEventData& data, const Vector2& position, bool fresh);
    void RaycastUnder(PointerEventData& data);
    void ProcessHover(PointerEventData& data, const Ref<SceneNode>& newEnter);
    void ProcessPress(PointerEventData& data);
    void ProcessDrag(PointerEventData& data);
    void ProcessRelease(PointerEventData& data);
    void ProcessScroll(PointerEventData& data);
    // Up and end-drag without a click.
    void CancelPress(PointerEventData& data);
    static void EndPress(PointerEventData& data);

    std::map<int32_t, PointerEventData> pointers_;
    bool processing_ = false;
    bool deactivatePending_ = false;
    std::vector<RaycastResult> raycastResults_;  // reused per cast
};

}  // namespace Engine::UI
