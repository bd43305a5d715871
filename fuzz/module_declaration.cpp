// Fuzzes the reading of a code module's ELF image and declaration, which
// runs on downloaded bytes before any of their code: every input must be
// refused with ModuleLoadError or give a declaration whose name keeps the
// format's limits; no offset may lead outside the image.

#include <cstddef>
#include <cstdint>
#include <span>

#include "platform/code/module_declaration.h"
#include "platform/code/module_load_error.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    try {
        const Engine::Code::ModuleDeclaration declaration =
            Engine::Code::ReadModuleDeclaration(std::span<const uint8_t>(data, size));
        const size_t length = declaration.fullName.size();
        if (length == 0 || length > Engine::Code::kMaxModuleNameSize) __builtin_trap();
        if (declaration.fullName.find('\0') != std::string::npos) __builtin_trap();
    } catch (const Engine::Code::ModuleLoadError&) {
        // Refused, as most inputs are.
    }
    return 0;
}
