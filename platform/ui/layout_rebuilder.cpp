/*
 * Turns marks on single rects into one queued pass per layout root and runs that pass in four
 * steps. A mark climbs to the root, finds or takes a rebuilder from the shared pool and registers
 * it with CanvasUpdateRegistry. The registry later calls Rebuild, which does the work, and
 * LayoutComplete, which returns the rebuilder to the pool unless it was marked again meanwhile.
 */
#include "platform/ui/layout_rebuilder.h"

#include <algorithm>
#include <vector>

#include "platform/engine/scene_node.h"
#include "platform/engine/scratch_vector.h"
#include "platform/engine/test_reset.h"
#include "platform/ui/layout_interfaces.h"

namespace Engine::UI {

namespace {

// A rebuilder sits in one of the two lists at a time. Those in the active list hold their root,
// which is the key for finding duplicates; the spare ones have released it.
struct RebuilderPool {
    std::vector<Ref<LayoutRebuilder>> active;  // queued or running
    std::vector<Ref<LayoutRebuilder>> spare;
};

// Created on first use, so it doesn't depend on the order in which static objects are initialized,
// and leaking it keeps it usable during program exit.
RebuilderPool& Pool()
{
    static auto* pool = new RebuilderPool();  // never destroyed
    return *pool;
}

// Graphics reach the layout system through the registry's marker.
void InstallLayoutMarker() { CanvasUpdateRegistry::SetLayoutRebuildMarker(&LayoutRebuilder::MarkLayoutForRebuild); }

// The comma expression runs the install as part of initializing the constant, so no explicit setup
// call is needed.
[[maybe_unused]] const bool kMarkerInstalled = (InstallLayoutMarker(), true);

// The reset also puts the marker back, should a test have replaced it.
[[maybe_unused]] const bool kResetRegistered = (RegisterTestReset("ui.layout_rebuilder", [] {
                                                    Pool().active.clear();
                                                    Pool().spare.clear();
                                                    InstallLayoutMarker();
                                                }),
                                                true);

template <class T>
bool Enabled(const Ref<T>& item)
{
    const Component* component = AsComponent(item.GetObject());
    return component == nullptr || component->IsActiveAndEnabled();
}

template <class T>
void GetEnabledComponents(const Ref<RectTransform>& rect, std::vector<Ref<T>>& out)
{
    rect->GetComponents(out);
    std::erase_if(out, [](const Ref<T>& item) { return !Enabled(item); });
}

// A null rect gives false, which is what ends the upward walk in MarkLayoutForRebuild at the top
// of the hierarchy.
template <class T>
bool HasEnabled(const Ref<RectTransform>& rect)
{
    if (!rect) return false;
    ScratchVector<Ref<T>> items;
    rect->GetComponents(*items);
    return std::any_of(items->begin(), items->end(), [](const Ref<T>& item) { return Enabled(item); });
}

template <class Action>
void ForEachRectChild(const Ref<RectTransform>& rect, Action action)
{
    // By index, re-reading the count: a pass may change the hierarchy.
    for (int32_t i = 0; i < rect->ChildCount(); ++i) {
        // Children without a RectTransform are skipped together with everything below them.
        if (Ref<RectTransform> child = RefCast<RectTransform>(rect->GetChild(i))) action(child);
    }
}

// Bottom-up: children first, then the node's enabled layout elements.
template <class Calculate>
void PerformLayoutCalculation(const Ref<RectTransform>& rect, Calculate calculate)
{
    if (!rect) return;
    // One list per level of the walk: the children's walks borrow their own.
    ScratchVector<Ref<ILayoutElement>> elements;
    GetEnabledComponents(rect, *elements);
    // A group keeps the descent going even when disabled, because this check doesn't ask for the
    // enabled state. A node with neither an enabled element nor a group cuts off its whole
    // subtree.
    if (elements->empty() && !rect->GetComponent<ILayoutGroup>().HasReference()) return;
    ForEachRectChild(rect, [&](const Ref<RectTransform>& child) { PerformLayoutCalculation(child, calculate); });
    // Runs after the recursion because a parent's sizes may be summed from those its children have
    // just computed.
    for (const Ref<ILayoutElement>& element : *elements) calculate(*element);
}

// Top-down: the node's controllers (self controllers first), then its children.
template <class Control>
void PerformLayoutControl(const Ref<RectTransform>& rect, Control control)
{
    if (!rect) return;
    ScratchVector<Ref<ILayoutController>> controllers;
    GetEnabledComponents(rect, *controllers);
    // Groups below such a node aren't reached from here. The upward walk of a mark stops at the
    // same gap, so they get a root of their own.
    if (controllers->empty()) return;
    // Self controllers size their own rect, which the others then fill.
    for (const Ref<ILayoutController>& controller : *controllers) {
        if (dynamic_cast<ILayoutSelfController*>(controller.Get())) control(*controller);
    }
    for (const Ref<ILayoutController>& controller : *controllers) {
        if (!dynamic_cast<ILayoutSelfController*>(controller.Get())) control(*controller);
    }
    ForEachRectChild(rect, [&](const Ref<RectTransform>& child) { PerformLayoutControl(child, control); });
}

}  // namespace

// Example: a label inside group B, itself inside group A, whose parent has no group: the walk goes
// label, B, A and queues A. Marks from anywhere in that chain therefore meet in one rebuilder.
void LayoutRebuilder::MarkLayoutForRebuild(const Ref<RectTransform>& rect)
{
    if (!rect) return;
    Ref<RectTransform> root = rect;
    for (;;) {
        Ref<RectTransform> parent = RefCast<RectTransform>(root->Parent());
        if (!HasEnabled<ILayoutGroup>(parent)) break;
        root = parent;
    }
    // Needed only when the walk didn't climb: a root reached by climbing was accepted for its
    // enabled group, which is a controller already.
    if (root.GetObject() == rect.GetObject() && !HasEnabled<ILayoutController>(root)) return;
    MarkLayoutRootForRebuild(root);
}

void LayoutRebuilder::MarkLayoutRootForRebuild(const Ref<RectTransform>& root)
{
    RebuilderPool& pool = Pool();
    auto same = std::find_if(pool.active.begin(), pool.active.end(), [&](const Ref<LayoutRebuilder>& rebuilder) {
        return rebuilder->root_.GetObject() == root.GetObject();
    });
    if (same != pool.active.end()) {
        // Running now (or queued): queue it again for the next phase.
        Ref<LayoutRebuilder> rebuilder = *same;
        // Still queued means the coming pass will cover this mark too. Otherwise the rebuilder is
        // in the middle of its phase and has to be registered anew.
        if (!rebuilder->queued_) {
            rebuilder->queued_ = CanvasUpdateRegistry::RegisterCanvasElementForLayoutRebuild(*rebuilder);
        }
        return;
    }
    Ref<LayoutRebuilder> rebuilder;
    if (pool.spare.empty()) {
        rebuilder = NewObject<LayoutRebuilder>();
        rebuilder->Flags(HideFlags::HideAndDontSave);
    } else {
        rebuilder = std::move(pool.spare.back());
        pool.spare.pop_back();
    }
    rebuilder->root_ = root;
    rebuilder->queued_ = CanvasUpdateRegistry::RegisterCanvasElementForLayoutRebuild(*rebuilder);
    // If the registry refuses, the rebuilder goes back to the spare list without its root. Left in
    // the active list, it would never get the LayoutComplete that frees it.
    if (rebuilder->queued_) {
        pool.active.push_back(std::move(rebuilder));
    } else {
        rebuilder->root_.Reset();
        pool.spare.push_back(std::move(rebuilder));
    }
}

// Works synchronously and bypasses pool and queue, so a rebuild already queued for the same root
// still runs later.
void LayoutRebuilder::ForceRebuildLayoutImmediate(const Ref<RectTransform>& layoutRoot) { RebuildLayout(layoutRoot); }

void LayoutRebuilder::Rebuild(CanvasUpdate executing)
{
    if (executing != CanvasUpdate::Layout) return;
    // Cleared before the pass, so that a mark raised by the pass itself registers again. Cleared
    // afterwards, such a mark would find the flag set and be lost.
    queued_ = false;
    RebuildLayout(root_);
}

void LayoutRebuilder::LayoutComplete()
{
    if (queued_) return;  // marked again during the phase: stays for the next one
    RebuilderPool& pool = Pool();
    auto self = std::find_if(pool.active.begin(), pool.active.end(),
                             [&](const Ref<LayoutRebuilder>& rebuilder) { return rebuilder.Get() == this; });
    if (self == pool.active.end()) return;
    root_.Reset();
    // The reference moves to the spare list before the emptied slot is erased, so this object
    // stays alive while its own method runs.
    pool.spare.push_back(std::move(*self));
    pool.active.erase(self);
}

// Widths are applied to the whole tree before any vertical input is computed, so a height may
// depend on the final width, as with wrapped text. Swapping the steps would compute heights from
// the widths of the previous pass.
void LayoutRebuilder::RebuildLayout(const Ref<RectTransform>& root)
{
    if (!root) return;
    PerformLayoutCalculation(root, [](ILayoutElement& element) { element.CalculateLayoutInputHorizontal(); });
    PerformLayoutControl(root, [](ILayoutController& controller) { controller.SetLayoutHorizontal(); });
    PerformLayoutCalculation(root, [](ILayoutElement& element) { element.CalculateLayoutInputVertical(); });
    PerformLayoutControl(root, [](ILayoutController& controller) { controller.SetLayoutVertical(); });
}

}  // namespace Engine::UI
