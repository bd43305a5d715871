// Test game code module "AppTests.Patch.NoEntry": code without the entry
// component, so the hand-over finds nothing to attach.

#include "platform/code/module_abi.h"
#include "platform/engine/component.h"

ENGINE_CODE_MODULE("AppTests.Patch.NoEntry")

namespace AppTests {

class NotTheEntry : public Engine::Component {
    ENGINE_TYPE(NotTheEntry, "AppTests.NotTheEntry", Engine::Component)
};

}  // namespace AppTests
