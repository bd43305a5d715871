#pragma once
// Graphic: the base of everything the UI draws. A graphic describes its
// geometry into a vertex buffer (OnPopulateMesh) and its look as a material
// and a texture; the UI layer rebuilds those into the node's CanvasRenderer
// when the graphic is marked dirty, once per frame at most.
//
// Dirty marking. SetVerticesDirty, SetMaterialDirty and SetLayoutDirty act
// only while the graphic is active (IsActive: active and enabled); each one
// that acts is counted, raises its dirty callbacks and queues the rebuild
// (vertices and material: CanvasUpdateRegistry's graphic queue; layout: the
// layout system's marker). SetAllDirty marks layout, vertices, material in
// that order. A mark raised while the graphic phase runs is rebuilt in the
// next frame. Enabling marks all dirty; a changed rect marks the vertices
// (and, outside the layout phase, the layout); a canvas-hierarchy change
// (re-parent, a canvas above enabled or disabled) re-registers the graphic
// with its canvas and marks all dirty.
//
// Vertex rebuild (the graphic phase's PreRender step, when vertices are
// dirty): the shared vertex buffer is cleared and, when the rect is finite
// with a size of at least 0, OnPopulateMesh fills it; then every enabled
// IMeshModifier of the node runs in component order; the buffer fills the
// shared work mesh, which is copied into the canvas renderer. A rect that
// is not finite or has a negative size draws nothing. Material rebuild
// (when the material is dirty): the canvas renderer gets one material,
// materialForRendering(), and mainTexture().
//
// A mark is cleared when its rebuild starts, so a mark raised by the
// rebuild itself stays for the next frame; a rebuild that throws leaves its
// mark set. The shared buffer and work mesh serve one rebuild at a time: a
// vertex rebuild started inside another throws InvalidOperationException.
//
// Subclasses override OnPopulateMesh, UpdateMaterial, the material and
// texture getters, and the lifecycle steps; an override of OnEnable,
// OnDisable, OnDestroy, OnRectDimensionsChanged or OnCanvasHierarchyChanged
// calls the Graphic step it replaces.
//
// Threading: main thread only.

#include <cstdint>

#include "platform/core/delegate.h"
#include "platform/core/event.h"
#include "platform/engine/component.h"
#include "platform/engine/type.h"
#include "platform/math/color.h"
#include "platform/math/rect.h"
#include "platform/ui/canvas.h"
#include "platform/ui/canvas_renderer.h"
#include "platform/ui/canvas_update_registry.h"
#include "platform/ui/rect_transform.h"
#include "platform/render/material.h"
#include "platform/render/texture.h"
#include "platform/ui/vertex_helper.h"

namespace Engine::UI {

class Graphic : public Component, public ICanvasElement {
    ENGINE_TYPE(Graphic, "Engine.UI.Graphic", Component)

public:
    // White by default; stored even while inactive, compared exactly.
    const Color& color() const { return m_Color; }
    virtual void color(const Color& value);

    // The own material, else defaultMaterial(). Setting compares by
    // identity and marks the material dirty on a change.
    virtual Ref<Material> material() const;
    virtual void material(const Ref<Material>& value);
    virtual Ref<Material> defaultMaterial() const { return defaultGraphicMaterial(); }
    // material() folded through the node's material modifiers (see
    // material_modifier.h). Modifiers may have side effects.
    virtual Ref<Material> materialForRendering();
    // The texture the graphic draws with: white unless a subclass says.
    virtual Ref<Texture> mainTexture() const;
    // Whether pointer rays may hit the graphic (true by default).
    virtual bool raycastTarget() const { return m_RaycastTarget; }
    virtual void raycastTarget(bool value) { m_RaycastTarget = value; }

    // Kept for graphics written against the older mesh interface; both
    // settings build the mesh the same way here. True by default.
    bool useLegacyMeshGeneration() const { return useLegacyMeshGeneration_; }

    Ref<Canvas> canvas() const;
    Ref<CanvasRenderer> canvasRenderer() const { return GetComponent<CanvasRenderer>(); }
    // None when the node was made with a plain Transform.
    Ref<RectTransform> rectTransform() const { return RefCast<RectTransform>(GetTransform()); }
    bool IsActive() const { return IsActiveAndEnabled(); }

    virtual void SetAllDirty();
    virtual void SetLayoutDirty();
    virtual void SetVerticesDirty();
    virtual void SetMaterialDirty();
    bool verticesDirty() const { return verticesDirty_; }
    bool materialDirty() const { return materialDirty_; }
    // Marks that acted since creation.
    int32_t layoutDirtyCount() const { return layoutDirtyCount_; }
    int32_t verticesDirtyCount() const { return verticesDirtyCount_; }
    int32_t materialDirtyCount() const { return materialDirtyCount_; }

    // Called after each mark of that kind that acts.
    void RegisterDirtyLayoutCallback(Delegate<void()> action) { onDirtyLayout_.AddListener(std::move(action)); }
    void UnregisterDirtyLayoutCallback(const Delegate<void()>& action) { onDirtyLayout_.RemoveListener(action); }
    void RegisterDirtyVerticesCallback(Delegate<void()> action) { onDirtyVertices_.AddListener(std::move(action)); }
    void UnregisterDirtyVerticesCallback(const Delegate<void()>& action) { onDirtyVertices_.RemoveListener(action); }
    void RegisterDirtyMaterialCallback(Delegate<void()> action) { onDirtyMaterial_.AddListener(std::move(action)); }
    void UnregisterDirtyMaterialCallback(const Delegate<void()>& action) { onDirtyMaterial_.RemoveListener(action); }

    // The rect, snapped to whole screen pixels when the canvas is pixel
    // perfect (RectTransformUtility::PixelAdjustRect).
    Rect GetPixelAdjustedRect() const;
    // Sizes the rect to the graphic's content; nothing for a plain graphic.
    virtual void SetNativeSize() {}

    // ICanvasElement: the PreRender step rebuilds what is dirty.
    void Rebuild(CanvasUpdate update) override;
    Ref<Transform> transform() const override { return GetTransform(); }

    // The canvas's default UI material.
    static Ref<Material> defaultGraphicMaterial();

protected:
    Graphic() = default;

    void OnCreate() override;
    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;
    void OnRectDimensionsChanged() override;
    void OnCanvasHierarchyChanged() override;

    // Fills the (cleared) buffer. By default: the pixel-adjusted rect as one
    // quad in the graphic's colour, vertices lower-left, upper-left,
    // upper-right, lower-right with uv0 (0,0), (0,1), (1,1), (1,0) and the
    // triangles (0, 1, 2), (2, 3, 0).
    virtual void OnPopulateMesh(VertexHelper& vertexHelper);
    // The vertex rebuild (see the header comment).
    virtual void UpdateGeometry();
    // The material rebuild (see the header comment); only while active.
    virtual void UpdateMaterial();

    void useLegacyMeshGeneration(bool legacy) { useLegacyMeshGeneration_ = legacy; }

    Ref<Material> m_Material;
    Color m_Color = Color::White;
    bool m_RaycastTarget = true;

private:
    // Keeps the GraphicRegistry entry on the current canvas while active.
    void SyncCanvasRegistration();
    void ApplyMeshModifiers(VertexHelper& vertexHelper);

    bool useLegacyMeshGeneration_ = true;
    bool verticesDirty_ = false;
    bool materialDirty_ = false;
    int32_t layoutDirtyCount_ = 0;
    int32_t verticesDirtyCount_ = 0;
    int32_t materialDirtyCount_ = 0;
    Ref<Canvas> registeredCanvas_;
    Event<> onDirtyLayout_;
    Event<> onDirtyVertices_;
    Event<> onDirtyMaterial_;
};

}  // namespace Engine::UI
