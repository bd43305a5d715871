// Test game code module "HotUpdateTests.Beta": one component.

#include "platform/code/module_abi.h"
#include "platform/engine/component.h"

ENGINE_CODE_MODULE("HotUpdateTests.Beta")

namespace HotUpdateTests {

class BetaComponent : public Engine::Component {
    ENGINE_TYPE(BetaComponent, "HotUpdateTests.BetaComponent", Engine::Component)
};

}  // namespace HotUpdateTests
