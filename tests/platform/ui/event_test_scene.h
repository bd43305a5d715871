#pragma once
// Test scaffolding for the event system: the UI test scene (800 x 600
// overlay canvas) with a GraphicRaycaster on the canvas, an event system
// with a pointer module driven by a ScriptedInput, helpers to place
// graphics in screen pixels, and recorder components that write each event
// they get into one trace as "<node>:<event>".

#include <memory>
#include <string>
#include <vector>

#include "platform/ui/event_interfaces.h"
#include "platform/ui/event_system.h"
#include "platform/ui/graphic_raycaster.h"
#include "platform/ui/pointer_input_module.h"
#include "platform/ui/scripted_input.h"
#include "tests/platform/ui/ui_test_scene.h"

namespace Engine::UI::Testing {

// Base of the recorders: the trace and what each event records.
class RecorderBase : public Component {
    ENGINE_TYPE(RecorderBase, "Tests.UI.RecorderBase", Component)

public:
    std::vector<std::string>* trace = nullptr;
    // Runs after the event is recorded, with the event's name.
    std::function<void(const std::string&, BaseEventData&)> onEvent;

protected:
    RecorderBase() = default;

    void Record(const char* event, BaseEventData& eventData)
    {
        if (trace) trace->push_back(Name() + ":" + event);
        if (onEvent) onEvent(event, eventData);
    }
};

class HoverRecorder : public RecorderBase, public IPointerEnterHandler, public IPointerExitHandler {
    ENGINE_TYPE(HoverRecorder, "Tests.UI.HoverRecorder", RecorderBase)

public:
    HoverRecorder() = default;
    void OnPointerEnter(PointerEventData& eventData) override { Record("enter", eventData); }
    void OnPointerExit(PointerEventData& eventData) override { Record("exit", eventData); }
};

class PressRecorder : public RecorderBase,
                      public IPointerDownHandler,
                      public IPointerUpHandler,
                      public IPointerClickHandler {
    ENGINE_TYPE(PressRecorder, "Tests.UI.PressRecorder", RecorderBase)

public:
    PressRecorder() = default;
    void OnPointerDown(PointerEventData& eventData) override { Record("down", eventData); }
    void OnPointerUp(PointerEventData& eventData) override { Record("up", eventData); }
    void OnPointerClick(PointerEventData& eventData) override { Record("click", eventData); }
};

class ClickRecorder : public RecorderBase, public IPointerClickHandler {
    ENGINE_TYPE(ClickRecorder, "Tests.UI.ClickRecorder", RecorderBase)

public:
    ClickRecorder() = default;
    void OnPointerClick(PointerEventData& eventData) override { Record("click", eventData); }
};

class DragRecorder : public RecorderBase, public IBeginDragHandler, public IDragHandler, public IEndDragHandler {
    ENGINE_TYPE(DragRecorder, "Tests.UI.DragRecorder", RecorderBase)

public:
    DragRecorder() = default;
    void OnBeginDrag(PointerEventData& eventData) override { Record("begindrag", eventData); }
    void OnDrag(PointerEventData& eventData) override { Record("drag", eventData); }
    void OnEndDrag(PointerEventData& eventData) override { Record("enddrag", eventData); }
};

class ScrollRecorder : public RecorderBase, public IScrollHandler {
    ENGINE_TYPE(ScrollRecorder, "Tests.UI.ScrollRecorder", RecorderBase)

public:
    ScrollRecorder() = default;
    void OnScroll(PointerEventData& eventData) override { Record("scroll", eventData); }
};

class EventTest : public UITest {
protected:
    EventTest() : input_(std::make_shared<ScriptedInput>())
    {
        InputService::SetCurrent(input_);
        raycaster_ = canvasNode_->AddComponent<GraphicRaycaster>();
        eventNode_ = SceneNode::Create("EventSystem");
        eventSystem_ = eventNode_->AddComponent<EventSystem>();
        module_ = eventNode_->AddComponent<PointerInputModule>();
    }

    // Anchors and pivot at the parent's lower left, so (x, y, w, h) are
    // screen pixels for a child of the root canvas.
    static void Place(const Ref<SceneNode>& node, float x, float y, float w, float h)
    {
        Ref<RectTransform> rect = RectOf(node);
        rect->anchorMin({0.0f, 0.0f});
        rect->anchorMax({0.0f, 0.0f});
        rect->pivot({0.0f, 0.0f});
        rect->sizeDelta({w, h});
        rect->anchoredPosition({x, y});
    }

    // A graphic covering (x, y, w, h) of its parent.
    Ref<PlainGraphic> AddTarget(const Ref<SceneNode>& parent, std::string name, float x, float y, float w, float h)
    {
        Ref<SceneNode> node = AddRectNode(parent, std::move(name));
        Place(node, x, y, w, h);
        return node->AddComponent<PlainGraphic>();
    }

    template <class Recorder>
    Ref<Recorder> Record(const Ref<SceneNode>& node)
    {
        Ref<Recorder> recorder = node->AddComponent<Recorder>();
        recorder->trace = &trace_;
        return recorder;
    }

    void MoveMouse(float x, float y) { input_->SetMousePosition({x, y, 0.0f}); }
    void Frame() { player_.StepFrame(); }
    // Moves, presses and releases over two frames.
    void ClickAt(float x, float y, int32_t button = 0)
    {
        MoveMouse(x, y);
        input_->SetMouseButton(button, true);
        Frame();
        input_->SetMouseButton(button, false);
        Frame();
    }
    std::vector<std::string> TakeTrace() { return std::exchange(trace_, {}); }

    std::shared_ptr<ScriptedInput> input_;
    Ref<GraphicRaycaster> raycaster_;
    Ref<SceneNode> eventNode_;
    Ref<EventSystem> eventSystem_;
    Ref<PointerInputModule> module_;
    std::vector<std::string> trace_;
};

}  // namespace Engine::UI::Testing
