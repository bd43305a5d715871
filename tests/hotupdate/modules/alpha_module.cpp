// Test game code module "HotUpdateTests.Alpha": one component.

#include "platform/code/module_abi.h"
#include "platform/engine/component.h"

ENGINE_CODE_MODULE("HotUpdateTests.Alpha")

namespace HotUpdateTests {

class AlphaComponent : public Engine::Component {
    ENGINE_TYPE(AlphaComponent, "HotUpdateTests.AlphaComponent", Engine::Component)
};

}  // namespace HotUpdateTests
