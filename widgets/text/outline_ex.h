#pragma once
// OutlineEx: a one-pass outline for interface text. A mesh effect beside a
// Text: each glyph triangle is grown outward by the outline width, and its
// vertices carry what the outline shader needs to draw glyph and outline
// from the font texture in one draw (no extra vertices):
//
//   position  moved outward by w on x and y (the triangle's bounding box
//             grows by w on every side)
//   uv0       (u', v', w, grayFlag): the glyph coordinates widened in step
//             with the position
//   uv1       (uMin, vMin, uMax, vMax): the triangle's texture rectangle
//             before widening
//   uv2       the outline colour (r, g, b, a floats)
//   colour, normal, tangent, uv3 unchanged
//
// w = width x the canvas's scale factor (width alone without a graphic or
// canvas). The canvas gets the TexCoord1 and TexCoord2 shader channels
// when the outline is created under it or moved under it.
//
// Materials: with isBatch the graphic draws with _material itself (shared
// by every outlined text); without it, with a private copy owned by this
// outline, replaced (the old copy destroyed) at each SetMaterial and
// destroyed with the outline. SetMaterial(none) sets none.
//
// width, color and grayFlag are plain fields: a direct change takes effect
// at the graphic's next vertex rebuild. Outlines are tracked by
// OutlineExFontFixer, which refreshes them after their font's atlas was
// rebuilt.
//
// Threading: main thread only; the scratch stream m_VetexList is shared
// by every outline (one vertex rebuild at a time). The buffer is expanded
// into its triangle stream through it and widened in place.

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "platform/engine/type.h"
#include "platform/math/color.h"
#include "platform/render/font.h"
#include "platform/render/material.h"
#include "platform/ui/base_mesh_effect.h"
#include "platform/ui/text.h"
#include "platform/ui/ui_vertex.h"

class OutlineEx : public Engine::UI::BaseMeshEffect {
    ENGINE_TYPE(OutlineEx, "OutlineEx", Engine::UI::BaseMeshEffect)

public:
    // Project path of the default outline material; nothing reads it at run time.
    static constexpr std::string_view _sDefaultMaterialPath = "Assets/PatchResources/UI/common/material/outline_ex.mat";

    OutlineEx() = default;

    Engine::Color color{0.0f, 0.0f, 0.0f, 1.0f};
    // In the text's local units, before the canvas scale.
    int32_t width = 2;
    bool isBatch = true;
    // 1 draws gray, 0 normal.
    float grayFlag = 0.0f;
    // The outline material (editor-set; none by default).
    Engine::Ref<Engine::Material> _material;

    // Gives the graphic `material` (isBatch) or a new private copy of it,
    // then marks the vertices dirty. Nothing without a graphic.
    void SetMaterial(const Engine::Ref<Engine::Material>& material);
    void SetGray(bool gray);
    // The text's font; none without a text.
    Engine::Ref<Engine::Font> font() const;
    // After an atlas rebuild: clears the text's canvas renderer and marks
    // the whole graphic dirty (when graphic and renderer exist).
    void OnFontChange();
    // Adds the TexCoord1 and TexCoord2 channels to the canvas when missing.
    void CheckAndAdjustCanvasChannel();

    // Rewrites the stream; leaves it unchanged unless active and enabled.
    void ModifyMesh(Engine::UI::VertexHelper& vertexHelper) override;

    // The widening over a triangle stream: triangles at 0, 3, 6, ... while
    // a whole one remains; trailing vertices stay unchanged. w is the width
    // in use.
    static void _ProcessVertices(std::span<Engine::UI::UIVertex> vertices, float w, float grayFlag,
                                 const Engine::Color& color);

    // The text on the node, fetched at creation.
    Engine::Ref<Engine::UI::Text> myText;

protected:
    void OnCreate() override;
    void OnDestroy() override;
    void OnCanvasHierarchyChanged() override;

private:
    void MarkVerticesDirty();
    void DestroyPrivateMaterial();

    static std::vector<Engine::UI::UIVertex> m_VetexList;
    // The copy made when isBatch is false; owned.
    Engine::Ref<Engine::Material> privateMaterial_;
};
