#pragma once
// HudAtlasNum: a short text drawn in the world, such as damage numbers over
// units; not an interface text. It builds one quad per character from the
// glyphs of a font (a PictureFont, whose characters are pictures in an
// atlas, or a glyph font, which is asked for the characters first), centred
// on the node's x origin, into its own mesh in the node's MeshFilter; the
// node's MeshRenderer draws it with the font's material.
//
// Layout, in glyph pixels: with w_i the glyph widths, p the padding and
// sum = sum(w_i + p), the first glyph's left edge is StartX = (p - sum) / 2
// (float division) and each next one follows at w + p, so the text spans
// StartX .. -StartX. Quads run (x, 0), (x, h), (x + w, h), (x + w, 0) with
// the glyph's atlas corners bottom-left, top-left, top-right, bottom-right
// and the triangles (0, 1, 2), (2, 3, 0); glyph bearings and advances are
// not used, and a character the font lacks is a zero-size quad.
// "Characters" are the code points of the UTF-8 text (malformed bytes read
// as U+FFFD).
//
// A colour change rewrites only the mesh's colours (as float colours), so
// colours animate cheaply. Every label shares one vertex buffer, one quad
// scratch pair, one colour list and one property block, so a rebuild
// allocates nothing once they have grown. The label owns its mesh and
// destroys it with itself.
//
// Lifetime: a component (SceneNode::AddComponent). Threading: main thread only.

#include <array>
#include <cstdint>
#include <string>

#include "platform/engine/component.h"
#include "platform/engine/type.h"
#include "platform/math/color.h"
#include "platform/math/color32.h"
#include "platform/math/vector2.h"
#include "platform/math/vector3.h"
#include "platform/render/font.h"
#include "platform/render/mesh.h"
#include "platform/render/mesh_filter.h"
#include "platform/render/mesh_renderer.h"
#include "widgets/mesh/simple_vertex_helper.h"

class HudAtlasNum : public Engine::Component {
    ENGINE_TYPE(HudAtlasNum, "HudAtlasNum", Engine::Component)

public:
    HudAtlasNum() = default;

    // Glyph metrics and atlas corners; its material draws the label.
    Engine::Ref<Engine::Font> font;
    // The characters shown; empty until set.
    std::string text;
    // The vertex colour. Animations (or game code) may write it directly:
    // after the animation step a change of 1e-10 or more (squared
    // distance) from the colour last applied rewrites the mesh colours.
    Engine::Color m_Color = Engine::Color::White;

    const Engine::Color& Color() const { return m_Color; }
    // Nothing when the colour is within 1e-10 (squared distance) of both the
    // colour last applied and the current one; otherwise stores it and
    // rewrites the mesh colours. A colour that is not finite is refused
    // with a warning.
    void Color(const Engine::Color& value);
    int32_t Padding() const { return m_Padding; }
    // Stores and rebuilds, even for the current value.
    void Padding(int32_t value);
    // The first glyph's left edge, set by each build.
    float StartX() const { return StartX_; }
    // The label's mesh, made on first use: a copy of the filter's mesh when
    // it has one, else a new one; named "HudAtlasNum", dynamic, hidden and
    // never saved, and set as the filter's mesh.
    const Engine::Ref<Engine::Mesh>& Mesh();

    // Stores the text and rebuilds.
    void SetText(const std::string& value);
    // Stores the padding, sets Color, stores the text and rebuilds.
    void SetText(const std::string& value, int32_t padding, const Engine::Color& color);

    // Rebuilds the mesh from text, padding and colour; nothing without a
    // font. Throws ArgumentException "Mesh can not have more than 65000
    // vertices" for a text of 16250 characters or more (the mesh is then
    // left empty).
    void BuildMesh();
    // Writes m_Color into every vertex colour of the mesh, if it exists.
    void UpdateColor();
    // Gives the renderer the font's material and its main texture ("_MainTex"
    // in the renderer's property block); nothing without a font or renderer.
    void UpdateMaterial();

    // Four vertices and the triangles (0, 1, 2), (2, 3, 0) from the first.
    static void AddQuad(SimpleVertexHelper& vertexHelper, const std::array<Engine::Vector3, 4>& positions,
                        Engine::Color32 color, const std::array<Engine::Vector2, 4>& uvs);

protected:
    void OnCreate() override;
    void OnAfterAnimation() override;
    void OnDestroy() override;

private:
    int32_t m_Padding = 0;
    Engine::Color lastColor{0.0f, 0.0f, 0.0f, 0.0f};
    float StartX_ = 0.0f;
    Engine::Ref<Engine::Mesh> _mesh;
    Engine::Ref<Engine::MeshFilter> _meshFilter;
    Engine::Ref<Engine::MeshRenderer> _meshRenderer;
};
