/*
 * Carries the four shader references through one archive pass for both saving and loading, with a
 * helper that turns each reference into a name and back.
 */
#include "common/shader_utility.h"

namespace Common::ShaderUtilities {

namespace {

// A shader reference is stored as the shader's name ("" for none).
void ShaderField(Engine::Archive& archive, std::string_view name, Engine::Ref<Engine::Shader>& shader)
{
    std::string shaderName = shader ? shader->Name() : std::string();
    Engine::Field(archive, name, shaderName);
    // A write skips the lookup, so saving leaves the live references untouched.
    if (archive.IsReading()) shader = Engine::Shader::Find(shaderName);
}

}  // namespace

void ShaderUtility::Serialize(Engine::Archive& archive)
{
    ShaderField(archive, "originalSdfTextShader", originalSdfTextShader);
    ShaderField(archive, "originalUIShader", originalUIShader);
    ShaderField(archive, "grayForGraphic", grayForGraphic);
    ShaderField(archive, "grayForSdfText", grayForSdfText);
}

}  // namespace Common::ShaderUtilities
