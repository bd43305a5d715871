#pragma once
// ModuleDeclaration: what the loader learns from a code module's bytes
// before any of its code runs. ReadModuleDeclaration checks that the image is
// a 64-bit little-endian ELF shared object for this machine and reads the
// declaration that ENGINE_CODE_MODULE put into its ".engine_module" section.
// Every offset and size in the image is checked against the image.
//
// Threading: a pure function of its input.

#include <cstdint>
#include <span>
#include <string>

namespace Engine::Code {

struct ModuleDeclaration {
    std::string fullName;
    uint32_t abiVersion = 0;
};

// Longest accepted module full name, in bytes.
inline constexpr size_t kMaxModuleNameSize = 200;

// Throws ModuleLoadError naming what is wrong with the image.
ModuleDeclaration ReadModuleDeclaration(std::span<const uint8_t> image);

}  // namespace Engine::Code
