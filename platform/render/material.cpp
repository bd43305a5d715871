/*
 * Keeps a material's properties in one map per value type and its enabled keywords in a list. The
 * typed getters and setters all go through two shared helpers, so missing names and overwrites
 * behave alike for every type. The same name can hold a value in several maps at once, as setting
 * one type leaves the others alone.
 */
#include "platform/render/material.h"

#include <algorithm>

#include "platform/core/exceptions.h"

namespace Engine {

namespace {

// Returns a value-initialised result for an absent name and inserts nothing, so reading never
// makes HasProperty true.
template <class Map>
typename Map::mapped_type Lookup(const Map& map, std::string_view name)
{
    auto found = map.find(name);
    return found == map.end() ? typename Map::mapped_type{} : found->second;
}

// Looks up by view first, so a key string is built only for a new name.
template <class Map, class Value>
void Store(Map& map, std::string_view name, Value&& value)
{
    auto found = map.find(name);
    if (found == map.end()) {
        map.emplace(std::string(name), std::forward<Value>(value));
    } else {
        found->second = std::forward<Value>(value);
    }
}

}  // namespace

Material::Material(Ref<Shader> shader) : shader_(std::move(shader)) {}

Material::Material(const Ref<Material>& source)
{
    // Checked before the source is dereferenced below.
    if (!source) throw ArgumentNullException("A material copy needs a source material", "source");
    Name(source->Name());
    shader_ = source->shader_;
    CopyPropertiesFromMaterial(*source);
    keywords_ = source->keywords_;
}

bool Material::HasProperty(std::string_view name) const
{
    return floats_.contains(name) || ints_.contains(name) || vectors_.contains(name) || textures_.contains(name);
}

float Material::GetFloat(std::string_view name) const { return Lookup(floats_, name); }
void Material::SetFloat(std::string_view name, float value) { Store(floats_, name, value); }
int32_t Material::GetInt(std::string_view name) const { return Lookup(ints_, name); }
void Material::SetInt(std::string_view name, int32_t value) { Store(ints_, name, value); }
Vector4 Material::GetVector(std::string_view name) const { return Lookup(vectors_, name); }
void Material::SetVector(std::string_view name, const Vector4& value) { Store(vectors_, name, value); }
Ref<Texture> Material::GetTexture(std::string_view name) const { return Lookup(textures_, name); }
void Material::SetTexture(std::string_view name, Ref<Texture> texture) { Store(textures_, name, std::move(texture)); }

// Replaces the maps whole, so properties the source lacks disappear here too.
void Material::CopyPropertiesFromMaterial(const Material& source)
{
    floats_ = source.floats_;
    ints_ = source.ints_;
    vectors_ = source.vectors_;
    textures_ = source.textures_;
}

void Material::EnableKeyword(std::string_view keyword)
{
    // Enabling twice keeps one entry at its first position.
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
