// Test module whose entry names another module than its declaration.

#include "platform/code/module_abi.h"

namespace {
[[gnu::section(".engine_module"), gnu::used]] constexpr Engine::Code::Detail::ModuleDeclarationRecord declaration(
    Engine::Code::kModuleAbiVersion, "Tests.Mismatched");
constexpr Engine::Code::ModuleEntry entry{Engine::Code::kModuleAbiVersion, "Tests.SomethingElse"};
}  // namespace

extern "C" [[gnu::visibility("default")]] const Engine::Code::ModuleEntry* EngineCodeModuleEntry() { return &entry; }
