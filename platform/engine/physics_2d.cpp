#include "platform/engine/physics_2d.h"

#include "platform/engine/scratch_vector.h"

namespace Engine {

void Physics2D::SendCollisionEnter(const Ref<SceneNode>& node, const Collision2D& collision)
{
    if (!node || !node->ActiveInHierarchy()) return;
    Ref<SceneNode> keep = node;
    // Receivers may change the node's components: walk a snapshot and
    // re-check each one before its turn.
    ScratchVector<Ref<Component>> components;
    node->GetComponents(*components);
    for (const Ref<Component>& component : *components) {
        if (!component || !component->IsActiveAndEnabled() || component->Node() != keep) continue;
        ComponentCallbacks::CollisionEnter2D(*component, collision);
    }
}

}  // namespace Engine
