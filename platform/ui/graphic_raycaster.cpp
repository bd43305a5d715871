/*
 * Finds the graphics of one canvas under a pointer and appends them to a result list, topmost
 * first. Raycast copies the canvas's graphics from GraphicRegistry, keeps those that pass IsHit,
 * gives each a depth from its place in the hierarchy and sorts by it. A second pass drops reversed
 * graphics and works out world positions. Without an event camera, as for overlay canvases, the
 * camera tests are skipped and distances are 0.
 */
#include "platform/ui/graphic_raycaster.h"

#include <algorithm>

#include "platform/core/log.h"
#include "platform/core/stable_sort.h"
#include "platform/engine/scratch_vector.h"
#include "platform/engine/transform.h"
#include "platform/ui/canvas_group.h"
#include "platform/ui/canvas_raycast_filter.h"
#include "platform/ui/graphic.h"
#include "platform/ui/graphic_registry.h"
#include "platform/ui/rect_transform_utility.h"

namespace Engine::UI {

namespace {

// Counts root itself, so a leaf gives 1. It walks the whole subtree on each call, and
// DrawOrderIndex calls it for every earlier sibling on the way up.
int32_t SubtreeSize(const Transform& root)
{
    int32_t size = 1;
    for (int32_t i = 0; i < root.ChildCount(); ++i) size += SubtreeSize(*root.GetChild(i));
    return size;
}

// Pre-order position of node under root (root itself is 0).
int32_t DrawOrderIndex(const Transform& root, const Ref<Transform>& node)
{
    // Each level adds the subtrees of earlier siblings plus 1 for the step below the parent.
    // Example: root has children A, with two children of its own, and B. For B that is 3 + 1 = 4,
    // after root 0, A 1 and A's children 2 and 3.
    int32_t index = 0;
    for (Ref<Transform> at = node; at && at.Get() != &root; at = at->Parent()) {
        Ref<Transform> parent = at->Parent();
        if (!parent) break;
        const int32_t sibling = at->GetSiblingIndex();
        for (int32_t i = 0; i < sibling; ++i) index += SubtreeSize(*parent->GetChild(i));
        index += 1;
    }
    return index;
}

bool FilterAccepts(ICanvasRaycastFilter& filter, const Vector2& screenPoint, const Ref<Camera>& eventCamera)
{
    // A filter that throws counts as a rejection, and the cast goes on with the other graphics.
    try {
        return filter.IsRaycastLocationValid(screenPoint, eventCamera);
    } catch (...) {
        Log::CurrentException();
        return false;
    }
}

// The filters and canvas groups of node and its ancestors.
bool RaycastLocationValid(const Ref<SceneNode>& node, const Vector2& screenPoint, const Ref<Camera>& eventCamera)
{
    // Set once a group ignores its parents: groups met after it no longer count, but filters
    // higher up can still reject. The walk runs to the top of the hierarchy and does not stop at
    // the canvas.
    bool groupsDone = false;
    ScratchVector<Ref<Component>> components;
    for (Ref<Transform> at = node ? node->GetTransform() : Ref<Transform>(); at; at = at->Parent()) {
        at->GetComponents(*components);
        for (const Ref<Component>& component : *components) {
            if (!component || !component->IsActiveAndEnabled()) continue;
            if (auto* group = dynamic_cast<CanvasGroup*>(component.Get())) {
                if (groupsDone) continue;
                if (!group->blocksRaycasts()) return false;
                if (group->ignoreParentGroups()) groupsDone = true;
            } else if (auto* filter = dynamic_cast<ICanvasRaycastFilter*>(component.Get())) {
                if (!FilterAccepts(*filter, screenPoint, eventCamera)) return false;
            }
        }
    }
    return true;
}

}  // namespace

bool GraphicRaycaster::IsHit(const Graphic& graphic, const Vector2& screenPoint, const Ref<Camera>& eventCamera)
{
    // The cheap tests come first; filters, which run game code, are asked only for a graphic whose
    // rect contains the point.
    if (!graphic.IsActive() || !graphic.raycastTarget()) return false;
    Ref<RectTransform> rect = graphic.rectTransform();
    if (!rect || !RectTransformUtility::RectangleContainsScreenPoint(rect, screenPoint, eventCamera)) return false;
    return RaycastLocationValid(graphic.Node(), screenPoint, eventCamera);
}

int32_t GraphicRaycaster::EffectiveSortingOrder(const Ref<Canvas>& canvas)
{
    Ref<Canvas> at = canvas;
    // Climbs to the canvas that decides the order: the first that overrides sorting or is a root.
    // A nested canvas with order 5 and no override, under a root with order 2, gives 2. No canvas
    // gives 0.
    while (at && !at->overrideSorting() && !at->isRootCanvas()) {
        Ref<Transform> parent = at->GetTransform()->Parent();
        // The search starts at the parent's node, so it cannot find the same canvas again.
        Ref<Canvas> above = parent ? Canvas::NearestActiveCanvas(parent->Node()) : Ref<Canvas>();
        if (!above) break;
        at = above;
    }
    return at ? at->sortingOrder() : 0;
}

Ref<Camera> GraphicRaycaster::eventCamera() const
{
    Ref<Canvas> canvas = GetComponent<Canvas>();
    // Also none when a canvas in another mode has no world camera set; Raycast then treats it like
    // an overlay.
    if (!canvas || canvas->renderMode() == RenderMode::ScreenSpaceOverlay) return {};
    return canvas->worldCamera();
}

int32_t GraphicRaycaster::sortOrderPriority() const
{
    Ref<Canvas> canvas = GetComponent<Canvas>();
    // The lowest int ranks other render modes below any overlay canvas.
    if (!canvas || canvas->renderMode() != RenderMode::ScreenSpaceOverlay) return INT_MIN;
    return EffectiveSortingOrder(canvas);
}

Ref<SceneNode> GraphicRaycaster::depthRoot() const
{
    Ref<Canvas> canvas = GetComponent<Canvas>();
    if (!canvas) return {};
    // Nested canvases measure depth from their shared root canvas, so the depths of their graphics
    // can be compared.
    Ref<Canvas> root = canvas->rootCanvas();
    return root ? root->Node() : canvas->Node();
}

void GraphicRaycaster::Raycast(const PointerEventData& eventData, std::vector<RaycastResult>& resultAppendList)
{
    Ref<Canvas> canvas = GetComponent<Canvas>();
    if (!canvas || !canvas->IsActiveAndEnabled()) return;
    const Vector2 point = eventData.position;
    const Ref<Camera> camera = eventCamera();
    if (camera && !camera->pixelRect().Contains(point)) return;
    Ref<SceneNode> root = depthRoot();
    if (!root) return;

    // Filters run game code that may change the registry (or cast again):
    // cast over a copy of our own.
    const std::vector<Ref<Graphic>>& registered = GraphicRegistry::GetGraphicsForCanvas(canvas);
    ScratchVector<Ref<Graphic>> candidates;
    candidates->assign(registered.begin(), registered.end());
    ScratchVector<Hit> hits;
    for (const Ref<Graphic>& graphic : *candidates) {
        // A filter run for an earlier candidate may have destroyed this one, so the handle is
        // tested at its turn.
        if (!graphic || !IsHit(*graphic, point, camera)) continue;
        // Tests the graphic's own position, not the point hit, against the far plane.
        if (camera && camera->WorldToScreenPoint(graphic->GetTransform()->Position()).z > camera->farClipPlane()) {
            continue;
        }
        hits->push_back({graphic, DrawOrderIndex(*root->GetTransform(), graphic->GetTransform())});
    }
    ScratchVector<Hit> sortScratch;
    // A higher depth is drawn later and so lies on top; equal depths keep registry order.
    StableSort(*hits, *sortScratch, [](const Hit& a, const Hit& b) { return a.depth > b.depth; });

    const int32_t sortingOrder = EffectiveSortingOrder(canvas);
    const Vector3 viewDirection = camera ? camera->GetTransform()->Forward() : Vector3::Forward;
    for (const Hit& hit : *hits) {
        if (!hit.graphic) continue;  // destroyed by a filter
        Ref<Transform> transform = hit.graphic->GetTransform();
        const Vector3 facing = transform->Forward();
        // With no camera the view direction is world forward. A graphic turned half round gives a
        // dot product of -1 and is dropped; one seen exactly edge-on gives 0 and is dropped too.
        if (ignoreReversedGraphics_ && Vector3::Dot(viewDirection, facing) <= 0.0f) continue;
        Vector3 worldPosition;
        if (!RectTransformUtility::ScreenPointToWorldPointInRectangle(hit.graphic->rectTransform(), point, camera,
                                                                      worldPosition)) {
            continue;
        }
        RaycastResult result;
        result.node = hit.graphic->Node();
        result.module = Ref<BaseRaycaster>(this);
        result.distance = camera ? Vector3::Distance(camera->GetTransform()->Position(), worldPosition) : 0.0f;
        // Counts results already in the list, including those from before this call: with three
        // present, the first hit here gets index 3.
        result.index = static_cast<int32_t>(resultAppendList.size());
        result.depth = hit.depth;
        result.sortingOrder = sortingOrder;
        result.worldPosition = worldPosition;
        // Opposite to the graphic's forward axis, so for a graphic that is not reversed it points
        // back against the view direction.
        result.worldNormal = -facing;
        result.screenPosition = point;
        resultAppendList.push_back(std::move(result));
    }
}

}  // namespace Engine::UI
