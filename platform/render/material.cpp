#include "platform/render/material.h"

#include <algorithm>

#include "platform/core/exceptions.h"

namespace Engine {

Material::Material(Ref<Shader> shader) : shader_(std::move(shader)) {}

Material::Material(const Ref<Material>& source)
{
    if (!source) throw ArgumentNullException("A material copy needs a source material", "source");
    Name(source->Name());
    shader_ = source->shader_;
    CopyPropertiesFromMaterial(*source);
    keywords_ = source->keywords_;
}

int32_t Material::MainTextureID()
{
    static const int32_t id = Shader::PropertyToID(kMainTexture);
    return id;
}

int32_t Material::ColorID()
{
    static const int32_t id = Shader::PropertyToID(kColor);
    return id;
}

bool Material::HasProperty(int32_t id) const { return shader_ && shader_->FindPropertyIndex(id) >= 0; }

void Material::CopyPropertiesFromMaterial(const Material& source)
{
    values_ = source.values_;
}

void Material::EnableKeyword(std::string_view keyword)
{
    if (!IsKeywordEnabled(keyword)) keywords_.emplace_back(keyword);
}

void Material::DisableKeyword(std::string_view keyword)
{
    std::erase_if(keywords_, [&](const std::string& enabled) { return enabled == keyword; });
}

bool Material::IsKeywordEnabled(std::string_view keyword) const
{
    return std::find(keywords_.begin(), keywords_.end(), keyword) != keywords_.end();
}

}  // namespace Engine
