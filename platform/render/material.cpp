/*
 * Holds what a shader is drawn with: property values in a block keyed by id, plus short lists of
 * keywords, tag overrides and disabled passes. The lists are searched linearly by exact string,
 * and their mutators keep at most one entry per name. Whether a property exists is asked of the
 * shader, its value of the block, so the two can disagree.
 */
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
    tags_ = source->tags_;
    disabledPasses_ = source->disabledPasses_;
}

int32_t Material::MainTextureID()
{
    // Looked up on the first call and kept for the rest of the run, so mainTexture() needs no name
    // lookup afterwards.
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
    // Replaces the whole block instead of merging: a property set here but not in source reads
    // zero or none afterwards.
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

void Material::shaderKeywords(const std::vector<std::string>& keywords)
{
    keywords_.clear();
    // Going through EnableKeyword drops repeats: A, B, A leaves A, B.
    for (const std::string& keyword : keywords) EnableKeyword(keyword);
}

void Material::SetOverrideTag(std::string_view tag, std::string_view value)
{
    auto found = std::find_if(tags_.begin(), tags_.end(), [&](const auto& entry) { return entry.first == tag; });
    // An empty value is never stored, so an override found in the list always has text.
    if (value.empty()) {
        if (found != tags_.end()) tags_.erase(found);
    } else if (found != tags_.end()) {
        found->second = value;
    } else {
        tags_.emplace_back(tag, value);
    }
}

std::string Material::GetTag(std::string_view tag, bool /*searchFallbacks*/, std::string_view defaultValue) const
{
    auto found = std::find_if(tags_.begin(), tags_.end(), [&](const auto& entry) { return entry.first == tag; });
    return std::string(found != tags_.end() ? std::string_view(found->second) : defaultValue);
}

void Material::SetShaderPassEnabled(std::string_view passName, bool enabled)
{
    // Erasing first keeps a pass disabled twice from being listed twice, and is all that enabling
    // needs.
    std::erase_if(disabledPasses_, [&](const std::string& pass) { return pass == passName; });
    if (!enabled) disabledPasses_.emplace_back(passName);
}

bool Material::GetShaderPassEnabled(std::string_view passName) const
{
    return std::find(disabledPasses_.begin(), disabledPasses_.end(), passName) == disabledPasses_.end();
}

}  // namespace Engine
