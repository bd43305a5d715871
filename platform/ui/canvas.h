#pragma once
// Canvas: the root of a tree of UI graphics. A graphic draws on the nearest
// active and enabled canvas on its node or above (NearestActiveCanvas).
//
// Root and nested canvases: a canvas with no active and enabled canvas
// above it is a root canvas. A nested canvas answers its root's render
// mode, scale factor, reference pixels per unit, pixel-perfect flag,
// target display, world camera and plane distance; its own stored values
// apply again once it is a root. Sorting order, override sorting and the
// additional shader channels are each canvas's own.
//
// Placement: while active and enabled, a root canvas in a screen-space mode
// drives its RectTransform to cover the screen: anchors (0, 0), pivot
// (0.5, 0.5), size = screen pixels / scaleFactor. In ScreenSpaceOverlay (and
// ScreenSpaceCamera without a camera) world units are screen pixels: the
// rect's centre sits at (width / 2, height / 2, 0), unrotated, scaled by
// scaleFactor. In ScreenSpaceCamera with a camera the screen is the
// camera's viewport, and the rect faces the camera `planeDistance` in
// front of it, scaled to fill the view there. WorldSpace canvases are
// placed by their owner. The placement follows setter changes at once and
// screen size changes in the frame's pre-will-render phase.
//
// Frame events (static, raised from the frame loop's phases, once per
// frame): preWillRenderCanvases, then willRenderCanvases, after the late
// update and the deferred destroys and before the layout and graphic
// rebuilds.
//
// Canvas hierarchy: enabling or disabling a canvas (adding and destroying
// included) raises OnCanvasHierarchyChanged on the active and enabled
// components of its node and the nodes below (the canvas itself excepted);
// the engine raises it on re-parents.
//
// One canvas per node. Threading: main thread only.

#include <cstdint>

#include "platform/core/event.h"
#include "platform/engine/component.h"
#include "platform/engine/type.h"
#include "platform/math/vector2.h"
#include "platform/render/camera.h"
#include "platform/render/material.h"

namespace Engine::UI {

namespace Detail {
struct UIFrameHooks;
}

enum class RenderMode : int32_t { ScreenSpaceOverlay = 0, ScreenSpaceCamera = 1, WorldSpace = 2 };

// Vertex channels a canvas passes to its shaders beyond position, colour
// and uv0 (bit flags).
enum class AdditionalCanvasShaderChannels : int32_t {
    None = 0,
    TexCoord1 = 1,
    TexCoord2 = 2,
    TexCoord3 = 4,
    Normal = 8,
    Tangent = 16,
};

constexpr AdditionalCanvasShaderChannels operator|(AdditionalCanvasShaderChannels a, AdditionalCanvasShaderChannels b)
{
    return static_cast<AdditionalCanvasShaderChannels>(static_cast<int32_t>(a) | static_cast<int32_t>(b));
}
constexpr AdditionalCanvasShaderChannels operator&(AdditionalCanvasShaderChannels a, AdditionalCanvasShaderChannels b)
{
    return static_cast<AdditionalCanvasShaderChannels>(static_cast<int32_t>(a) & static_cast<int32_t>(b));
}
constexpr bool HasFlag(AdditionalCanvasShaderChannels flags, AdditionalCanvasShaderChannels flag)
{
    return (flags & flag) == flag;
}

class Canvas : public Component {
    ENGINE_TYPE(Canvas, "Engine.UI.Canvas", Component)

public:
    Canvas() = default;

    RenderMode renderMode() const;
    void renderMode(RenderMode mode);
    // 1 by default. Must be finite and above 0: other values are refused
    // with a warning and the factor stays.
    float scaleFactor() const;
    void scaleFactor(float factor);
    // 100 by default.
    float referencePixelsPerUnit() const;
    void referencePixelsPerUnit(float pixelsPerUnit);
    bool pixelPerfect() const;
    void pixelPerfect(bool pixelPerfect);
    int32_t targetDisplay() const;
    void targetDisplay(int32_t display);
    Ref<Camera> worldCamera() const;
    void worldCamera(Ref<Camera> camera);
    // 100 by default.
    float planeDistance() const;
    void planeDistance(float distance);

    // Pixels of the display the canvas renders on: that display's rendering
    // size for a target display 1..count-1, the screen's size otherwise.
    Vector2 renderingDisplaySize() const;

    AdditionalCanvasShaderChannels additionalShaderChannels() const { return additionalShaderChannels_; }
    void additionalShaderChannels(AdditionalCanvasShaderChannels channels) { additionalShaderChannels_ = channels; }
    int32_t sortingOrder() const { return sortingOrder_; }
    void sortingOrder(int32_t order) { sortingOrder_ = order; }
    bool overrideSorting() const { return overrideSorting_; }
    void overrideSorting(bool value) { overrideSorting_ = value; }

    // No active and enabled canvas above this one's node.
    bool isRootCanvas() const;
    // The topmost active and enabled canvas at or above this one; this
    // canvas itself when it is a root (or not enabled and under none).
    Ref<Canvas> rootCanvas() const;

    // The nearest active and enabled canvas on node or its ancestors.
    static Ref<Canvas> NearestActiveCanvas(const Ref<SceneNode>& node);

    static Event<>& preWillRenderCanvases();
    static Event<>& willRenderCanvases();

    // Shared materials (shaders "UI/Default" and "UI/DefaultETC1"), made on
    // first use; a test reset makes fresh ones.
    static Ref<Material> GetDefaultCanvasMaterial();
    static Ref<Material> GetETC1SupportedCanvasMaterial();

protected:
    void OnEnable() override;
    void OnDisable() override;

private:
    friend struct Detail::UIFrameHooks;

    // The canvas whose settings this one answers with.
    Ref<Canvas> SettingsOwner() const { return rootCanvas(); }
    // Applies the placement when this is an active root canvas.
    void PlacementChanged();
    void UpdateRootPlacement();
    void RaiseCanvasHierarchyChanged();
    // Frame phases.
    static void RunPreWillRender();
    static void RunWillRender();

    RenderMode renderMode_ = RenderMode::ScreenSpaceOverlay;
    float scaleFactor_ = 1.0f;
    float referencePixelsPerUnit_ = 100.0f;
    bool pixelPerfect_ = false;
    int32_t targetDisplay_ = 0;
    Ref<Camera> worldCamera_;
    float planeDistance_ = 100.0f;
    AdditionalCanvasShaderChannels additionalShaderChannels_ = AdditionalCanvasShaderChannels::None;
    int32_t sortingOrder_ = 0;
    bool overrideSorting_ = false;
};

}  // namespace Engine::UI
