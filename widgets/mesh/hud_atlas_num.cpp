/*
 * Lays a string out as a centred row of glyph quads and keeps its colours current. Text and
 * padding changes go through BuildMesh, which measures the glyphs, places them in shared scratch
 * storage and fills the label's own mesh; colour changes take the shorter way through UpdateColor.
 * Color and OnAfterAnimation both measure against lastColor, so a colour written straight into
 * m_Color still reaches the mesh. Assigning the font field does nothing by itself: UpdateMaterial
 * and BuildMesh have to run afterwards.
 */
#include "widgets/mesh/hud_atlas_num.h"

#include <string>
#include <vector>

#include <fmt/format.h>

#include "platform/core/log.h"
#include "platform/core/utf8.h"
#include "platform/render/material_property_block.h"
#include "platform/render/shader.h"
#include "widgets/mesh/finite_values.h"

using Engine::Color32;
using Engine::Ref;
using Engine::Vector2;
using Engine::Vector3;

namespace {

// A colour this close (squared distance) to another is the same colour.
constexpr float kColorEpsilon = 1e-10f;

// What every label's build works in (one build at a time, main thread).
struct SharedLabelState {
    Engine::MaterialPropertyBlock s_MatPropBlock;
    SimpleVertexHelper s_VertexHelper{16};
    std::array<Vector3, 4> s_Xy{};
    std::array<Vector2, 4> s_Uv{};
    std::vector<Engine::Color> s_TmpColorList;
    // The code points of the text being built.
    std::u32string codePoints;

    SharedLabelState() { s_TmpColorList.reserve(24); }
};

SharedLabelState& Shared()
{
    static auto* shared = new SharedLabelState();  // never destroyed; holds no engine object between uses
    return *shared;
}

int32_t s_MainTexShaderID()
{
    static const int32_t id = Engine::Shader::PropertyToID(Engine::Material::kMainTexture);
    return id;
}

}  // namespace

void HudAtlasNum::Color(const Engine::Color& value)
{
    if (!WidgetsMesh::IsFinite(value)) {
        Engine::Log::Warning(
            fmt::format("HudAtlasNum \"{}\": a colour must be finite; kept {}", Name(), Color32(m_Color).ToString()));
        return;
    }
    // Both tests are needed because an animation can write m_Color first. With lastColor white and
    // m_Color just turned red, Color(white) must still undo the red, and Color(red) must still
    // push it to the mesh.
    if (WidgetsMesh::SquaredDistance(value, lastColor) < kColorEpsilon &&
        WidgetsMesh::SquaredDistance(value, m_Color) < kColorEpsilon) {
        return;
    }
    lastColor = value;
    m_Color = value;
    UpdateColor();
}

void HudAtlasNum::Padding(int32_t value)
{
    m_Padding = value;
    BuildMesh();
}

const Ref<Engine::Mesh>& HudAtlasNum::Mesh()
{
    if (!_mesh) {
        if (!_meshFilter) _meshFilter = GetComponent<Engine::MeshFilter>();
        const Ref<Engine::Mesh> shared = _meshFilter ? _meshFilter->sharedMesh() : Ref<Engine::Mesh>();
        _mesh = Engine::NewObject<Engine::Mesh>();
        // Later builds write into this copy, so a mesh that other filters share keeps its content.
        if (shared) _mesh->CopyFrom(*shared);
        _mesh->Name("HudAtlasNum");
        _mesh->MarkDynamic();
        _mesh->Flags(Engine::HideFlags::HideAndDontSave);
        if (_meshFilter) _meshFilter->sharedMesh(_mesh);
    }
    return _mesh;
}

void HudAtlasNum::SetText(const std::string& value)
{
    text = value;
    BuildMesh();
}

void HudAtlasNum::SetText(const std::string& value, int32_t padding, const Engine::Color& color)
{
    m_Padding = padding;
    // A refused colour does not stop the call: the text is still rebuilt, in the colour kept.
    Color(color);
    text = value;
    BuildMesh();
}

void HudAtlasNum::BuildMesh()
{
    // The text and padding stay stored, and the mesh keeps its previous content until a build runs
    // with a font.
    if (!font) return;
    SharedLabelState& shared = Shared();
    SimpleVertexHelper& buffer = shared.s_VertexHelper;
    buffer.Clear();
    Engine::DecodeUtf8(text, shared.codePoints);
    font->RequestCharactersInTexture(shared.codePoints);  // a picture font answers at once
    Engine::CharacterInfo glyph;
    int64_t sum = 0;
    for (char32_t codePoint : shared.codePoints) {
        font->GetCharacterInfo(codePoint, glyph);
        sum += glyph.glyphWidth + m_Padding;
    }
    // The last glyph has no padding after it, hence one padding is taken back. Widths 10 and 20
    // with padding 2 give sum 34 and a start of -16; the quads span -16 to -6 and -4 to 16.
    StartX_ = static_cast<float>(m_Padding - sum) / 2.0f;
    // lastColor is left alone here, so a directly written m_Color is applied once more by the next
    // OnAfterAnimation.
    const Color32 color32 = m_Color;
    float x = StartX_;
    for (char32_t codePoint : shared.codePoints) {
        font->GetCharacterInfo(codePoint, glyph);  // a missing character is the empty glyph
        const auto w = static_cast<float>(glyph.glyphWidth);
        const auto h = static_cast<float>(glyph.glyphHeight);
        shared.s_Xy = {Vector3{x, 0.0f, 0.0f}, Vector3{x, h, 0.0f}, Vector3{x + w, h, 0.0f}, Vector3{x + w, 0.0f, 0.0f}};
        shared.s_Uv = {glyph.uvBottomLeft, glyph.uvTopLeft, glyph.uvTopRight, glyph.uvBottomRight};
        AddQuad(buffer, shared.s_Xy, color32, shared.s_Uv);
        x += w + static_cast<float>(m_Padding);
    }
    buffer.FillMesh(*Mesh());
}

void HudAtlasNum::UpdateColor()
{
    if (!_mesh) return;
    std::vector<Engine::Color>& colors = Shared().s_TmpColorList;
    colors.assign(static_cast<size_t>(_mesh->vertexCount()), m_Color);
    _mesh->SetColors(colors);
}

void HudAtlasNum::UpdateMaterial()
{
    if (!font) return;
    if (!_meshRenderer) _meshRenderer = GetComponent<Engine::MeshRenderer>();
    if (!_meshRenderer) return;
    const Ref<Engine::Material>& material = font->material();
    _meshRenderer->sharedMaterial(material);
    Engine::MaterialPropertyBlock& block = Shared().s_MatPropBlock;
    // Read first because setting the block replaces the renderer's whole block; its other
    // properties would be lost.
    _meshRenderer->GetPropertyBlock(block);
    block.SetTexture(s_MainTexShaderID(), material ? material->mainTexture() : Ref<Engine::Texture>());
    _meshRenderer->SetPropertyBlock(block);
    // The block is shared by all labels, so it must not carry this label's texture or values
    // onward.
    block.Clear();
}

void HudAtlasNum::AddQuad(SimpleVertexHelper& vertexHelper, const std::array<Vector3, 4>& positions, Color32 color,
                          const std::array<Vector2, 4>& uvs)
{
    // Taken before the vertices are added, as indices count from the start of the buffer: the
    // third quad starts at 8 and gets (8, 9, 10) and (10, 11, 8).
    const int32_t first = vertexHelper.currentVertCount();
    for (size_t i = 0; i < 4; ++i) vertexHelper.AddVert(positions[i], color, uvs[i]);
    vertexHelper.AddTriangle(first, first + 1, first + 2);
    vertexHelper.AddTriangle(first + 2, first + 3, first);
}

void HudAtlasNum::OnCreate()
{
    _meshFilter = GetComponent<Engine::MeshFilter>();
    UpdateMaterial();
}

void HudAtlasNum::OnAfterAnimation()
{
    // A colour that is not finite (written directly) is not applied.
    if (!WidgetsMesh::IsFinite(m_Color)) return;
    // The distance is to the colour last applied, not to the previous frame's, so a slow fade of
    // tiny steps adds up until it crosses the threshold.
    if (WidgetsMesh::SquaredDistance(m_Color, lastColor) < kColorEpsilon) return;
    lastColor = m_Color;
    UpdateColor();
}

void HudAtlasNum::OnDestroy()
{
    Engine::Destroy(_mesh);
    _mesh = nullptr;
}
