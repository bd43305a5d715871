// Test module "Game.Logic", loaded with its symbol file. Its types come in a
// known declaration order; its "Protocols.Ping" has the full name of a class
// of Game.Patch (a different C++ class: names stay unique in the process).

#include <string>

#include "platform/code/module_abi.h"
#include "platform/engine/component.h"
#include "tests/platform/code/support/test_message.h"

ENGINE_CODE_MODULE("Game.Logic")

namespace GameLogic {

class First : public Engine::Component {
    ENGINE_TYPE(First, "GameLogic.First", Engine::Component)
};

class Second : public CodeTests::TestMessage {
    ENGINE_PLAIN_TYPE(Second, "GameLogic.Second", CodeTests::TestMessage)

public:
    std::string Text() const override { return "second"; }
};

class Third : public First {
    ENGINE_TYPE(Third, "GameLogic.Third", First)
};

class LogicPing : public CodeTests::TestMessage {
    ENGINE_PLAIN_TYPE(LogicPing, "Protocols.Ping", CodeTests::TestMessage)

public:
    std::string Text() const override { return "pong from Game.Logic"; }
};

}  // namespace GameLogic
