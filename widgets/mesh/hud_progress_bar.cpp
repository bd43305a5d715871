/*
 * Draws a sprite filled to a fraction as a mesh, with a blink that rises and fades after the fill
 * changes. Setters of drawn values store them and call SetDirty; OnLateUpdate rebuilds when
 * m_Dirty is set, and also while a blink runs, because the blink colour is stored in the vertices
 * and has to be rewritten as it fades. BindSprite caches the sprite's bounds in m_SpriteRect,
 * which the rebuild reads, so it has to run after each change of sprite. All bars share one set of
 * scratch buffers.
 */
#include "widgets/mesh/hud_progress_bar.h"

#include <cmath>
#include <limits>

#include <fmt/format.h>

#include "platform/core/log.h"
#include "platform/engine/time.h"
#include "platform/math/mathf.h"
#include "platform/render/mesh_renderer.h"
#include "platform/render/shader.h"
#include "platform/render/texture_2d.h"
#include "widgets/mesh/finite_values.h"

namespace Common {

using Engine::Color;
using Engine::Color32;
using Engine::Ref;
using Engine::Vector3;
using Engine::Vector4;
using Engine::UI::FillQuad;
using Engine::UI::VertexHelper;

// The bar lies flat in the z = 0 plane, so its vertices all share this tangent and the normal
// below.
const Vector4 HudProgressBar::s_DefaultTangent{1.0f, 0.0f, 0.0f, -1.0f};
const Vector3 HudProgressBar::s_DefaultNormal{0.0f, 0.0f, -1.0f};

namespace {

// What every bar's rebuild works in (one rebuild at a time, main thread).
struct SharedBarState {
    VertexHelper s_VertexHelper;
    FillQuad s_Xy{};
    FillQuad s_Uv{};
    Engine::MaterialPropertyBlock s_Mpb;
};

SharedBarState& Shared()
{
    static auto* shared = new SharedBarState();  // never destroyed
    return *shared;
}

int32_t MainTexID()
{
    static const int32_t id = Engine::Shader::PropertyToID(Engine::Material::kMainTexture);
    return id;
}

// A fill change below this is no change.
constexpr float kFillEpsilon = 1e-4f;

Vector4 Uv(const Vector3& uv) { return {uv.x, uv.y, 0.0f, 0.0f}; }

}  // namespace

void HudProgressBar::sprite(Ref<Engine::Sprite> value)
{
    m_Sprite = std::move(value);
    BindSprite();
    SetDirty();
}

void HudProgressBar::color(const Color& value)
{
    m_Color = value;
    SetDirty();
}

void HudProgressBar::blinkColor(const Color& value)
{
    if (!WidgetsMesh::IsFinite(value)) {
        Engine::Log::Warning(fmt::format("HudProgressBar \"{}\": a blink colour must be finite; kept {}", Name(),
                                         Color32(m_BlinkColor).ToString()));
        return;
    }
    // No rebuild is requested, so the colour shows with the next one. Its alpha lasts only until a
    // blink runs, since UpdateBlinkColor overwrites it.
    m_BlinkColor = value;
}

void HudProgressBar::blinkTime(float value)
{
    if (!std::isfinite(value)) {
        Engine::Log::Warning(fmt::format("HudProgressBar \"{}\": blink time {} is not finite; kept {}", Name(), value,
                                         m_BlinkTime));
        return;
    }
    // A running blink keeps its start time and is rescaled: 0.5 seconds into a 1 second blink is
    // halfway, but a quarter of the way once the time is 2.
    m_BlinkTime = value;
}

void HudProgressBar::fillAmount(float value)
{
    if (!std::isfinite(value)) {
        Engine::Log::Warning(fmt::format("HudProgressBar \"{}\": fill amount {} is not finite; kept {}", Name(), value,
                                         m_FillAmount));
        return;
    }
    // A skipped value is not stored, so small steps are measured from the last accepted fill: from
    // 0.5, a call with 0.50005 is ignored and a later 0.5002 is taken.
    if (std::fabs(value - m_FillAmount) < kFillEpsilon) return;
    m_FillAmount = value;
    // A change during a blink starts it over from the beginning.
    if (m_BlinkTime > 0.0f) m_BlinkStartTime = Engine::Time::GameTime();
    SetDirty();
}

void HudProgressBar::fillClockwise(bool value)
{
    m_FillClockwise = value;
    SetDirty();
}

void HudProgressBar::fillOrigin(int32_t value)
{
    m_FillOrigin = value;
    SetDirty();
}

void HudProgressBar::fillMethod(FillMethod value)
{
    // The origin is reset with the method, so a caller that wants another origin must set it after
    // the method.
    m_FillOrigin = 0;
    m_FillMethod = value;
    SetDirty();
}

const Ref<Engine::Mesh>& HudProgressBar::mesh()
{
    if (!m_Mesh) {
        m_Mesh = Engine::NewObject<Engine::Mesh>();
        m_Mesh->Name("HudProgressBar");
        m_Mesh->MarkDynamic();
        m_Mesh->Flags(Engine::HideFlags::HideAndDontSave);
        // The filter is looked up only when the mesh is made, so it has to be on the node before
        // the first use.
        if (!m_MeshFilter) m_MeshFilter = GetComponent<Engine::MeshFilter>();
        if (m_MeshFilter) m_MeshFilter->sharedMesh(m_Mesh);
    }
    return m_Mesh;
}

void HudProgressBar::BindSprite()
{
    Ref<Engine::Texture> texture;
    if (m_Sprite) {
        m_SpriteRect = GetDrawingDimensions();
        texture = m_Sprite->texture();
    } else {
        texture = Engine::Texture2D::whiteTexture();
        ClearMeshIfAny();
    }
    Ref<Engine::MeshRenderer> renderer = GetComponent<Engine::MeshRenderer>();
    // The bounds are already cached by now, so a node without a renderer still gets its mesh
    // built.
    if (!renderer) return;
    Engine::MaterialPropertyBlock& block = Shared().s_Mpb;
    renderer->GetPropertyBlock(block);  // keeps the block's other values
    block.SetTexture(MainTexID(), std::move(texture));
    renderer->SetPropertyBlock(block);
    block.Clear();  // holds no texture past the call
}

Vector4 HudProgressBar::GetDrawingDimensions() const
{
    // Starts inside out so that the first vertex replaces all four values: vertices (-8, -4) and
    // (8, 4) give (-8, -4, 8, 4). Without a sprite or vertices the rect stays inverted.
    Vector4 rect{std::numeric_limits<float>::max(), std::numeric_limits<float>::max(),
                 std::numeric_limits<float>::lowest(), std::numeric_limits<float>::lowest()};
    if (!m_Sprite) return rect;
    for (const Engine::Vector2& vertex : m_Sprite->vertices()) {
        rect.x = std::min(rect.x, vertex.x);
        rect.y = std::min(rect.y, vertex.y);
        rect.z = std::max(rect.z, vertex.x);
        rect.w = std::max(rect.w, vertex.y);
    }
    return rect;
}

void HudProgressBar::Rebuild()
{
    m_Dirty = false;
    if (!m_Sprite) {
        // Nothing to draw: a blink would otherwise keep the bar rebuilding.
        m_BlinkStartTime = 0.0f;
        ClearMeshIfAny();
        return;
    }
    m_Rebuilding = true;
    // Must precede the generation, which copies m_BlinkColor into the vertices. The step that ends
    // a blink thus also writes its zero alpha, and the mesh is left without a trace of it when the
    // rebuilds stop.
    UpdateBlinkColor();
    GenerateFilledSprite(Shared().s_VertexHelper);
    m_Rebuilding = false;
}

void HudProgressBar::UpdateBlinkColor()
{
    // A start time of 0 means that no blink is running.
    if (m_BlinkStartTime == 0.0f) return;
    float t = (Engine::Time::GameTime() - m_BlinkStartTime) / m_BlinkTime;
    // A blink time of 0 or less (set after the blink started) or a t that
    // is not a number ends the blink instead of keeping NaN.
    if (!(m_BlinkTime > 0.0f) || !std::isfinite(t)) t = 1.0f;
    t = std::min(t, 1.0f);
    if (t >= 1.0f) m_BlinkStartTime = 0.0f;
    // A parabola that is 0 at both ends and 1 in the middle: 0.1 seconds into a 0.4 second blink,
    // t is 0.25 and the alpha 0.75.
    m_BlinkColor.a = 4.0f * t * (1.0f - t);
}

void HudProgressBar::GenerateFilledSprite(VertexHelper& vertexHelper)
{
    vertexHelper.Clear();
    Engine::Mesh& target = *mesh();
    // Negated so that a NaN fill also ends here. The mesh is emptied, since returning alone would
    // leave the previous fill visible.
    if (!(m_FillAmount >= Engine::UI::kMinimumFillAmount)) {
        target.Clear();
        return;
    }
    const Color32 color32 = m_Color;
    const Color blink = m_BlinkColor;
    SharedBarState& shared = Shared();
    // The callback appends each quad it is handed to the same buffer, so the mesh is filled once
    // however many quads the fill method yields.
    Engine::UI::GenerateFilledQuads(m_SpriteRect, m_Sprite->outerUV(), m_FillMethod, m_FillOrigin, m_FillClockwise,
                                    m_FillAmount, shared.s_Xy, shared.s_Uv,
                                    [&](const FillQuad& xy, const FillQuad& uv) {
                                        AddQuad(vertexHelper, xy, color32, blink, uv);
                                    });
    vertexHelper.FillMesh(target);
}

void HudProgressBar::AddQuad(VertexHelper& vertexHelper, const FillQuad& positions, Color32 color,
                             const Color& blinkColor, const FillQuad& uvs)
{
    const int32_t first = vertexHelper.currentVertCount();
    for (int i = 0; i < 4; ++i) {
        const Vector3 position{positions[i].x, positions[i].y, 0.0f};
        // The blink colour travels as a float colour beside the 8-bit vertex colour, so a blink
        // needs no change to the material or property block.
        vertexHelper.AddVert(position, color, Uv(uvs[i]), blinkColor, s_DefaultNormal, s_DefaultTangent);
    }
    vertexHelper.AddTriangle(first, first + 1, first + 2);
    vertexHelper.AddTriangle(first + 2, first + 3, first);
}

void HudProgressBar::AddQuad(VertexHelper& vertexHelper, const Vector3& posMin, const Vector3& posMax, Color32 color,
                             const Color& blinkColor, const Vector3& uvMin, const Vector3& uvMax)
{
    // Corners run bottom-left, top-left, top-right, bottom-right, and the uvs below must keep that
    // order to match. From (0, 0) to (4, 2) they are (0, 0), (0, 2), (4, 2), (4, 0); z is dropped.
    const FillQuad positions{Vector3{posMin.x, posMin.y, 0.0f}, Vector3{posMin.x, posMax.y, 0.0f},
                             Vector3{posMax.x, posMax.y, 0.0f}, Vector3{posMax.x, posMin.y, 0.0f}};
    const FillQuad uvs{Vector3{uvMin.x, uvMin.y, 0.0f}, Vector3{uvMin.x, uvMax.y, 0.0f},
                       Vector3{uvMax.x, uvMax.y, 0.0f}, Vector3{uvMax.x, uvMin.y, 0.0f}};
    AddQuad(vertexHelper, positions, color, blinkColor, uvs);
}

float HudProgressBar::Smoothstep(float t1, float t2, float x)
{
    // t1 and t2 must differ, as their difference is the divisor. For 0, 10 and x = 2.5, t is 0.25
    // and the result 0.15625; x beyond either edge gives 0 or 1.
    const float t = Engine::Mathf::Clamp01((x - t1) / (t2 - t1));
    return t * t * (3.0f - 2.0f * t);
}

void HudProgressBar::OnCreate()
{
    BindSprite();
    SetDirty();
}

void HudProgressBar::OnLateUpdate()
{
    if (m_BlinkStartTime != 0.0f || m_Dirty) Rebuild();
}

void HudProgressBar::OnDestroy()
{
    Engine::Destroy(m_Mesh);
    m_Mesh = nullptr;
}

void HudProgressBar::ClearMeshIfAny()
{
    // Tests the field instead of calling mesh(), which would create a mesh just to empty it.
    if (m_Mesh) m_Mesh->Clear();
}

}  // namespace Common
