#pragma once
// Physics2D: the engine's 2D collision notices. Headless, the engine runs
// no 2D simulation; whatever decides that two colliders began touching (a
// game's own contact test, a test) reports each side's begin with
// SendCollisionEnter, and the engine delivers it to that node's components
// as OnCollisionEnter2D, as a physics step would.
//
// Delivery: to every component of the node that is enabled on a node
// active in hierarchy (IsActiveAndEnabled), in component order, over a
// snapshot: a receiver may add, disable or destroy components or the node;
// components it added hear nothing of this notice, ones it disabled or
// destroyed before their turn hear nothing either. Each call is an
// exception boundary (logged, the next component still hears it). A
// collision has two sides: report it once for each node, each with the
// other side's node and collider.
//
// Threading: main thread only.

#include "platform/engine/component.h"
#include "platform/engine/scene_node.h"

namespace Engine {

struct Physics2D {
    // Delivers a 2D collision begin to the node's components (nothing for a
    // node that is none or inactive).
    static void SendCollisionEnter(const Ref<SceneNode>& node, const Collision2D& collision);
};

}  // namespace Engine
