#pragma once
// Image: the standard image graphic. It draws a sprite over its rect as
//   Simple  the sprite once (optionally keeping its aspect ratio),
//   Sliced  nine-slice: corners kept, edges and centre stretched,
//   Tiled   nine-slice with the edges and centre repeated,
//   Filled  partly, by a horizontal, vertical or radial fill,
// and answers the layout system (its sprite's size) and the pointer
// raycast (an alpha hit test against the sprite's texture).
//
// The geometry of every type, the hit-test mapping and the behaviour on
// bad input are written in docs/ui.md ("Image geometry"). Without a sprite
// it draws its rect as a plain Graphic does.
//
// Setters store only a change (exact comparison, sprites by identity):
// sprite and overrideSprite then mark everything dirty, the drawing
// settings the vertices; the hit-test threshold marks nothing. fillAmount
// is clamped to 0..1 (NaN stored as 0).
//
// The geometry works in shared scratch arrays; a population that uses them
// while another one does throws InvalidOperationException.
//
// Threading: main thread only.

#include <array>
#include <cstdint>

#include "platform/engine/type.h"
#include "platform/math/color32.h"
#include "platform/math/rect.h"
#include "platform/math/vector2.h"
#include "platform/math/vector4.h"
#include "platform/render/sprite.h"
#include "platform/ui/canvas_raycast_filter.h"
#include "platform/ui/fill_geometry.h"
#include "platform/ui/layout_interfaces.h"
#include "platform/ui/maskable_graphic.h"

namespace Engine::UI {

class Image : public MaskableGraphic, public ILayoutElement, public ICanvasRaycastFilter {
    ENGINE_TYPE(Image, "Engine.UI.Image", MaskableGraphic)

public:
    enum class Type : int32_t { Simple = 0, Sliced = 1, Tiled = 2, Filled = 3 };
    using FillMethod = UI::FillMethod;
    enum class OriginHorizontal : int32_t { Left = 0, Right = 1 };
    enum class OriginVertical : int32_t { Bottom = 0, Top = 1 };
    enum class Origin90 : int32_t { BottomLeft = 0, TopLeft = 1, TopRight = 2, BottomRight = 3 };
    enum class Origin180 : int32_t { Bottom = 0, Left = 1, Top = 2, Right = 3 };
    enum class Origin360 : int32_t { Bottom = 0, Right = 1, Top = 2, Left = 3 };

    Image();

    const Ref<Sprite>& sprite() const { return m_Sprite; }
    void sprite(const Ref<Sprite>& value);
    // Drawn instead of sprite while set (run-time only).
    const Ref<Sprite>& overrideSprite() const { return m_OverrideSprite; }
    void overrideSprite(const Ref<Sprite>& value);
    Ref<Sprite> activeSprite() const { return m_OverrideSprite ? m_OverrideSprite : m_Sprite; }

    Type type() const { return m_Type; }
    void type(Type value);
    bool preserveAspect() const { return m_PreserveAspect; }
    void preserveAspect(bool value);
    bool fillCenter() const { return m_FillCenter; }
    void fillCenter(bool value);
    FillMethod fillMethod() const { return m_FillMethod; }
    void fillMethod(FillMethod value);
    float fillAmount() const { return m_FillAmount; }
    void fillAmount(float value);
    bool fillClockwise() const { return m_FillClockwise; }
    void fillClockwise(bool value);
    // Read through the fill method's origin enumeration.
    int32_t fillOrigin() const { return m_FillOrigin; }
    void fillOrigin(int32_t value);

    // The least sprite alpha at which a point takes pointer events (0: all).
    float alphaHitTestMinimumThreshold() const { return m_AlphaHitTestMinimumThreshold; }
    void alphaHitTestMinimumThreshold(float value) { m_AlphaHitTestMinimumThreshold = value; }
    float eventAlphaThreshold() const { return 1.0f - m_AlphaHitTestMinimumThreshold; }
    void eventAlphaThreshold(float value) { m_AlphaHitTestMinimumThreshold = 1.0f - value; }

    // An active sprite whose border is not all zero.
    bool hasBorder() const;
    // Sprite pixels per local unit: the sprite's pixels per unit over the
    // canvas's reference (100 for a missing one); 1 when that is not finite
    // or not above 0.
    float pixelsPerUnit() const;

    // The sprite's texture; without a sprite the material's, else white.
    Ref<Texture> mainTexture() const override;
    // The own material, else the alpha-split default when the sprite has an
    // alpha-split texture, else the default UI material.
    Ref<Material> material() const override;
    using MaskableGraphic::material;
    // The canvas's alpha-split material, cached on first use.
    static Ref<Material> defaultETC1GraphicMaterial();

    // With an active sprite: anchors together, size = sprite size / pixelsPerUnit.
    void SetNativeSize() override;

    // ILayoutElement: min 0, flexible -1, priority 0; preferred as in docs/ui.md.
    void CalculateLayoutInputHorizontal() override {}
    void CalculateLayoutInputVertical() override {}
    float minWidth() const override { return 0.0f; }
    float preferredWidth() const override;
    float flexibleWidth() const override { return -1.0f; }
    float minHeight() const override { return 0.0f; }
    float preferredHeight() const override;
    float flexibleHeight() const override { return -1.0f; }
    int32_t layoutPriority() const override { return 0; }

    // The alpha hit test (docs/ui.md): logs and answers true when the
    // sprite's texture cannot be read.
    bool IsRaycastLocationValid(const Vector2& screenPoint, const Ref<Camera>& eventCamera) override;

protected:
    // Holds the shared scratch arrays for one population; throws
    // InvalidOperationException when they are already held.
    class ScratchScope {
    public:
        ScratchScope();
        ~ScratchScope();
        ScratchScope(const ScratchScope&) = delete;
        ScratchScope& operator=(const ScratchScope&) = delete;
    };

    // One axis of an image's uncut drawn grid, for the hit test: lines
    // v[0..3] with texture coordinates u[0..3]; the centre span v[1]..v[2]
    // repeats every `tile` units when tile > 0, else it is stretched.
    struct AxisGrid {
        std::array<float, 4> v{};
        std::array<float, 4> u{};
        float tile = 0.0f;
    };
    struct HitGrid {
        AxisGrid x;
        AxisGrid y;
        bool centreDrawn = true;
    };

    void OnPopulateMesh(VertexHelper& vertexHelper) override;
    void UpdateMaterial() override;
    void OnAfterDeserialize() override;

    // The drawing rectangle (xMin, yMin, xMax, yMax) of Simple and Filled.
    Vector4 GetDrawingDimensions(bool shouldPreserveAspect) const;
    // border (l, b, r, t) in local units fitted to adjustedRect.
    Vector4 GetAdjustedBorders(Vector4 border, const Rect& adjustedRect) const;
    // The sliced grid lines V0..V3 and their texture coordinates U0..U3.
    void ComputeSlicedGrid(std::array<Vector2, 4>& vert, std::array<Vector2, 4>& uv) const;

    void GenerateSimpleSprite(VertexHelper& vertexHelper, bool shouldPreserveAspect) const;
    void GenerateSlicedSprite(VertexHelper& vertexHelper) const;
    void GenerateTiledSprite(VertexHelper& vertexHelper) const;
    void GenerateFilledSprite(VertexHelper& vertexHelper, bool shouldPreserveAspect) const;

    // The quad from posMin to posMax (see docs/ui.md for the order).
    static void AddQuad(VertexHelper& vertexHelper, const Vector2& posMin, const Vector2& posMax, Color32 color,
                        const Vector2& uvMin, const Vector2& uvMax);
    static void AddQuad(VertexHelper& vertexHelper, const FillQuad& xy, Color32 color, const FillQuad& uv);

    // The grid the hit test maps through; false when the type draws nothing.
    virtual bool GetHitGrid(HitGrid& grid) const;
    HitGrid SimpleHitGrid(bool shouldPreserveAspect) const;
    HitGrid SlicedHitGrid() const;

    Ref<Sprite> m_Sprite;
    Ref<Sprite> m_OverrideSprite;
    Type m_Type = Type::Simple;
    bool m_PreserveAspect = false;
    bool m_FillCenter = true;
    FillMethod m_FillMethod = FillMethod::Radial360;
    float m_FillAmount = 1.0f;
    bool m_FillClockwise = true;
    int32_t m_FillOrigin = 0;
    float m_AlphaHitTestMinimumThreshold = 0.0f;

    // Shared by every image's population (see ScratchScope).
    inline static std::array<Vector2, 4> s_VertScratch{};
    inline static std::array<Vector2, 4> s_UVScratch{};
    inline static FillQuad s_Xy{};
    inline static FillQuad s_Uv{};

private:
    struct TileLayout;
    TileLayout ComputeTileLayout(const std::array<Vector2, 4>& vert, const std::array<Vector2, 4>& uv) const;
    static bool MapThroughGrid(const HitGrid& grid, const Vector2& local, Vector2& uv);
};

}  // namespace Engine::UI
