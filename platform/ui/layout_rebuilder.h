#pragma once
// LayoutRebuilder: the layout pass over one layout root, run in the frame's
// layout phase (CanvasUpdateRegistry's layout queue, before the graphics
// rebuild and before the canvases render).
//
// Marking. MarkLayoutForRebuild(rect) walks up from rect while the parent
// holds an active and enabled ILayoutGroup: the topmost such rect is the
// layout root (rect itself when its parent has no group). When rect is its
// own root and holds no enabled ILayoutController, nothing is queued. Each
// root is queued at most once per frame. Graphics' SetLayoutDirty reaches
// it through CanvasUpdateRegistry::MarkLayoutForRebuild (the marker is
// installed when the library loads). A mark raised while the layout phase
// runs is worked off in the next frame's phase.
//
// The pass over a root, in its Layout step:
//   1. horizontal inputs, bottom-up: every node that holds an enabled
//      ILayoutElement or any ILayoutGroup first recurses into its children,
//      then calls CalculateLayoutInputHorizontal on its enabled elements;
//   2. horizontal control, top-down: on a node with enabled
//      ILayoutControllers, the self controllers (ILayoutSelfController) get
//      SetLayoutHorizontal first, then the others; then its rect children,
//      recursively (a node without controllers ends the descent);
//   3. vertical inputs, as 1; 4. vertical control, as 2.
// Components are visited in component order, children in sibling order.
//
// Rebuilders are engine objects kept in a pool (no allocation for them at
// steady state); the passes allocate the component lists they look up.
// Threading: main thread only.

#include "platform/engine/object.h"
#include "platform/engine/type.h"
#include "platform/ui/canvas_update_registry.h"
#include "platform/ui/rect_transform.h"

namespace Engine::UI {

class LayoutRebuilder : public Object, public ICanvasElement {
    ENGINE_TYPE(LayoutRebuilder, "Engine.UI.LayoutRebuilder", Object)

public:
    // Queues the layout root above rect (see the header comment).
    static void MarkLayoutForRebuild(const Ref<RectTransform>& rect);
    // Runs the whole pass over layoutRoot now.
    static void ForceRebuildLayoutImmediate(const Ref<RectTransform>& layoutRoot);

    // ICanvasElement: the Layout step runs the pass.
    void Rebuild(CanvasUpdate executing) override;
    Ref<Transform> transform() const override { return root_; }
    void LayoutComplete() override;

private:
    friend struct ::Engine::ObjectAccess;
    LayoutRebuilder() = default;

    static void MarkLayoutRootForRebuild(const Ref<RectTransform>& root);
    static void RebuildLayout(const Ref<RectTransform>& root);

    Ref<RectTransform> root_;
    bool queued_ = false;  // waiting for a layout phase
};

}  // namespace Engine::UI
