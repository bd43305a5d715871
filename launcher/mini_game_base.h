#pragma once
// MiniGameBase: the base of the downloaded game code's mini-games. Nothing
// in the launcher derives from it or calls it; it fixes the shape the game
// code builds on: Init with a context text, and one process-wide exit
// callback.
//
// Threading: main thread only. OnGameExit lives for the process (cleared by
// the engine's test reset).
#include <functional>
#include <string>
#include <string_view>

#include "platform/engine/component.h"

namespace MiniGames {

class MiniGameBase : public Engine::Component {
    ENGINE_TYPE(MiniGameBase, "MiniGames.MiniGameBase", Engine::Component)

public:
    // Starts the mini-game with the game's context text.
    virtual void Init(std::string_view context) = 0;

    // Raised by a mini-game when it ends, with a text of its choice.
    static std::function<void(const std::string&)> OnGameExit;

protected:
    MiniGameBase() = default;
};

}  // namespace MiniGames
