// Test game code module "HotUpdateTests.Gamma": one component, always
// loaded without symbols.

#include "platform/code/module_abi.h"
#include "platform/engine/component.h"

ENGINE_CODE_MODULE("HotUpdateTests.Gamma")

namespace HotUpdateTests {

class GammaComponent : public Engine::Component {
    ENGINE_TYPE(GammaComponent, "HotUpdateTests.GammaComponent", Engine::Component)
};

}  // namespace HotUpdateTests
