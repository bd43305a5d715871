// Test module "Game.Patch": the game's entry component and one incoming
// message class. Built twice; revision 2 has other bytes under the same name.

#include <string>

#include "platform/code/module_abi.h"
#include "platform/core/log.h"
#include "platform/engine/component.h"
#include "tests/platform/code/support/test_message.h"

#ifndef GAME_PATCH_REVISION
#define GAME_PATCH_REVISION 1
#endif

ENGINE_CODE_MODULE("Game.Patch")

namespace PatchScripts {

class GameApp : public Engine::Component {
    ENGINE_TYPE(GameApp, "PatchScripts.GameApp", Engine::Component)

protected:
    void OnCreate() override { Engine::Log::Info("PatchScripts.GameApp created"); }
};

#if GAME_PATCH_REVISION == 2
class Revision2Only : public Engine::Component {
    ENGINE_TYPE(Revision2Only, "PatchScripts.Revision2Only", Engine::Component)
};
#endif

}  // namespace PatchScripts

namespace Protocols {

class Ping : public CodeTests::TestMessage {
    ENGINE_PLAIN_TYPE(Ping, "Protocols.Ping", CodeTests::TestMessage)

public:
    std::string Text() const override { return "pong from Game.Patch"; }
};

}  // namespace Protocols
