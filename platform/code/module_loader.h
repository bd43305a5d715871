#pragma once
// LoadModule: brings a game code module into the running app from its bytes.
//
// The image must be an ELF shared object for this machine that declares
// itself with ENGINE_CODE_MODULE. It is checked before any of its code runs
// (ELF header and machine, the module declaration, its ABI version, its full
// name against the modules already loaded), then written to an anonymous
// memory file (memfd_create, close-on-exec; never a path in the file system)
// and opened from /proc/self/fd/N with RTLD_NOW | RTLD_LOCAL. Its static
// initialisers run inside that call and register its types, credited to the
// module (ModuleRegistrationScope). Last, its entry must answer with the same
// ABI version and full name.
//
// Only bytes verified by the asset manager (signed manifest, SHA-256) may be
// handed to it: it checks what the bytes are, not where they came from.
//
// Threading and lifetime: any thread; loads are serialised. Modules are
// never unloaded (no dlclose), so a module refused after it was opened stays
// mapped and its name stays taken.

#include <cstdint>
#include <span>

#include "platform/code/module.h"
#include "platform/code/module_load_error.h"

namespace Engine::Code {

// Loads the module, or returns the module already loaded from the same
// bytes (its initialisers never run twice). Keeps a copy of `symbols` with
// the module. Throws ModuleLoadError naming the cause otherwise: not a
// shared object for this machine, no module declaration, another ABI
// version, its full name already taken (by a built-in module or by other
// bytes), the dynamic linker's refusal, or a missing or mismatched entry.
const Module& LoadModule(std::span<const uint8_t> image, std::span<const uint8_t> symbols = {});

}  // namespace Engine::Code
