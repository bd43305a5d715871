#pragma once
// Module: a code module of the app, the native counterpart of an assembly.
// Built-in modules are the libraries and the program linked into the app that
// declare themselves with ENGINE_CODE_MODULE (module_abi.h); game code modules
// are shared objects loaded from bytes with LoadModule (module_loader.h).
//
// A module's types are the engine and plain types (platform/engine/type.h)
// that its own static initialisers registered, in registration order, which
// within one source file is declaration order. A type's module is found from
// the address of the initialiser that registered it (Type::RegistrarAddress),
// through dladdr. Types of a library that declares no module belong to none.
//
// Lookups compare full names as bytes. C++ class names must stay unique
// across the process, as in one program; two modules may still register the
// same full name from different classes, and each module then finds its own.
//
// Threading and lifetime: every function may be called from any thread.
// Modules are never unloaded: a Module and the types it lists live for the
// whole process.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/engine/type.h"

namespace Engine::Code {

struct ModuleEntry;

class Module {
public:
    Module(const Module&) = delete;
    Module& operator=(const Module&) = delete;

    // "Game.Patch".
    const std::string& FullName() const { return fullName_; }
    // Linked into the app rather than loaded from bytes.
    bool IsBuiltIn() const { return image_.empty(); }

    // The module's types, in registration order.
    std::vector<const Type*> Types() const;
    // The first of the module's types with exactly that full name, or null.
    const Type* FindType(std::string_view fullName) const;

    // The bytes it was loaded from; empty for a built-in module.
    std::span<const uint8_t> Image() const { return image_; }
    // The symbol bytes handed over with the image; empty when there were none.
    std::span<const uint8_t> Symbols() const { return symbols_; }

private:
    friend struct ModuleAccess;

    Module(std::string fullName, const void* base, std::span<const uint8_t> image, std::vector<uint8_t> symbols);

    std::string fullName_;
    const void* base_;  // where the shared object (or program) is mapped
    std::span<const uint8_t> image_;
    std::vector<uint8_t> symbols_;
};

// Every module, built-in ones first (in start-up order), then the loaded ones
// in the order they were loaded.
std::vector<const Module*> LoadedModules();
// The module with that full name, or null.
const Module* FindModule(std::string_view fullName);

// The order in which the launcher searches modules for a type: full names
// containing "Patch" (case-sensitive) before all others, each group in
// ordinal byte order of the full name.
bool SearchesBefore(std::string_view fullName, std::string_view otherFullName);
// LoadedModules() in that order.
std::vector<const Module*> ModulesInSearchOrder();

// The module whose static initialisers registered the type, or null.
const Module* ModuleOf(const Type& type);
// The module whose shared object (or program) holds the address, or null.
// In a function that is not inlined, ModuleOf(__builtin_return_address(0))
// is its caller's module.
const Module* ModuleOf(const void* address);

// For the loader and the built-in announcement, not for game code.
struct ModuleAccess {
    // Adds a module to the list. Throws ModuleLoadError when its full name or
    // its shared object is already taken.
    static const Module& Add(std::string fullName, const void* base, std::span<const uint8_t> image,
                             std::vector<uint8_t> symbols);
    static const void* Base(const Module& module);
};

}  // namespace Engine::Code
