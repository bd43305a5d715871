#pragma once
// Shader: a named shader program. Headless, a shader is only its name, so
// every non-empty name stands for a shader: Find hands out one shared
// shader object per name, made on first request.
//
// Lifetime: the shared shaders live until a test reset, which forgets them.
// Threading: main thread only.

#include <string_view>

#include "platform/engine/object.h"
#include "platform/engine/type.h"

namespace Engine {

class Shader : public Object {
    ENGINE_TYPE(Shader, "Engine.Shader", Object)

public:
    // Public for the engine's factory only; use Find.
    Shader() = default;

    // The shared shader of that name; none for the empty name.
    static Ref<Shader> Find(std::string_view name);
};

}  // namespace Engine
