#pragma once
// Common::ProxyBehaviour: an empty component game code adds to a node as a
// host (to start routines on, or to mark the node). It has no behaviour of
// its own. Threading: main thread only.

#include "platform/engine/component.h"
#include "platform/engine/type.h"

namespace Common {

class ProxyBehaviour : public Engine::Component {
    ENGINE_TYPE(ProxyBehaviour, "Common.ProxyBehaviour", Engine::Component)

public:
    ProxyBehaviour() = default;
};

}  // namespace Common
