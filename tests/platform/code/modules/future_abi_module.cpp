// Test module built for another ABI version: it must be refused before any
// of its code runs, so its type never gets registered.

#include "platform/code/module_abi.h"
#include "platform/engine/component.h"

namespace {
[[gnu::section(".engine_module"), gnu::used]] constexpr Engine::Code::Detail::ModuleDeclarationRecord declaration(
    Engine::Code::kModuleAbiVersion + 1, "Tests.FutureAbi");
}

namespace FutureAbi {

class Marker : public Engine::Component {
    ENGINE_TYPE(Marker, "FutureAbi.Marker", Engine::Component)
};

}  // namespace FutureAbi
