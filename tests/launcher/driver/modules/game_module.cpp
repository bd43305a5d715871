// Test game code module "LauncherDriverTests.Game": what the driver's code
// loading brings into the app.

#include "platform/code/module_abi.h"
#include "platform/engine/component.h"

ENGINE_CODE_MODULE("LauncherDriverTests.Game")

namespace LauncherDriverTests {

class GameComponent : public Engine::Component {
    ENGINE_TYPE(GameComponent, "LauncherDriverTests.GameComponent", Engine::Component)
};

}  // namespace LauncherDriverTests
