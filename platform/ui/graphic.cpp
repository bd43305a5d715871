/*
 * Turns changes to a graphic into mesh, material and texture on its node's canvas renderer.
 * Setters and lifecycle steps only set dirty flags and queue the graphic with
 * CanvasUpdateRegistry; the work happens later, when the registry calls Rebuild with the PreRender
 * step. Rebuild then runs UpdateGeometry and UpdateMaterial for the flags that are set. Vertex
 * rebuilds of all graphics share one buffer and one mesh, claimed through a scope object.
 * Separately, the lifecycle steps keep the graphic listed in GraphicRegistry under its current
 * canvas, the list that raycasts read.
 */
#include "platform/ui/graphic.h"

#include <cmath>

#include "platform/core/exceptions.h"
#include "platform/engine/scene_node.h"
#include "platform/engine/scratch_vector.h"
#include "platform/ui/graphic_registry.h"
#include "platform/ui/material_modifier.h"
#include "platform/ui/mesh_modifier.h"
#include "platform/ui/rect_transform_utility.h"
#include "platform/render/texture_2d.h"
#include "platform/ui/set_property_utility.h"

namespace Engine::UI {

namespace {

// The buffer and mesh every vertex rebuild works in.
struct SharedMeshBuffers {
    VertexHelper vertexHelper;
    Ref<Mesh> workMesh;
    bool inUse = false;
};

SharedMeshBuffers& Shared()
{
    // Built on first use and left allocated, so the mesh handle is not released during static
    // destruction at exit.
    static auto* shared = new SharedMeshBuffers();  // never destroyed
    return *shared;
}

// Holds the shared buffers for one vertex rebuild.
class SharedBufferScope {
public:
    SharedBufferScope() : shared_(Shared())
    {
        // Throwing from the constructor means this object's destructor never runs, so the outer
        // rebuild keeps its claim on the buffers.
        if (shared_.inUse) {
            throw InvalidOperationException(
                "A graphic's vertex rebuild started inside another one: the shared vertex buffer is in use");
        }
        shared_.inUse = true;
        if (!shared_.workMesh) {
            shared_.workMesh = NewObject<Mesh>();
            shared_.workMesh->Name("Shared UI Mesh");
            shared_.workMesh->Flags(HideFlags::HideAndDontSave);
            shared_.workMesh->MarkDynamic();
        }
    }
    ~SharedBufferScope() { shared_.inUse = false; }
    SharedBufferScope(const SharedBufferScope&) = delete;
    SharedBufferScope& operator=(const SharedBufferScope&) = delete;

    VertexHelper& vertexHelper() { return shared_.vertexHelper; }
    Mesh& workMesh() { return *shared_.workMesh; }

private:
    SharedMeshBuffers& shared_;
};

// Zero sizes pass and give a quad without area; NaN and infinity fail the isfinite tests.
bool IsDrawable(const Rect& rect)
{
    return std::isfinite(rect.x) && std::isfinite(rect.y) && std::isfinite(rect.width) &&
           std::isfinite(rect.height) && rect.width >= 0.0f && rect.height >= 0.0f;
}

}  // namespace

void Graphic::color(const Color& value)
{
    if (SetPropertyUtility::SetColor(m_Color, value)) SetVerticesDirty();
}

Ref<Material> Graphic::material() const { return m_Material ? m_Material : defaultMaterial(); }

void Graphic::material(const Ref<Material>& value)
{
    // Setting none brings defaultMaterial() back through the getter.
    if (SetPropertyUtility::SetClass(m_Material, value)) SetMaterialDirty();
}

Ref<Material> Graphic::materialForRendering()
{
    Ref<Material> current = material();
    ScratchVector<Ref<IMaterialModifier>> modifiers;
    GetComponents(*modifiers);
    // Each modifier receives the previous one's result, so component order matters. Unlike
    // ApplyMeshModifiers, this loop makes no enabled check of its own.
    for (const Ref<IMaterialModifier>& modifier : *modifiers) {
        current = modifier->GetModifiedMaterial(current);
    }
    return current;
}

Ref<Texture> Graphic::mainTexture() const { return Texture2D::whiteTexture(); }

Ref<Material> Graphic::defaultGraphicMaterial() { return Canvas::GetDefaultCanvasMaterial(); }

// Looked up on each call, so it can differ from registeredCanvas_ until the next
// SyncCanvasRegistration.
Ref<Canvas> Graphic::canvas() const { return Canvas::NearestActiveCanvas(Node()); }

void Graphic::SetAllDirty()
{
    SetLayoutDirty();
    SetVerticesDirty();
    SetMaterialDirty();
}

void Graphic::SetLayoutDirty()
{
    if (!IsActive()) return;
    ++layoutDirtyCount_;
    CanvasUpdateRegistry::MarkLayoutForRebuild(rectTransform());
    onDirtyLayout_.Invoke();
}

void Graphic::SetVerticesDirty()
{
    if (!IsActive()) return;
    // Flag, count and queue entry are all in place before the listeners run, so a listener already
    // sees the graphic as dirty.
    verticesDirty_ = true;
    ++verticesDirtyCount_;
    CanvasUpdateRegistry::RegisterCanvasElementForGraphicRebuild(*this);
    onDirtyVertices_.Invoke();
}

void Graphic::SetMaterialDirty()
{
    if (!IsActive()) return;
    materialDirty_ = true;
    ++materialDirtyCount_;
    CanvasUpdateRegistry::RegisterCanvasElementForGraphicRebuild(*this);
    onDirtyMaterial_.Invoke();
}

Rect Graphic::GetPixelAdjustedRect() const { return RectTransformUtility::PixelAdjustRect(rectTransform(), canvas()); }

// Vertices go before material. If the vertex step throws, the material step is not reached and its
// flag stays set as well, so neither rebuild is lost.
void Graphic::Rebuild(CanvasUpdate update)
{
    if (update != CanvasUpdate::PreRender || !canvasRenderer()) return;
    // Cleared first, so that a mark raised by the rebuild itself stays set
    // for the next frame's rebuild; set again when the rebuild fails.
    if (verticesDirty_) {
        verticesDirty_ = false;
        try {
            UpdateGeometry();
        } catch (...) {
            verticesDirty_ = true;
            throw;
        }
    }
    if (materialDirty_) {
        materialDirty_ = false;
        try {
            UpdateMaterial();
        } catch (...) {
            materialDirty_ = true;
            throw;
        }
    }
}

void Graphic::UpdateGeometry()
{
    Ref<CanvasRenderer> renderer = canvasRenderer();
    // Checked before the shared buffers are claimed, as there is nowhere to put the result.
    if (!renderer) return;
    SharedBufferScope shared;
    VertexHelper& buffer = shared.vertexHelper();
    buffer.Clear();
    Ref<RectTransform> rect = rectTransform();
    // When this is skipped the buffer stays empty but still runs through modifiers, FillMesh and
    // SetMesh, so the renderer does not keep the geometry of the last valid rect.
    if (rect && IsDrawable(rect->rect())) OnPopulateMesh(buffer);
    ApplyMeshModifiers(buffer);
    buffer.FillMesh(shared.workMesh());
    renderer->SetMesh(shared.workMesh());
}

void Graphic::ApplyMeshModifiers(VertexHelper& vertexHelper)
{
    ScratchVector<Ref<IMeshModifier>> modifiers;
    GetComponents(*modifiers);
    for (const Ref<IMeshModifier>& modifier : *modifiers) {
        // A modifier that is not a component gives null here and is skipped, like a disabled one.
        const Component* component = AsComponent(modifier.GetObject());
        if (component && component->IsActiveAndEnabled()) modifier->ModifyMesh(vertexHelper);
    }
}

void Graphic::UpdateMaterial()
{
    Ref<CanvasRenderer> renderer = canvasRenderer();
    if (!IsActive() || !renderer) return;
    // The slot count is set before slot 0 is filled.
    renderer->materialCount(1);
    renderer->SetMaterial(materialForRendering(), 0);
    renderer->SetTexture(mainTexture());
}

void Graphic::OnPopulateMesh(VertexHelper& vertexHelper)
{
    const Rect rect = GetPixelAdjustedRect();
    const Color32 color32 = m_Color;
    // UpdateGeometry has already cleared the buffer; clearing again keeps the indices 0 to 3 below
    // right for a caller that passes a used one.
    vertexHelper.Clear();
    // For a rect at (10, 20) sized 100 by 50 the corners are (10, 20), (10, 70), (110, 70) and
    // (110, 20); both triangles share the diagonal from vertex 0 to vertex 2.
    vertexHelper.AddVert({rect.xMin(), rect.yMin()}, color32, {0.0f, 0.0f});
    vertexHelper.AddVert({rect.xMin(), rect.yMax()}, color32, {0.0f, 1.0f});
    vertexHelper.AddVert({rect.xMax(), rect.yMax()}, color32, {1.0f, 1.0f});
    vertexHelper.AddVert({rect.xMax(), rect.yMin()}, color32, {1.0f, 0.0f});
    vertexHelper.AddTriangle(0, 1, 2);
    vertexHelper.AddTriangle(2, 3, 0);
}

void Graphic::SyncCanvasRegistration()
{
    // An inactive graphic counts as having no canvas, so the same path removes its entry on
    // disable. The old entry goes first, while registeredCanvas_ still names the canvas that holds
    // it.
    Ref<Canvas> current = IsActive() ? canvas() : Ref<Canvas>();
    if (current.GetObject() == registeredCanvas_.GetObject()) return;
    Ref<Graphic> self(this);
    GraphicRegistry::UnregisterGraphicForCanvas(registeredCanvas_, self);
    registeredCanvas_ = current;
    GraphicRegistry::RegisterGraphicForCanvas(current, self);
}

void Graphic::OnCreate()
{
    // Every graphic draws through a canvas renderer on its node.
    Ref<SceneNode> node = Node();
    if (node && !node->GetComponent<CanvasRenderer>()) node->AddComponent<CanvasRenderer>();
}

void Graphic::OnEnable()
{
    // Registration comes before the marks, so dirty listeners find the graphic already listed
    // under its canvas.
    SyncCanvasRegistration();
    SetAllDirty();
}

void Graphic::OnDisable()
{
    SyncCanvasRegistration();
    CanvasUpdateRegistry::UnRegisterCanvasElementForRebuild(*this);
    if (Ref<CanvasRenderer> renderer = canvasRenderer()) renderer->Clear();
    // The layout around this graphic loses an element.
    CanvasUpdateRegistry::MarkLayoutForRebuild(rectTransform());
}

void Graphic::OnDestroy()
{
    SyncCanvasRegistration();
    CanvasUpdateRegistry::UnRegisterCanvasElementForRebuild(*this);
}

void Graphic::OnRectDimensionsChanged()
{
    if (!IsActive()) return;
    SetVerticesDirty();
    // The layout phase itself resizes rects; marking layout again from there would make layout
    // request another layout.
    if (!CanvasUpdateRegistry::IsRebuildingLayout()) SetLayoutDirty();
}

void Graphic::OnCanvasHierarchyChanged()
{
    SyncCanvasRegistration();
    SetAllDirty();
}

}  // namespace Engine::UI
