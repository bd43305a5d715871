#pragma once
// CanvasUpdateRegistry: the queues of UI elements waiting to be rebuilt,
// worked off once per frame by the frame loop's LayoutRebuild and
// GraphicRebuild phases (layout first; both after the will-render events).
//
// Layout queue (PerformLayoutUpdate): the elements queued so far are taken
// out of the queue, ordered by depth (fewest ancestors first, queue order
// among equals), and each gets Rebuild(Prelayout), then all Rebuild(Layout),
// then all Rebuild(PostLayout), then all LayoutComplete().
// Graphic queue (PerformGraphicUpdate): likewise, in queue order, with
// Rebuild(PreRender), then Rebuild(LatePreRender), then
// GraphicUpdateComplete().
//
// Because each phase takes its queue out before it starts, an element
// queued during a phase waits for that phase of the next frame; graphics
// queued during the layout phase are rebuilt in this frame's graphic
// phase. An element is in a queue at most once. Unregistering removes it
// from both queues and from the rest of a phase that is running. Each
// element call is an exception boundary (logged, the phase goes on).
//
// Elements are engine objects (components, or objects made with
// NewObject) implementing ICanvasElement; the queues keep them alive until
// processed, and destroyed ones are skipped.
//
// Layout marks: the layout system installs, once, the function that marks
// a rect transform's layout for rebuild (SetLayoutRebuildMarker); graphics
// call MarkLayoutForRebuild when their layout goes dirty. Without an
// installed marker the call does nothing. The marker survives test resets.
//
// Threading: main thread only.

#include <cstdint>
#include <functional>

#include "platform/engine/ref.h"
#include "platform/engine/transform.h"

namespace Engine::UI {

class RectTransform;
class ICanvasElement;

namespace Detail {
// The registry's access to an element's queue state.
struct CanvasElementQueueState {
    static uint8_t& Of(ICanvasElement& element);
};
}  // namespace Detail

enum class CanvasUpdate : int32_t {
    Prelayout = 0,
    Layout = 1,
    PostLayout = 2,
    PreRender = 3,
    LatePreRender = 4,
    MaxUpdateValue = 5,
};

// Something the registry rebuilds.
class ICanvasElement {
public:
    virtual ~ICanvasElement() = default;

    // One step of a rebuild (see CanvasUpdateRegistry for the order).
    virtual void Rebuild(CanvasUpdate executing) = 0;
    // The transform whose depth orders the layout queue.
    virtual Ref<Transform> transform() const = 0;
    // After every layout step of this frame's phase.
    virtual void LayoutComplete() {}
    // After every graphic step of this frame's phase.
    virtual void GraphicUpdateComplete() {}

private:
    friend struct Detail::CanvasElementQueueState;
    uint8_t queueState_ = 0;  // owned by the registry
};

inline uint8_t& Detail::CanvasElementQueueState::Of(ICanvasElement& element) { return element.queueState_; }

class CanvasUpdateRegistry {
public:
    // Queue the element for the next layout / graphic phase; true when it is
    // queued after the call, false for an element that is no live engine
    // object.
    static bool RegisterCanvasElementForLayoutRebuild(ICanvasElement& element);
    static bool RegisterCanvasElementForGraphicRebuild(ICanvasElement& element);
    static void UnRegisterCanvasElementForRebuild(ICanvasElement& element);

    // True while the phase runs.
    static bool IsRebuildingLayout();
    static bool IsRebuildingGraphics();

    static void SetLayoutRebuildMarker(std::function<void(const Ref<RectTransform>&)> marker);
    static void MarkLayoutForRebuild(const Ref<RectTransform>& rectTransform);

    // The frame phases (the UI's frame hooks call them).
    static void PerformLayoutUpdate();
    static void PerformGraphicUpdate();
};

}  // namespace Engine::UI
