#pragma once
// Renderer: the base of the components that draw something in the world
// (MeshRenderer). Headless, a renderer draws nothing; it keeps the state a
// renderer has, which components set and tests read:
//
// - enabled: the component's Enabled flag;
// - sharedMaterials: the material slots, compared by identity; sharedMaterial
//   is slot 0 (none without slots; setting it fills slot 0, making one slot
//   when there is none); material(m) and materials(list) set the same slots;
// - material() and materials(): per-renderer instances. The first access
//   replaces each slot's shared material with a copy named
//   "<name> (Instance)"; later accesses return that copy. The renderer owns
//   its instances and destroys them when it is destroyed, even once another
//   material took their slot. An empty slot stays none.
// - sortingOrder;
// - bounds: the world box of the renderer's local bounds (the mesh bounds
//   for a MeshRenderer) under the node's transform, a zero box at the node's
//   position without a mesh; bounds(box) replaces it with a fixed world box
//   until ResetBounds;
// - a property block (values drawn on top of the materials):
//   GetPropertyBlock replaces a block's contents with the renderer's,
//   SetPropertyBlock copies a block in (an empty block clears it).
//
// Lifetime: a component (SceneNode::AddComponent); Renderer itself is
// abstract. Threading: main thread only.

#include <cstdint>
#include <vector>

#include "platform/engine/component.h"
#include "platform/engine/type.h"
#include "platform/math/bounds.h"
#include "platform/render/material.h"
#include "platform/render/material_property_block.h"

namespace Engine {

class Renderer : public Component {
    ENGINE_TYPE(Renderer, "Engine.Renderer", Component)

public:
    const Ref<Material>& sharedMaterial() const;
    void sharedMaterial(Ref<Material> material);
    const std::vector<Ref<Material>>& sharedMaterials() const { return materials_; }
    void sharedMaterials(std::vector<Ref<Material>> materials) { materials_ = std::move(materials); }

    // Slot 0's instance (made on first access); none for an empty slot 0.
    Ref<Material> material();
    void material(Ref<Material> material) { sharedMaterial(std::move(material)); }
    // Every slot's instance (made on first access); the list is the slots.
    const std::vector<Ref<Material>>& materials();
    void materials(std::vector<Ref<Material>> materials) { sharedMaterials(std::move(materials)); }

    int32_t sortingOrder() const { return sortingOrder_; }
    void sortingOrder(int32_t order) { sortingOrder_ = order; }

    // World-space bounds: the fixed box once set, else the automatic one.
    Bounds bounds() const;
    void bounds(const Bounds& worldBounds);
    // Back to the automatic bounds.
    void ResetBounds() { hasFixedBounds_ = false; }

    void GetPropertyBlock(MaterialPropertyBlock& block) const { block = propertyBlock_; }
    void SetPropertyBlock(const MaterialPropertyBlock& block) { propertyBlock_ = block; }
    bool HasPropertyBlock() const { return !propertyBlock_.isEmpty(); }

protected:
    Renderer() = default;

    // The automatic bounds in the node's local space; false when there is
    // nothing to bound.
    virtual bool LocalBounds(Bounds& local) const = 0;

    void OnDestroy() override;

private:
    // The slot's material as an instance owned by this renderer.
    Ref<Material> Instance(Ref<Material>& slot);

    std::vector<Ref<Material>> materials_;
    std::vector<Ref<Material>> instances_;
    int32_t sortingOrder_ = 0;
    Bounds fixedBounds_;
    bool hasFixedBounds_ = false;
    MaterialPropertyBlock propertyBlock_;
};

}  // namespace Engine
