// The test game code module that the launcher hands over to: it defines the
// entry component "PatchScripts.GameApp", which logs when it is created.

#include "platform/code/module_abi.h"
#include "platform/core/log.h"
#include "platform/engine/component.h"

ENGINE_CODE_MODULE("NativeMainTests.GamePatch")

namespace NativeMainTests {

class GameApp : public Engine::Component {
    ENGINE_TYPE(GameApp, "PatchScripts.GameApp", Engine::Component)

protected:
    void OnCreate() override { Engine::Log::Info("PatchScripts.GameApp created"); }
};

}  // namespace NativeMainTests
