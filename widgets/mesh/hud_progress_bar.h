#pragma once
// HudProgressBar: a bar drawn in the world (health bars over units), not an
// interface graphic. It builds the mesh of a partly filled sprite itself
// (horizontal, vertical and radial fills, the UI layer's fill geometry),
// writes it into the MeshFilter of its node and feeds the sprite's texture
// to the node's MeshRenderer through its property block ("_MainTex").
//
// Vertex layout: position (x, y, 0) in the sprite's mesh units; colour
// `color` as a Color32; uv0 (u, v, 0, 0); uv1 the blink colour (r, g, b, a
// floats); normal (0, 0, -1); tangent (1, 0, 0, -1). Each quad adds four
// vertices and the triangles (0, 1, 2), (2, 3, 0) from its first.
//
// Blink: a fill change of 1e-4 or more while blinkTime > 0 starts a blink
// at the current game time; late in each frame while it runs, the blink
// colour's alpha is 4t(1 - t) with t = elapsed / blinkTime (at most 1), and
// the blink ends at t = 1. A start time of 0 means no blink runs.
//
// The bar rebuilds late in a frame where it is dirty or blinking. Every bar
// shares one vertex buffer, one scratch quad pair and one property block,
// so a rebuild allocates nothing. The bar owns its mesh and destroys it
// with itself.
//
// Lifetime: a component (SceneNode::AddComponent). Threading: main thread only.

#include <cstdint>

#include "platform/engine/component.h"
#include "platform/engine/type.h"
#include "platform/math/color.h"
#include "platform/math/color32.h"
#include "platform/math/vector3.h"
#include "platform/math/vector4.h"
#include "platform/render/material_property_block.h"
#include "platform/render/mesh.h"
#include "platform/render/mesh_filter.h"
#include "platform/render/sprite.h"
#include "platform/ui/fill_geometry.h"
#include "platform/ui/vertex_helper.h"

namespace Common {

class HudProgressBar : public Engine::Component {
    ENGINE_TYPE(HudProgressBar, "Common.HudProgressBar", Engine::Component)

public:
    using FillMethod = Engine::UI::FillMethod;

    HudProgressBar() = default;

    // Stores the sprite, binds it (BindSprite) and marks the bar dirty.
    const Engine::Ref<Engine::Sprite>& sprite() const { return m_Sprite; }
    void sprite(Engine::Ref<Engine::Sprite> value);
    // Stores and marks dirty (a NaN channel draws as 0, like every Color32).
    const Engine::Color& color() const { return m_Color; }
    void color(const Engine::Color& value);
    // Only stored. A colour that is not finite is refused with a warning.
    const Engine::Color& blinkColor() const { return m_BlinkColor; }
    void blinkColor(const Engine::Color& value);
    // Only stored; 0 or less disables blinking. NaN or infinity is refused
    // with a warning.
    float blinkTime() const { return m_BlinkTime; }
    void blinkTime(float value);
    // Not clamped: above 1 stretches the quad beyond the sprite. A change
    // of less than 1e-4 does nothing; otherwise the value is stored, a blink
    // starts when blinkTime > 0 and the bar is marked dirty. NaN or infinity
    // is refused with a warning.
    float fillAmount() const { return m_FillAmount; }
    void fillAmount(float value);
    bool fillClockwise() const { return m_FillClockwise; }
    void fillClockwise(bool value);
    int32_t fillOrigin() const { return m_FillOrigin; }
    void fillOrigin(int32_t value);
    // Resets fillOrigin to 0, stores the method, marks dirty.
    FillMethod fillMethod() const { return m_FillMethod; }
    void fillMethod(FillMethod value);
    bool isRebuilding() const { return m_Rebuilding; }
    // The bar's mesh, made on first read (dynamic, hidden, never saved) and
    // set as the node's mesh filter's mesh.
    const Engine::Ref<Engine::Mesh>& mesh();

    // The game time the running blink started at; 0 while none runs.
    float blinkStartTime() const { return m_BlinkStartTime; }
    bool isDirty() const { return m_Dirty; }

    void SetDirty() { m_Dirty = true; }
    // Takes the sprite's drawing rectangle and gives the renderer its
    // texture (the plain white texture without a sprite, which also clears
    // the mesh). Without a renderer only the rectangle is taken.
    void BindSprite();
    // Clears the dirty mark; with a sprite, advances the blink and builds
    // the mesh. Without one (none or destroyed) the blink ends and the mesh,
    // if any, is cleared.
    void Rebuild();
    void GenerateFilledSprite(Engine::UI::VertexHelper& vertexHelper);
    // (xMin, yMin, xMax, yMax) over the sprite's own mesh; a sprite without
    // vertices gives (largest, largest, lowest, lowest).
    Engine::Vector4 GetDrawingDimensions() const;
    void UpdateBlinkColor();

    // One quad of the layout above, corners in quad order.
    static void AddQuad(Engine::UI::VertexHelper& vertexHelper, const Engine::UI::FillQuad& positions,
                        Engine::Color32 color, const Engine::Color& blinkColor, const Engine::UI::FillQuad& uvs);
    // The quad (min.x, min.y), (min.x, max.y), (max.x, max.y), (max.x, min.y).
    static void AddQuad(Engine::UI::VertexHelper& vertexHelper, const Engine::Vector3& posMin,
                        const Engine::Vector3& posMax, Engine::Color32 color, const Engine::Color& blinkColor,
                        const Engine::Vector3& uvMin, const Engine::Vector3& uvMax);
    // With x' = (x - t1) / (t2 - t1) clamped to 0..1: x'^2 (3 - 2x').
    static float Smoothstep(float t1, float t2, float x);

    static const Engine::Vector4 s_DefaultTangent;
    static const Engine::Vector3 s_DefaultNormal;

protected:
    void OnCreate() override;
    void OnLateUpdate() override;
    void OnDestroy() override;

private:
    void ClearMeshIfAny();

    Engine::Ref<Engine::Mesh> m_Mesh;
    Engine::Ref<Engine::MeshFilter> m_MeshFilter;
    Engine::Ref<Engine::Sprite> m_Sprite;
    Engine::Vector4 m_SpriteRect;
    Engine::Color m_Color = Engine::Color::White;
    Engine::Color m_BlinkColor{0.0f, 0.0f, 0.0f, 0.0f};
    float m_BlinkTime = 0.0f;
    float m_BlinkStartTime = 0.0f;
    float m_FillAmount = 1.0f;
    bool m_FillClockwise = true;
    int32_t m_FillOrigin = 0;
    FillMethod m_FillMethod = FillMethod::Horizontal;
    bool m_Dirty = false;
    bool m_Rebuilding = false;
};

}  // namespace Common
