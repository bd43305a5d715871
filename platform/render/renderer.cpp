/*
 * Keeps the material slots, the per-renderer copies made from them, and the world bounds. The
 * non-const material getters pass slots through Instance, which swaps a shared material for a copy
 * and records that copy in instances_; OnDestroy works from that list, not from the slots. Bounds
 * come from the fixed box when one is set, otherwise from LocalBounds, which the derived class
 * supplies.
 */
#include "platform/render/renderer.h"

#include <algorithm>
#include <array>

#include "platform/engine/transform.h"

namespace Engine {

namespace {

const Ref<Material>& NoMaterial()
{
    static const auto* none = new Ref<Material>();  // never destroyed
    return *none;
}

}  // namespace

const Ref<Material>& Renderer::sharedMaterial() const { return materials_.empty() ? NoMaterial() : materials_.front(); }

void Renderer::sharedMaterial(Ref<Material> material)
{
    if (materials_.empty()) {
        materials_.push_back(std::move(material));
    } else {
        materials_.front() = std::move(material);
    }
}

Ref<Material> Renderer::Instance(Ref<Material>& slot)
{
    if (!slot) return {};
    // A slot may already hold a copy made here; copying it again would give a new instance on each
    // access.
    const bool owned = std::any_of(instances_.begin(), instances_.end(),
                                   [&](const Ref<Material>& instance) { return instance == slot; });
    if (owned) return slot;
    Ref<Material> instance = NewObject<Material>(slot);
    instance->Name(slot->Name() + " (Instance)");
    instances_.push_back(instance);
    slot = instance;
    return instance;
}

Ref<Material> Renderer::material()
{
    if (materials_.empty()) return {};
    return Instance(materials_.front());
}

const std::vector<Ref<Material>>& Renderer::materials()
{
    for (Ref<Material>& slot : materials_) Instance(slot);
    return materials_;
}

Bounds Renderer::bounds() const
{
    if (hasFixedBounds_) return fixedBounds_;
    Ref<Transform> transform = GetTransform();
    Bounds local;
    if (!LocalBounds(local)) return Bounds(transform ? transform->Position() : Vector3::Zero, Vector3::Zero);
    if (!transform) return local;
    const Matrix4x4 toWorld = transform->LocalToWorldMatrix();
    const Vector3 low = local.min();
    const Vector3 high = local.max();
    Bounds world(toWorld.MultiplyPoint3x4(low), Vector3::Zero);
    // Bits 0, 1 and 2 of corner pick the high x, y and z: corner 5 is (high.x, low.y, high.z).
    // Corner 0 seeded the box above. All eight are needed because a rotation can make any of them
    // the extreme one.
    for (int corner = 1; corner < 8; ++corner) {
        const Vector3 point((corner & 1) ? high.x : low.x, (corner & 2) ? high.y : low.y,
                            (corner & 4) ? high.z : low.z);
        world.Encapsulate(toWorld.MultiplyPoint3x4(point));
    }
    return world;
}

void Renderer::bounds(const Bounds& worldBounds)
{
    fixedBounds_ = worldBounds;
    hasFixedBounds_ = true;
}

void Renderer::OnDestroy()
{
    for (const Ref<Material>& instance : instances_) Destroy(instance);
    instances_.clear();
}

}  // namespace Engine
