#pragma once
// ModuleLoadError: a code module the runtime refuses. what() names the cause
// ("not an ELF image", "built for ELF machine 183 ...", "Game.Patch is already
// loaded from different bytes", ...).

#include <stdexcept>

namespace Engine::Code {

class ModuleLoadError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

}  // namespace Engine::Code
