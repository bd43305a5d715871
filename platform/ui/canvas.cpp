/*
 * Places root canvases on the screen or in front of a camera, finds the canvases above a node, and
 * raises the two render events. Getters read the canvas that SettingsOwner returns, while setters
 * write this canvas's own fields. Setters that affect placement call PlacementChanged, which acts
 * only on an active root, and RunPreWillRender places every active root again before its listeners
 * run. Enabled canvases, listeners and shared materials live in one process-wide state.
 */
#include "platform/ui/canvas.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "platform/core/log.h"
#include "platform/engine/scene_node.h"
#include "platform/engine/screen.h"
#include "platform/engine/test_reset.h"
#include "platform/engine/transform.h"
#include "platform/math/mathf.h"
#include "platform/ui/rect_transform.h"
#include "platform/render/shader.h"
#include "platform/ui/ui_frame_hooks.h"

namespace Engine::UI {

namespace {

struct CanvasState {
    Event<> preWillRender;
    Event<> willRender;
    // Enabled canvases in the order they were enabled.
    std::vector<Ref<Canvas>> enabled;
    std::vector<Ref<Canvas>> snapshot;  // reused every frame
    Ref<Material> defaultMaterial;
    Ref<Material> etc1Material;
};

CanvasState& State()
{
    static auto* state = new CanvasState();  // never destroyed
    return *state;
}

// The snapshot needs no clearing here, since RunPreWillRender empties it before it raises its
// event.
void ResetState()
{
    CanvasState& state = State();
    state.preWillRender.RemoveAllListeners();
    state.willRender.RemoveAllListeners();
    state.enabled.clear();
    state.defaultMaterial.Reset();
    state.etc1Material.Reset();
}

[[maybe_unused]] const bool kResetRegistered = (RegisterTestReset("ui.canvas", &ResetState), true);

// Creates the material on first request and stores it through the slot reference, so later calls
// share it. Once a reset empties the slot, the next call builds a new one.
Ref<Material> SharedMaterial(Ref<Material>& slot, const char* shaderName, const char* materialName)
{
    if (!slot) {
        slot = NewObject<Material>(Shader::Find(shaderName));
        slot->Name(materialName);
        slot->Flags(HideFlags::HideAndDontSave);
    }
    return slot;
}

// The parent node, kept alive by the hierarchy; null at the top (or for a
// node already gone).
const SceneNode* ParentNode(const SceneNode& node)
{
    Ref<Transform> transform = node.GetTransform();
    Ref<Transform> parent = transform ? transform->Parent() : Ref<Transform>();
    return parent ? parent->Node().Get() : nullptr;
}

// Disabled or inactive canvases are passed over and the climb goes on. With A enabled above a
// disabled B above C, a search from C's parent returns A.
Ref<Canvas> NearestAtOrAbove(const SceneNode* node)
{
    for (; node; node = ParentNode(*node)) {
        Ref<Canvas> canvas = node->GetComponent<Canvas>();
        if (canvas && canvas->IsActiveAndEnabled()) return canvas;
    }
    return {};
}

}  // namespace

Ref<Canvas> Canvas::NearestActiveCanvas(const Ref<SceneNode>& node) { return NearestAtOrAbove(node.Get()); }

bool Canvas::isRootCanvas() const
{
    Ref<SceneNode> node = Node();
    // The search starts at the parent so the canvas does not find itself. A canvas without a node
    // counts as root.
    return !node || !NearestAtOrAbove(ParentNode(*node));
}

Ref<Canvas> Canvas::rootCanvas() const
{
    Ref<Canvas> root(const_cast<Canvas*>(this));
    Ref<SceneNode> node = Node();
    if (!node) return root;
    // Climbs from one active canvas to the next and keeps the last one found. For C inside B
    // inside A, root goes from C to B to A, and the search above A ends the loop.
    for (Ref<Canvas> above = NearestAtOrAbove(ParentNode(*node)); above;
         above = NearestAtOrAbove(ParentNode(*above->Node()))) {
        root = above;
    }
    return root;
}

RenderMode Canvas::renderMode() const { return SettingsOwner()->renderMode_; }
float Canvas::scaleFactor() const { return SettingsOwner()->scaleFactor_; }
float Canvas::referencePixelsPerUnit() const { return SettingsOwner()->referencePixelsPerUnit_; }
bool Canvas::pixelPerfect() const { return SettingsOwner()->pixelPerfect_; }
int32_t Canvas::targetDisplay() const { return SettingsOwner()->targetDisplay_; }
Ref<Camera> Canvas::worldCamera() const { return SettingsOwner()->worldCamera_; }
float Canvas::planeDistance() const { return SettingsOwner()->planeDistance_; }

void Canvas::renderMode(RenderMode mode)
{
    if (renderMode_ == mode) return;
    renderMode_ = mode;
    PlacementChanged();
}

void Canvas::scaleFactor(float factor)
{
    // UpdateRootPlacement divides by the factor, so zero, negative, infinite and NaN values are
    // refused and the old factor stays.
    if (!std::isfinite(factor) || factor <= 0.0f) {
        Log::Warning(fmt::format("Canvas \"{}\": scale factor {} refused; it must be finite and above 0", Name(),
                                 factor));
        return;
    }
    if (scaleFactor_ == factor) return;
    scaleFactor_ = factor;
    PlacementChanged();
}

// This setter and the next skip PlacementChanged because placement reads neither value.
void Canvas::referencePixelsPerUnit(float pixelsPerUnit) { referencePixelsPerUnit_ = pixelsPerUnit; }
void Canvas::pixelPerfect(bool pixelPerfect) { pixelPerfect_ = pixelPerfect; }

void Canvas::targetDisplay(int32_t display)
{
    if (targetDisplay_ == display) return;
    targetDisplay_ = display;
    PlacementChanged();
}

void Canvas::worldCamera(Ref<Camera> camera)
{
    if (worldCamera_ == camera) return;
    worldCamera_ = std::move(camera);
    PlacementChanged();
}

void Canvas::planeDistance(float distance)
{
    if (planeDistance_ == distance) return;
    planeDistance_ = distance;
    PlacementChanged();
}

Vector2 Canvas::renderingDisplaySize() const
{
    const int32_t display = targetDisplay();
    const std::vector<Display>& displays = Screen::Displays();
    // Display 0, a negative index and one past the list all use the main screen size. With two
    // displays, 1 reads the second entry and 2 falls back.
    if (display > 0 && static_cast<size_t>(display) < displays.size()) {
        const Display& target = displays[static_cast<size_t>(display)];
        return {static_cast<float>(target.renderingWidth), static_cast<float>(target.renderingHeight)};
    }
    return {static_cast<float>(Screen::Width()), static_cast<float>(Screen::Height())};
}

void Canvas::PlacementChanged()
{
    // A nested or inactive canvas only stores the new setting; OnEnable and the pass before
    // rendering place it once it is an active root.
    if (IsActiveAndEnabled() && isRootCanvas()) UpdateRootPlacement();
}

void Canvas::UpdateRootPlacement()
{
    Ref<RectTransform> rect = RefCast<RectTransform>(GetTransform());
    if (!rect || renderMode_ == RenderMode::WorldSpace) return;
    // Without a camera, ScreenSpaceCamera mode is placed like an overlay, by display size.
    Ref<Camera> camera = renderMode_ == RenderMode::ScreenSpaceCamera ? worldCamera_ : Ref<Camera>();
    const Vector2 pixels = camera ? camera->pixelRect().size() : renderingDisplaySize();
    // The size is in canvas units, and the scale set below multiplies it back. At 1920x1080 pixels
    // with factor 2, the rect is 960x540, scaled by 2 and centred at (960, 540).
    const Vector2 size = pixels / scaleFactor_;
    rect->anchorMin(Vector2::Zero);
    rect->anchorMax(Vector2::Zero);
    rect->pivot({0.5f, 0.5f});
    rect->sizeDelta(size);
    if (!camera) {
        rect->Rotation(Quaternion::Identity);
        rect->LocalScale({scaleFactor_, scaleFactor_, scaleFactor_});
        rect->Position({pixels.x * 0.5f, pixels.y * 0.5f, 0.0f});
        return;
    }
    Ref<Transform> view = camera->GetTransform();
    if (!view) return;
    const Quaternion rotation = view->Rotation();
    // World height that the camera sees at the canvas plane. In perspective with a 60 degree field
    // of view and distance 100, it is 2 * 100 * tan(30°), about 115.5; with a size.y of 540, the
    // scale becomes about 0.214.
    const float viewHeight = camera->orthographic()
                                 ? 2.0f * camera->orthographicSize()
                                 : 2.0f * planeDistance_ * Mathf::Tan(camera->fieldOfView() * 0.5f * Mathf::Deg2Rad);
    rect->Rotation(rotation);
    // Avoids dividing by zero for a view without height; the previous scale then stays.
    if (size.y > 0.0f) {
        const float scale = viewHeight / size.y;
        rect->LocalScale({scale, scale, scale});
    }
    // The pivot is the centre, so this puts the middle of the canvas on the camera's forward axis.
    rect->Position(view->Position() + rotation * Vector3::Forward * planeDistance_);
}

void Canvas::RaiseCanvasHierarchyChanged()
{
    Ref<SceneNode> node = Node();
    if (!node) return;
    for (const Ref<Component>& component : node->GetComponentsInChildren<Component>()) {
        if (component.Get() != this && component->IsActiveAndEnabled()) {
            ComponentCallbacks::CanvasHierarchyChanged(*component);
        }
    }
}

void Canvas::OnEnable()
{
    Detail::EnsureFrameHooks();
    State().enabled.emplace_back(this);
    // Placed before the notification, so components that react to it already see the updated rect.
    PlacementChanged();
    RaiseCanvasHierarchyChanged();
}

void Canvas::OnDisable()
{
    // Removed from the list before the others are told about the change.
    std::erase_if(State().enabled, [this](const Ref<Canvas>& canvas) { return canvas.Get() == this; });
    RaiseCanvasHierarchyChanged();
}

void Canvas::RunPreWillRender()
{
    CanvasState& state = State();
    // Iterates over a copy because code run during placement could enable or disable canvases and
    // so change the enabled list. State is rechecked for each entry for the same reason.
    state.snapshot.assign(state.enabled.begin(), state.enabled.end());
    for (const Ref<Canvas>& canvas : state.snapshot) {
        if (canvas && canvas->IsActiveAndEnabled() && canvas->isRootCanvas()) canvas->UpdateRootPlacement();
    }
    // Drops the references but keeps the capacity for the next frame. Listeners run afterwards,
    // when all roots have been placed.
    state.snapshot.clear();
    state.preWillRender.Invoke();
}

void Canvas::RunWillRender() { State().willRender.Invoke(); }

Event<>& Canvas::preWillRenderCanvases()
{
    // Called here as well as in OnEnable, so a listener can be added before any canvas has been
    // enabled.
    Detail::EnsureFrameHooks();
    return State().preWillRender;
}

Event<>& Canvas::willRenderCanvases()
{
    Detail::EnsureFrameHooks();
    return State().willRender;
}

Ref<Material> Canvas::GetDefaultCanvasMaterial()
{
    return SharedMaterial(State().defaultMaterial, "UI/Default", "Default UI Material");
}

Ref<Material> Canvas::GetETC1SupportedCanvasMaterial()
{
    return SharedMaterial(State().etc1Material, "UI/DefaultETC1", "ETC1 Supported UI Material");
}

}  // namespace Engine::UI
