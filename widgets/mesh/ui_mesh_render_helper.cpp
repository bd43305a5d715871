/*
 * Turns a node's mesh and renderer material into the geometry and material of an interface
 * graphic. ReBindMaterial collects renderer, mesh and material, and runs when the component is
 * enabled or when material() finds none set. OnPopulateMesh then converts the collected mesh into
 * canvas vertices, while GetModifiedMaterial adds animated values from the renderer's property
 * block. The name map, the weak material cache and the scratch block are shared by all instances.
 */
#include "widgets/mesh/ui_mesh_render_helper.h"

#include <cmath>

#include <fmt/format.h>

#include "platform/core/log.h"
#include "platform/math/color32.h"
#include "platform/render/mesh_filter.h"
#include "platform/ui/canvas.h"

namespace NativeScripts::UI {

using Engine::Color;
using Engine::Material;
using Engine::Ref;
using Engine::Vector3;
using Engine::Vector4;
using Engine::UI::VertexHelper;

namespace {

// A mesh z closer to 0 than this is placed on the canvas plane.
constexpr float kFlatZ = 0.0001f;

Engine::MaterialPropertyBlock& s_Mpb()
{
    static auto* block = new Engine::MaterialPropertyBlock();  // never destroyed; empty between uses
    return *block;
}

// Maps a material name to its suffixed name. The map is made on first use and never freed, so no
// destructor runs at program exit while other static objects might still use it.
std::unordered_map<std::string, std::string>& s_MaterialNameMap()
{
    static auto* map = new std::unordered_map<std::string, std::string>();
    return *map;
}

std::unordered_map<std::string, Engine::WeakRef<Material>>& s_AnimatableSharedMaterialCache()
{
    static auto* cache = new std::unordered_map<std::string, Engine::WeakRef<Material>>();
    return *cache;
}

}  // namespace

const std::unordered_map<std::string, Engine::WeakRef<Material>>& UIMeshRenderHelper::AnimatableSharedMaterialCache()
{
    return s_AnimatableSharedMaterialCache();
}

Ref<Material> UIMeshRenderHelper::material() const
{
    // A set material returns at once, so reading it repeatedly makes no new copies.
    if (m_Material) return m_Material;
    // The getter binds on demand, as the material update asks for it.
    return const_cast<UIMeshRenderHelper*>(this)->ReBindMaterial();
}

Ref<Material> UIMeshRenderHelper::ReBindMaterial()
{
    m_MeshRenderer = GetComponent<Engine::MeshRenderer>();
    if (m_MeshRenderer) m_MeshRenderer->Enabled(false);
    if (Ref<Engine::MeshFilter> filter = GetComponent<Engine::MeshFilter>()) m_Mesh = filter->sharedMesh();
    // The old copies go before the new choice is made. The renderer keeps its own material
    // throughout, so each rebind copies from that one and suffixes do not pile up.
    DestroyOwnCopies();
    // No renderer counts as no renderer material.
    const Ref<Material> shared = m_MeshRenderer ? m_MeshRenderer->sharedMaterial() : Ref<Material>();
    Ref<Material> chosen;
    if (!m_IsShareMaterial) {
        customMaterial_ = CreateCustomMaterial(shared);
        chosen = customMaterial_;
    } else if (!m_AnimatableProperties.empty()) {
        animationMaterial_ = GetAnimatableSharedMaterial(shared);
        chosen = animationMaterial_;
    } else {
        chosen = shared;
    }
    RawImage::material(chosen);
    // With nothing chosen the graphic has no material of its own, so a later material() call binds
    // again and picks up a renderer material assigned in the meantime.
    return chosen ? chosen : defaultMaterial();
}

void UIMeshRenderHelper::InitMaterialIfNeeded()
{
    if (Enabled() && IsAlive() && (!m_MeshRenderer || !m_Material)) ReBindMaterial();
}

Ref<Material> UIMeshRenderHelper::GetAnimatableSharedMaterial(const Ref<Material>& sharedMaterial)
{
    if (!sharedMaterial) return nullptr;
    Ref<Material> copy = Engine::NewObject<Material>(sharedMaterial);
    copy->Name(fmt::format("{} (Shared For Anim)", sharedMaterial->Name()));
    // The entry holds no ownership: the returned reference must be kept by the caller, as
    // ReBindMaterial does in animationMaterial_. Entries stay after their copy is gone, so check
    // the weak reference before using one.
    s_AnimatableSharedMaterialCache().insert_or_assign(sharedMaterial->Name(), Engine::WeakRef<Material>(copy));
    return copy;
}

Ref<Material> UIMeshRenderHelper::CreateCustomMaterial(const Ref<Material>& sharedMaterial)
{
    if (!sharedMaterial) return nullptr;
    Ref<Material> copy = Engine::NewObject<Material>(sharedMaterial);
    copy->Name(GetCustomMaterialName(sharedMaterial));
    return copy;
}

std::string UIMeshRenderHelper::GetCustomMaterialName(const Ref<Material>& material)
{
    if (!material) {
        Engine::Log::Warning("[UIMeshRenderHelper] " + Name() + " GetCustomMaterialName Error, material is null");
        return {};
    }
    // One lookup serves both cases: a new name gets an empty entry that is filled below, a known
    // one returns its stored text. "Glow" gives "Glow(UI-Follow)".
    auto [entry, inserted] = s_MaterialNameMap().try_emplace(material->Name());
    if (inserted) entry->second = material->Name() + std::string(s_CustomMatNameSuffix);
    return entry->second;
}

void UIMeshRenderHelper::UpdateMaterialProperties(const Ref<Material>& material, const Ref<Engine::Renderer>& renderer,
                                                  const std::vector<VAnimatableProperty>& properties)
{
    if (!material || !renderer) return;
    VAnimatableProperty::UpdateMaterialProperties(*material, *renderer, properties, s_Mpb());
}

Ref<Material> UIMeshRenderHelper::GetModifiedMaterial(const Ref<Material>& baseMaterial)
{
    // The base class goes first because it may return a different material from the one passed in,
    // and the animated values must land in the one that is returned.
    Ref<Material> result = RawImage::GetModifiedMaterial(baseMaterial);
    // Only a material of the graphic's own takes the values: without one
    // the result is the default interface material that every graphic shares.
    if (!m_AnimatableProperties.empty() && m_Material) {
        UpdateMaterialProperties(result, m_MeshRenderer, m_AnimatableProperties);
    }
    return result;
}

void UIMeshRenderHelper::OnEnable()
{
    // Binding comes before the base class's enable step, so that step already finds the renderer,
    // mesh and material in place.
    InitMaterialIfNeeded();
    RawImage::OnEnable();
}

void UIMeshRenderHelper::OnDestroy()
{
    DestroyOwnCopies();
    RawImage::OnDestroy();
}

void UIMeshRenderHelper::OnLateUpdate()
{
    // No last values are kept for comparison, so the material is refreshed each frame even if no
    // value moved.
    if (!m_AnimatableProperties.empty()) SetMaterialDirty();
}

void UIMeshRenderHelper::OnAfterDeserialize()
{
    for (VAnimatableProperty& property : m_AnimatableProperties) property.OnAfterDeserialize();
}

void UIMeshRenderHelper::DestroyOwnCopies()
{
    // The loop runs over the addresses of the two members, so the reset at its end clears the
    // members themselves and a second call finds nothing to destroy.
    for (Ref<Material>* copy : {&customMaterial_, &animationMaterial_}) {
        if (!copy->HasReference()) continue;
        // Compared by object, so a material set from outside stays on the graphic even if it bears
        // the same name.
        if (m_Material.GetObject() == copy->GetObject()) m_Material = nullptr;
        // Deferred while playing: the canvas may still draw with it this frame.
        Engine::Destroy(*copy);
        *copy = nullptr;
    }
}

void UIMeshRenderHelper::OnPopulateMesh(VertexHelper& vertexHelper)
{
    const Ref<Engine::UI::Canvas> canvas = this->canvas();
    if (!m_Mesh || !canvas) {
        // Without a mesh or a canvas the component draws as a plain RawImage.
        RawImage::OnPopulateMesh(vertexHelper);
        return;
    }
    if (!m_Mesh->isReadable()) {
        Engine::Log::Warning("Mesh: " + m_Mesh->Name() + "  must be readable!");
        RawImage::OnPopulateMesh(vertexHelper);
        return;
    }
    vertexHelper.Clear();
    // PopulateFromMesh reads the texture's size without checking for none, so this test is its
    // precondition. The buffer is left empty.
    if (!mainTexture()) return;
    // A failure can come after some vertices were added, so the partial result is thrown away.
    if (!PopulateFromMesh(vertexHelper, *m_Mesh, canvas->referencePixelsPerUnit())) vertexHelper.Clear();
}

bool UIMeshRenderHelper::PopulateFromMesh(VertexHelper& vertexHelper, const Engine::Mesh& mesh, float pixelsPerUnit)
{
    const int32_t count = mesh.vertexCount();
    // The limit itself is refused too: with a maximum of 65000, a mesh of 64999 vertices is the
    // largest drawn.
    if (count >= VertexHelper::kMaxVertexCount) {
        Engine::Log::Error(fmt::format("[UIMeshRenderHelper] {}: mesh {} has {} vertices; {}", Name(), mesh.Name(),
                                       count, VertexHelper::kTooManyVerticesMessage));
        return false;
    }
    const Ref<Engine::Texture> texture = mainTexture();
    const Engine::Vector2 texel = texture->texelSize();
    const float scaleX = UVScale(texture->width(), texel.x);
    const float scaleY = UVScale(texture->height(), texel.y);
    const std::vector<Vector3>& positions = mesh.vertices();
    const std::vector<Color>& colors = mesh.colors();
    const std::vector<Vector4>& uvs = mesh.GetUVs(0);
    const bool colored = colors.size() >= positions.size();  // a shorter list counts as none: all white
    for (size_t i = 0; i < positions.size(); ++i) {
        const Vector3& p = positions[i];
        // The test uses mesh units, before scaling. At 100 pixels per unit a z of 0.00005 becomes
        // 0, while 0.0002 is kept and becomes 0.02.
        const float z = std::fabs(p.z) < kFlatZ ? 0.0f : p.z;
        const Vector3 position{p.x * pixelsPerUnit, p.y * pixelsPerUnit, z * pixelsPerUnit};
        // Checked after the multiplication, because a finite coordinate can still overflow once
        // scaled.
        if (!std::isfinite(position.x) || !std::isfinite(position.y) || !std::isfinite(position.z)) {
            Engine::Log::Warning(fmt::format("[UIMeshRenderHelper] {}: mesh {} has a position that is not finite "
                                             "in canvas units; nothing is drawn",
                                             Name(), mesh.Name()));
            return false;
        }
        const Color color = colored ? m_Color * colors[i] : m_Color;
        const Vector4 uv = i < uvs.size() ? uvs[i] : Vector4();  // missing ones read as (0, 0)
        vertexHelper.AddVert(position, Engine::Color32(color), {uv.x * scaleX, uv.y * scaleY, 0.0f, 0.0f});
    }
    // All sub-meshes merge into one triangle list. Their indices are used as they are, since the
    // vertices were added in mesh order to an emptied buffer.
    for (int32_t subMesh = 0; subMesh < mesh.subMeshCount(); ++subMesh) {
        const std::vector<int32_t>& triangles = mesh.GetTriangles(subMesh);
        // Leftover indices that make no full triangle are ignored: 7 indices give two triangles.
        // Writing t + 2 on the left avoids the unsigned wrap that size() - 2 would have on an
        // empty list.
        for (size_t t = 0; t + 2 < triangles.size(); t += 3) {
            vertexHelper.AddTriangle(triangles[t], triangles[t + 1], triangles[t + 2]);
        }
    }
    return true;
}

}  // namespace NativeScripts::UI
