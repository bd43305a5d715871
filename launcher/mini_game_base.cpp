/*
 * Holds the storage of the exit callback and registers its test reset during static
 * initialization.
 */
#include "launcher/mini_game_base.h"

#include "platform/engine/test_reset.h"

namespace MiniGames {

std::function<void(const std::string&)> MiniGameBase::OnGameExit;

namespace {
const bool kTestResetRegistered =
    (Engine::RegisterTestReset("MiniGameBase", [] { MiniGameBase::OnGameExit = nullptr; }), true);
}  // namespace

}  // namespace MiniGames
