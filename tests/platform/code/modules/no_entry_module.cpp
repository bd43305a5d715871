// Test module that declares itself but exports no entry, written out by hand
// the way ENGINE_CODE_MODULE lays its declaration out.

#include "platform/code/module_abi.h"
#include "platform/engine/component.h"

namespace {
[[gnu::section(".engine_module"), gnu::used]] constexpr Engine::Code::Detail::ModuleDeclarationRecord declaration(
    Engine::Code::kModuleAbiVersion, "Tests.NoEntry");
}

namespace NoEntry {

class Marker : public Engine::Component {
    ENGINE_TYPE(Marker, "NoEntry.Marker", Engine::Component)
};

}  // namespace NoEntry
