/*
 * Looks shaders up by exact name in a shared map whose references keep them alive, creating each
 * on first request.
 */
#include "platform/render/shader.h"

#include <map>
#include <string>

#include "platform/engine/test_reset.h"

namespace Engine {

namespace {

// The transparent comparator lets Find search with a string_view without building a string.
std::map<std::string, Ref<Shader>, std::less<>>& Shaders()
{
    static auto* shaders = new std::map<std::string, Ref<Shader>, std::less<>>();  // never destroyed
    return *shaders;
}

[[maybe_unused]] const bool kResetRegistered = (RegisterTestReset("render.shaders", [] { Shaders().clear(); }), true);

}  // namespace

Ref<Shader> Shader::Find(std::string_view name)
{
    if (name.empty()) return {};
    auto& shaders = Shaders();
    auto found = shaders.find(name);
    if (found != shaders.end() && found->second) return found->second;
    Ref<Shader> shader = NewObject<Shader>();
    shader->Name(std::string(name));
    // Also replaces an entry whose reference tests empty.
    shaders.insert_or_assign(std::string(name), shader);
    return shader;
}

}  // namespace Engine
