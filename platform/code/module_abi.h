#pragma once
// The contract between the code-module runtime and a code module: what a
// module puts into its shared object so that the runtime can check it before
// any of its code runs, and the entry it exports. A module states all of it
// with one line in one of its .cpp files, at global scope:
//
//   ENGINE_CODE_MODULE("Game.Patch")
//
// The same line in a library or program linked into the app makes it a
// built-in module: it is listed from start-up on, with the types its static
// initialisers registered (see module.h).
//
// The byte layout is described in docs/code-modules.md; a module built for
// another ABI version is refused before it is opened.

#include <cstddef>
#include <cstdint>

namespace Engine::Code {

// Bumped whenever a class that code modules derive from or call changes its
// layout or its virtual slots.
inline constexpr uint32_t kSystemAbiRevision = 1;
// A module runs only in a system built with the same revision and the same
// major version of g++ and its standard library.
inline constexpr uint32_t kModuleAbiVersion = kSystemAbiRevision << 8 | _GLIBCXX_RELEASE;

// What the entry returns. Lives in the module for the whole process.
struct ModuleEntry {
    uint32_t abiVersion;
    const char* fullName;
};

// The exported entry: extern "C" const ModuleEntry* EngineCodeModuleEntry().
inline constexpr const char* kModuleEntrySymbol = "EngineCodeModuleEntry";
using ModuleEntryFunction = const ModuleEntry* (*)();

namespace Detail {

// The section of the shared object that holds the module's declaration.
inline constexpr const char* kDeclarationSection = ".engine_module";
inline constexpr char kDeclarationMagic[8] = {'E', 'N', 'G', 'C', 'O', 'D', 'E', '1'};
inline constexpr size_t kDeclarationHeaderSize = 16;

// The declaration as it is laid out in that section (little-endian):
// magic, ABI version, byte length of the name, the name and a NUL.
template <size_t N>
struct ModuleDeclarationRecord {
    constexpr ModuleDeclarationRecord(uint32_t abi, const char (&fullName)[N]) : abiVersion(abi), nameSize(N - 1)
    {
        for (size_t i = 0; i < sizeof(magic); ++i) magic[i] = kDeclarationMagic[i];
        for (size_t i = 0; i < N; ++i) name[i] = fullName[i];
    }

    char magic[8] = {};
    uint32_t abiVersion;
    uint32_t nameSize;
    char name[N] = {};
};

// Registers a built-in module: called by the static initialiser that
// ENGINE_CODE_MODULE defines. While LoadModule opens a module, the module's
// own call does nothing: the loader registers it after its checks.
bool AnnounceModule(const ModuleEntry& entry);

}  // namespace Detail
}  // namespace Engine::Code

// Declares the code module of this library or program. Use it once, at global
// scope, in one .cpp file; FullName is a string literal ("Game.Patch").
#define ENGINE_CODE_MODULE(FullName)                                                                  \
    static_assert(sizeof(FullName) > 1, "a code module needs a full name");                          \
    namespace {                                                                                       \
    [[gnu::section(".engine_module"), gnu::used]] constexpr ::Engine::Code::Detail::ModuleDeclarationRecord \
        engineCodeModuleDeclaration(::Engine::Code::kModuleAbiVersion, FullName);                    \
    constexpr ::Engine::Code::ModuleEntry engineCodeModuleEntry{::Engine::Code::kModuleAbiVersion, FullName}; \
    [[maybe_unused]] const bool engineCodeModuleAnnounced =                                           \
        ::Engine::Code::Detail::AnnounceModule(engineCodeModuleEntry);                                \
    }                                                                                                 \
    extern "C" [[gnu::visibility("default")]] const ::Engine::Code::ModuleEntry* EngineCodeModuleEntry() \
    {                                                                                                 \
        return &engineCodeModuleEntry;                                                                \
    }
