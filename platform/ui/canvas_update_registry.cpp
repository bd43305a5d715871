/*
 * Collects rebuild requests in two queues and works each off as a batch. Registering sets a bit in
 * the element and appends it to pending; a phase moves pending to running, calls the elements step
 * by step and then empties the batch. The bits kept in the element tie this together: they stop
 * double entries, and they decide whether a running phase still calls an element. Both queues live
 * in one shared state.
 */
#include "platform/ui/canvas_update_registry.h"

#include <algorithm>
#include <vector>

#include "platform/engine/dispatch_guard.h"
#include "platform/engine/test_reset.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/ui_frame_hooks.h"

namespace Engine::UI {

namespace {

// Bits of an element's queue state.
constexpr uint8_t kLayoutQueued = 1;
constexpr uint8_t kGraphicQueued = 2;
constexpr uint8_t kInLayoutPhase = 4;
constexpr uint8_t kInGraphicPhase = 8;

struct QueuedElement {
    Ref<ICanvasElement> element;
    int32_t depth = 0;
    size_t order = 0;  // place in the queue, the tie-break of the layout order
};

struct Queue {
    std::vector<Ref<ICanvasElement>> pending;
    std::vector<QueuedElement> running;  // the phase's batch, reused
    bool performing = false;
};

struct RegistryState {
    Queue layout;
    Queue graphic;
    std::function<void(const Ref<RectTransform>&)> layoutMarker;
};

RegistryState& State()
{
    static auto* state = new RegistryState();  // never destroyed
    return *state;
}

void ResetQueue(Queue& queue)
{
    queue.pending.clear();
    queue.running.clear();
    queue.performing = false;
}

void ResetState()
{
    ResetQueue(State().layout);
    ResetQueue(State().graphic);
}

[[maybe_unused]] const bool kResetRegistered = (RegisterTestReset("ui.canvas_update_registry", &ResetState), true);

uint8_t& QueueBits(ICanvasElement& element) { return Detail::CanvasElementQueueState::Of(element); }

// Counts the ancestors: 0 for a root or for an element without a transform, 2 for a grandchild of
// a root.
int32_t Depth(const ICanvasElement& element)
{
    int32_t depth = 0;
    Ref<Transform> above = element.transform();
    while (above && (above = above->Parent())) ++depth;
    return depth;
}

// Succeeds without a second entry when the bit is already set, which spares a search through
// pending.
bool Enqueue(Queue& queue, ICanvasElement& element, uint8_t queuedBit)
{
    Ref<ICanvasElement> ref(&element);
    if (!ref) return false;
    Detail::EnsureFrameHooks();
    uint8_t& bits = QueueBits(element);
    if ((bits & queuedBit) == 0) {
        bits |= queuedBit;
        queue.pending.push_back(std::move(ref));
    }
    return true;
}

// Moves the pending elements into the running batch.
void TakePending(Queue& queue, uint8_t queuedBit, uint8_t phaseBit)
{
    queue.performing = true;
    queue.running.clear();
    for (Ref<ICanvasElement>& element : queue.pending) {
        uint8_t& bits = QueueBits(*element);
        // Trading the queued bit for the phase bit lets an element register again while its phase
        // runs: with both queues waiting, 3 becomes 6 in the layout phase, and a new layout
        // request then makes it 7 and goes to pending.
        bits = static_cast<uint8_t>((bits & ~queuedBit) | phaseBit);
        queue.running.push_back({std::move(element), 0, queue.running.size()});
    }
    queue.pending.clear();
}

template <class Step>
void ForEachRunning(Queue& queue, uint8_t phaseBit, Step step)
{
    // By index: a step may unregister elements, never grow the batch.
    for (size_t i = 0; i < queue.running.size(); ++i) {
        const Ref<ICanvasElement>& element = queue.running[i].element;
        // The bit is tested again before every call, since an earlier call may have unregistered
        // this element. One whose step throws keeps its bit and still gets the later steps.
        if (element && (QueueBits(*element) & phaseBit) != 0) {
            Engine::Detail::InvokeGuarded([&] { step(*element); });
        }
    }
}

void FinishPhase(Queue& queue, uint8_t phaseBit)
{
    for (QueuedElement& queued : queue.running) {
        uint8_t& bits = QueueBits(*queued.element);
        // Only the phase bit goes; a queued bit set during the phase must stay, as it stands for
        // an entry in pending.
        bits = static_cast<uint8_t>(bits & ~phaseBit);
    }
    queue.running.clear();
    queue.performing = false;
}

}  // namespace

bool CanvasUpdateRegistry::RegisterCanvasElementForLayoutRebuild(ICanvasElement& element)
{
    return Enqueue(State().layout, element, kLayoutQueued);
}

bool CanvasUpdateRegistry::RegisterCanvasElementForGraphicRebuild(ICanvasElement& element)
{
    return Enqueue(State().graphic, element, kGraphicQueued);
}

void CanvasUpdateRegistry::UnRegisterCanvasElementForRebuild(ICanvasElement& element)
{
    uint8_t& bits = QueueBits(element);
    RegistryState& state = State();
    auto isElement = [&](const Ref<ICanvasElement>& queued) { return queued.Get() == &element; };
    // The queued bits tell which pending lists need searching at all.
    if (bits & kLayoutQueued) std::erase_if(state.layout.pending, isElement);
    if (bits & kGraphicQueued) std::erase_if(state.graphic.pending, isElement);
    // Clearing the phase bits as well makes ForEachRunning pass over the element, so the running
    // batch need not be erased from while it is being walked.
    bits = 0;
}

bool CanvasUpdateRegistry::IsRebuildingLayout() { return State().layout.performing; }

bool CanvasUpdateRegistry::IsRebuildingGraphics() { return State().graphic.performing; }

void CanvasUpdateRegistry::SetLayoutRebuildMarker(std::function<void(const Ref<RectTransform>&)> marker)
{
    State().layoutMarker = std::move(marker);
}

void CanvasUpdateRegistry::MarkLayoutForRebuild(const Ref<RectTransform>& rectTransform)
{
    if (State().layoutMarker && rectTransform) State().layoutMarker(rectTransform);
}

void CanvasUpdateRegistry::PerformLayoutUpdate()
{
    Queue& queue = State().layout;
    TakePending(queue, kLayoutQueued, kInLayoutPhase);
    for (QueuedElement& queued : queue.running) {
        // Depths are read once, before sorting, so the comparison does not walk the parents and a
        // re-parent during the phase does not change the order.
        if (queued.element) queued.depth = Depth(*queued.element);
    }
    // std::sort with the queue order as tie-break: stable without the
    // temporary buffer std::stable_sort would allocate every frame.
    std::sort(queue.running.begin(), queue.running.end(), [](const QueuedElement& a, const QueuedElement& b) {
        return a.depth != b.depth ? a.depth < b.depth : a.order < b.order;
    });
    for (CanvasUpdate step : {CanvasUpdate::Prelayout, CanvasUpdate::Layout, CanvasUpdate::PostLayout}) {
        ForEachRunning(queue, kInLayoutPhase, [step](ICanvasElement& element) { element.Rebuild(step); });
    }
    ForEachRunning(queue, kInLayoutPhase, [](ICanvasElement& element) { element.LayoutComplete(); });
    FinishPhase(queue, kInLayoutPhase);
}

void CanvasUpdateRegistry::PerformGraphicUpdate()
{
    Queue& queue = State().graphic;
    // Depth stays 0 in this batch, as nothing sorts it.
    TakePending(queue, kGraphicQueued, kInGraphicPhase);
    for (CanvasUpdate step : {CanvasUpdate::PreRender, CanvasUpdate::LatePreRender}) {
        ForEachRunning(queue, kInGraphicPhase, [step](ICanvasElement& element) { element.Rebuild(step); });
    }
    ForEachRunning(queue, kInGraphicPhase, [](ICanvasElement& element) { element.GraphicUpdateComplete(); });
    FinishPhase(queue, kInGraphicPhase);
}

}  // namespace Engine::UI
