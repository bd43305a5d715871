/*
 * Widens text triangles for the outline shader and manages the material that draws them. On a mesh
 * rebuild, ModifyMesh turns the mesh into separate triangles, _ProcessVertices measures each one,
 * and _SetNewPosAndUV moves its corners and fills the extra texture coordinates. OnCreate fetches
 * the text, registers with OutlineExFontFixer, and then sets up the material and canvas channels.
 * The tracker later calls OnFontChange when the font's atlas was rebuilt; OnDestroy leaves the
 * tracker and releases the private material.
 */
#include "widgets/text/outline_ex.h"

#include <algorithm>
#include <cmath>

#include "platform/math/vector2.h"
#include "platform/ui/canvas.h"
#include "widgets/text/outline_ex_font_fixer.h"

using Engine::Color;
using Engine::Ref;
using Engine::Vector2;
using Engine::Vector4;
using Engine::UI::AdditionalCanvasShaderChannels;
using Engine::UI::UIVertex;

std::vector<UIVertex> OutlineEx::m_VetexList;

namespace {

// An edge shorter than this adds nothing to the texture-coordinate shift.
constexpr float kMinEdge = 1e-5f;

float _Min(float a, float b, float c) { return std::min(a, std::min(b, c)); }
float _Max(float a, float b, float c) { return std::max(a, std::max(b, c)); }
Vector2 _Min(const Vector2& a, const Vector2& b, const Vector2& c) { return {_Min(a.x, b.x, c.x), _Min(a.y, b.y, c.y)}; }
Vector2 _Max(const Vector2& a, const Vector2& b, const Vector2& c) { return {_Max(a.x, b.x, c.x), _Max(a.y, b.y, c.y)}; }

Vector2 Xy(const Engine::Vector3& v) { return {v.x, v.y}; }
Vector2 Xy(const Vector4& v) { return {v.x, v.y}; }

// The uv shift per unit moved along an edge of that length: sign / length,
// or nothing for an edge of no length.
float ShiftPerUnit(float length, float sign) { return length > kMinEdge ? sign / length : 0.0f; }

// x of the edge scaled to length 1, 0 for a short edge (Vector2::normalized,
// with the length already at hand).
float NormalizedX(const Vector2& edge, float length) { return length > kMinEdge ? edge.x / length : 0.0f; }

// Measurements of one triangle, taken before any corner moves, so that all three corners are
// widened from the same original values. cx and cy are the centre of the bounding box, not the
// mean of the corners.
struct Triangle {
    float cx, cy;
    Vector2 uvX, uvY;
    float perUnitX, perUnitY;
    Vector4 rect;
};

void _SetNewPosAndUV(UIVertex& vertex, const Triangle& t, float w, float grayFlag, const Vector4& color)
{
    // A corner exactly on the centre line counts as the lower side and moves by -w.
    const float dx = vertex.position.x > t.cx ? w : -w;
    const float dy = vertex.position.y > t.cy ? w : -w;
    vertex.position.x += dx;
    vertex.position.y += dy;
    // Extends the texture mapping at its existing rate. If u grows by 0.1 along a 10-unit edge and
    // w is 2, a right-hand corner gains 0.1 x 2 / 10 = 0.02 and a left-hand corner loses 0.02, so
    // the glyph keeps its size inside the larger triangle.
    const Vector2 uv = Xy(vertex.uv0) + t.uvX * (dx * t.perUnitX) + t.uvY * (dy * t.perUnitY);
    vertex.uv0 = {uv.x, uv.y, w, grayFlag};
    vertex.uv1 = t.rect;
    vertex.uv2 = color;
}

}  // namespace

void OutlineEx::_ProcessVertices(std::span<UIVertex> vertices, float w, float grayFlag, const Color& color)
{
    const Vector4 outlineColor{color.r, color.g, color.b, color.a};
    // Adding 3 to the index, rather than subtracting it from the size, avoids unsigned wraparound
    // when fewer than three vertices are present.
    for (size_t i = 0; i + 3 <= vertices.size(); i += 3) {
        UIVertex& v1 = vertices[i];
        UIVertex& v2 = vertices[i + 1];
        UIVertex& v3 = vertices[i + 2];
        Triangle t{};
        // The two halves of an upright rectangle have the same bounding box, so their common
        // corners move alike and no gap opens along the diagonal.
        t.cx = (_Min(v1.position.x, v2.position.x, v3.position.x) + _Max(v1.position.x, v2.position.x, v3.position.x)) / 2;
        t.cy = (_Min(v1.position.y, v2.position.y, v3.position.y) + _Max(v1.position.y, v2.position.y, v3.position.y)) / 2;

        // Only the edges v1-v2 and v2-v3 are measured. For corners (0,10), (10,10), (10,0) they
        // are (10,0) and (0,-10), one per axis.
        const Vector2 a = Xy(v2.position) - Xy(v1.position);
        const Vector2 b = Xy(v3.position) - Xy(v2.position);
        const Vector2 t1 = Xy(v1.uv0);
        const Vector2 t2 = Xy(v2.uv0);
        const Vector2 t3 = Xy(v3.uv0);
        // The more horizontal edge (triX) carries the x widening, the other (triY) the y widening.
        const float lengthA = a.magnitude();
        const float lengthB = b.magnitude();
        // Compares directions, not lengths: for edges (3,0) and (4,30) the raw x would favour the
        // second, but scaled to length 1 they give 1 and about 0.13, so the first carries x. A tie
        // goes to b.
        const bool aAlongX = std::fabs(NormalizedX(a, lengthA)) > std::fabs(NormalizedX(b, lengthB));
        const Vector2& triX = aAlongX ? a : b;
        const Vector2& triY = aAlongX ? b : a;
        t.uvX = aAlongX ? t2 - t1 : t3 - t2;
        t.uvY = aAlongX ? t3 - t2 : t2 - t1;
        // The sign makes the shift independent of the edge's direction: an edge running left has
        // its texture difference reversed as well, and the two reversals cancel.
        t.perUnitX = ShiftPerUnit(aAlongX ? lengthA : lengthB, triX.x > 0.0f ? 1.0f : -1.0f);
        t.perUnitY = ShiftPerUnit(aAlongX ? lengthB : lengthA, triY.y > 0.0f ? 1.0f : -1.0f);
        // The limits come from the unwidened coordinates, so the shader can tell the glyph's own
        // area from the added margin.
        const Vector2 uvMin = _Min(t1, t2, t3);
        const Vector2 uvMax = _Max(t1, t2, t3);
        t.rect = {uvMin.x, uvMin.y, uvMax.x, uvMax.y};

        _SetNewPosAndUV(v1, t, w, grayFlag, outlineColor);
        _SetNewPosAndUV(v2, t, w, grayFlag, outlineColor);
        _SetNewPosAndUV(v3, t, w, grayFlag, outlineColor);
    }
}

void OutlineEx::ModifyMesh(Engine::UI::VertexHelper& vertexHelper)
{
    if (!IsActiveAndEnabled()) return;
    float w = static_cast<float>(width);
    if (Ref<Engine::UI::Graphic> target = graphic()) {
        // A width of 2 under a canvas scale of 1.5 becomes 3.
        if (Ref<Engine::UI::Canvas> canvas = target->canvas()) w *= canvas->scaleFactor();
    }
    // Expansion has to come first: a vertex shared by two triangles would otherwise be moved
    // twice, and _ProcessVertices reads corners in consecutive threes.
    vertexHelper.ExpandToTriangleStream(m_VetexList);
    _ProcessVertices(vertexHelper.vertices(), w, grayFlag, color);
}

void OutlineEx::SetMaterial(const Ref<Engine::Material>& material)
{
    Ref<Engine::UI::Graphic> target = graphic();
    if (!target) return;
    // Done before the choice below, so a switch to the shared material or to none also releases
    // the earlier private copy.
    DestroyPrivateMaterial();
    if (isBatch || !material) {
        target->material(material);
    } else {
        privateMaterial_ = Engine::NewObject<Engine::Material>(material);
        target->material(privateMaterial_);
    }
    target->SetVerticesDirty();
}

void OutlineEx::SetGray(bool gray)
{
    // The flag travels in the vertices, so a change needs a vertex rebuild but no material change,
    // and outlines sharing a material can differ in it.
    grayFlag = gray ? 1.0f : 0.0f;
    MarkVerticesDirty();
}

Ref<Engine::Font> OutlineEx::font() const { return myText ? myText->font() : Ref<Engine::Font>(); }

void OutlineEx::OnFontChange()
{
    Ref<Engine::UI::Graphic> target = graphic();
    if (!target) return;
    Ref<Engine::UI::CanvasRenderer> renderer = target->canvasRenderer();
    if (!renderer) return;
    // Discards what the renderer holds from before the atlas rebuild; the dirty mark then has the
    // graphic produce it again.
    renderer->Clear();
    target->SetAllDirty();
}

void OutlineEx::CheckAndAdjustCanvasChannel()
{
    Ref<Engine::UI::Graphic> target = graphic();
    if (!target) return;
    Ref<Engine::UI::Canvas> canvas = target->canvas();
    if (!canvas) return;
    const AdditionalCanvasShaderChannels wanted =
        AdditionalCanvasShaderChannels::TexCoord1 | AdditionalCanvasShaderChannels::TexCoord2;
    const AdditionalCanvasShaderChannels channels = canvas->additionalShaderChannels();
    // The new flags are combined with the existing ones, so channels enabled for other users of
    // the canvas stay on.
    if (!HasFlag(channels, wanted)) canvas->additionalShaderChannels(channels | wanted);
}

void OutlineEx::OnCreate()
{
    myText = GetComponent<Engine::UI::Text>();
    // Registration does not depend on a graphic, unlike the setup below.
    OutlineExFontFixer::Track(*this);
    if (Ref<Engine::UI::Graphic> target = graphic()) {
        SetMaterial(_material);
        CheckAndAdjustCanvasChannel();
        target->SetVerticesDirty();
    }
}

void OutlineEx::OnDestroy()
{
    OutlineExFontFixer::UnTrack(*this);
    DestroyPrivateMaterial();
}

// A different canvas may lack the channels that were added to the previous one.
void OutlineEx::OnCanvasHierarchyChanged() { CheckAndAdjustCanvasChannel(); }

void OutlineEx::MarkVerticesDirty()
{
    if (Ref<Engine::UI::Graphic> target = graphic()) target->SetVerticesDirty();
}

void OutlineEx::DestroyPrivateMaterial()
{
    // Deferred while playing: the graphic may still draw with it this frame.
    Engine::Destroy(privateMaterial_);
    // Leaves no reference to the destroyed copy when SetMaterial goes on to choose a shared
    // material or none.
    privateMaterial_ = nullptr;
}
