#pragma once
// UIMeshRenderHelper: draws an ordinary 3D mesh inside an interface canvas,
// so that it sorts, masks and batches with the interface. It is a RawImage
// whose mesh population reads the node's MeshFilter mesh and converts it to
// canvas units (positions x the canvas's reference pixels per unit), and
// whose material comes from the node's MeshRenderer, which it disables:
//
// - shared mode without animatable properties: the renderer's material;
// - shared mode with animatable properties: a copy "<name> (Shared For
//   Anim)", registered weakly in AnimatableSharedMaterialCache();
// - private mode (m_IsShareMaterial false): a copy "<name>(UI-Follow)".
//
// Without a renderer material no copy is made and the graphic draws with
// the default interface material. The component owns the copies it made
// (remembered by identity, never by name) and destroys them, deferred
// while playing, when it rebinds and when it is destroyed.
//
// While it has animatable properties the material is marked dirty every
// frame and, as the graphic's material modifier, the listed values of the
// renderer's property block (which animation clips write) are copied into
// the material the graphic has of its own; the default interface material
// is never written. It never catches pointer events.
//
// Threading: main thread only. All helpers share one scratch property block.

#include <string>
#include <unordered_map>
#include <vector>

#include "platform/engine/ref.h"
#include "platform/engine/type.h"
#include "platform/render/material.h"
#include "platform/render/mesh.h"
#include "platform/render/mesh_renderer.h"
#include "platform/render/renderer.h"
#include "platform/ui/raw_image.h"
#include "widgets/mesh/v_animatable_property.h"

namespace NativeScripts::UI {

class UIMeshRenderHelper : public Engine::UI::RawImage {
    ENGINE_TYPE(UIMeshRenderHelper, "NativeScripts.UI.UIMeshRenderHelper", Engine::UI::RawImage)

public:
    // The suffix of private copies (no leading blank).
    static constexpr std::string_view s_CustomMatNameSuffix = "(UI-Follow)";

    UIMeshRenderHelper() = default;

    bool m_IsShareMaterial = true;
    std::vector<VAnimatableProperty> m_AnimatableProperties;

    using Engine::UI::RawImage::raycastTarget;
    // Always false: the mesh never catches pointer events.
    bool raycastTarget() const override { return false; }

    using Engine::UI::RawImage::material;
    // The graphic's own material when set, else ReBindMaterial().
    Engine::Ref<Engine::Material> material() const override;

    // Takes and disables the node's renderer, takes its filter's mesh,
    // destroys this component's previous copies, chooses the material (see
    // the header comment) and sets it. Returns it, or the default interface
    // material when it is none.
    Engine::Ref<Engine::Material> ReBindMaterial();
    // Rebinds when enabled and alive and either no renderer is known or the
    // graphic has no material of its own.
    void InitMaterialIfNeeded();
    // A copy "<name> (Shared For Anim)" registered weakly under the shared
    // material's name (the newest replaces the entry); none for none.
    Engine::Ref<Engine::Material> GetAnimatableSharedMaterial(const Engine::Ref<Engine::Material>& sharedMaterial);
    // A copy named GetCustomMaterialName(sharedMaterial); none for none.
    Engine::Ref<Engine::Material> CreateCustomMaterial(const Engine::Ref<Engine::Material>& sharedMaterial);
    // The material's name followed by "(UI-Follow)", memoised by name. For
    // none: the warning "[UIMeshRenderHelper] <node> GetCustomMaterialName
    // Error, material is null" and the empty text.
    std::string GetCustomMaterialName(const Engine::Ref<Engine::Material>& material);
    // Copies the renderer's block values of the listed properties onto the
    // material (the rules of VAnimatableProperty); nothing when the block is
    // empty or either is none.
    void UpdateMaterialProperties(const Engine::Ref<Engine::Material>& material,
                                  const Engine::Ref<Engine::Renderer>& renderer,
                                  const std::vector<VAnimatableProperty>& properties);
    // The masking modification, then the animated values.
    Engine::Ref<Engine::Material> GetModifiedMaterial(const Engine::Ref<Engine::Material>& baseMaterial) override;

    const Engine::Ref<Engine::MeshRenderer>& meshRenderer() const { return m_MeshRenderer; }
    const Engine::Ref<Engine::Mesh>& mesh() const { return m_Mesh; }

    // Animation copies by shared material name; the cache keeps none alive.
    static const std::unordered_map<std::string, Engine::WeakRef<Engine::Material>>& AnimatableSharedMaterialCache();

protected:
    void OnEnable() override;
    void OnDestroy() override;
    void OnLateUpdate() override;
    void OnAfterDeserialize() override;
    void OnPopulateMesh(Engine::UI::VertexHelper& vertexHelper) override;

private:
    // Destroys the copies this component made (deferred while playing) and
    // clears the graphic's material when it was one of them.
    void DestroyOwnCopies();
    // Fills the buffer from the mesh; false (buffer cleared) when the mesh
    // cannot be drawn.
    bool PopulateFromMesh(Engine::UI::VertexHelper& vertexHelper, const Engine::Mesh& mesh, float pixelsPerUnit);

    Engine::Ref<Engine::MeshRenderer> m_MeshRenderer;
    Engine::Ref<Engine::Mesh> m_Mesh;
    Engine::Ref<Engine::Material> customMaterial_;
    Engine::Ref<Engine::Material> animationMaterial_;
};

}  // namespace NativeScripts::UI
