#pragma once
// Material: a shader plus the property values, keywords, tags and pass
// switches it is drawn with.
//
// Properties are keyed by shader property id (Shader::PropertyToID); every
// getter and setter takes the id or the name. HasProperty answers from the
// shader's declared properties (false without a shader); values may be set
// for any property and are kept, and reading one that was never set gives
// zero, (0, 0, 0, 0) or none (see MaterialPropertyBlock for the store and
// its rules on unknown ids). Copies are independent: they share nothing but
// the shader and the referenced textures.
//
// Lifetime: an engine object (NewObject / Destroy).
// Threading: main thread only.

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/engine/object.h"
#include "platform/engine/type.h"
#include "platform/math/color.h"
#include "platform/math/vector4.h"
#include "platform/render/material_property_block.h"
#include "platform/render/shader.h"
#include "platform/render/texture.h"

namespace Engine {

class Material : public Object {
    ENGINE_TYPE(Material, "Engine.Material", Object)

public:
    // A material without a shader.
    Material() = default;
    explicit Material(Ref<Shader> shader);
    // A copy of source: its name, shader, properties, keywords, tags and
    // pass switches. Throws
    // ArgumentNullException when source is none.
    explicit Material(const Ref<Material>& source);

    const Ref<Shader>& shader() const { return shader_; }
    void shader(Ref<Shader> shader) { shader_ = std::move(shader); }

    // The "_MainTex" texture property.
    Ref<Texture> mainTexture() const { return GetTexture(MainTextureID()); }
    void mainTexture(Ref<Texture> texture) { SetTexture(MainTextureID(), std::move(texture)); }
    // The "_Color" colour property.
    Color color() const { return GetColor(ColorID()); }
    void color(const Color& color) { SetColor(ColorID(), color); }

    // Whether the shader declares the property.
    bool HasProperty(int32_t id) const;
    bool HasProperty(std::string_view name) const { return HasProperty(Shader::PropertyToID(name)); }

    float GetFloat(int32_t id) const { return values_.GetFloat(id); }
    float GetFloat(std::string_view name) const { return values_.GetFloat(name); }
    void SetFloat(int32_t id, float value) { values_.SetFloat(id, value); }
    void SetFloat(std::string_view name, float value) { values_.SetFloat(name, value); }
    int32_t GetInt(int32_t id) const { return values_.GetInt(id); }
    int32_t GetInt(std::string_view name) const { return values_.GetInt(name); }
    void SetInt(int32_t id, int32_t value) { values_.SetInt(id, value); }
    void SetInt(std::string_view name, int32_t value) { values_.SetInt(name, value); }
    Color GetColor(int32_t id) const { return values_.GetColor(id); }
    Color GetColor(std::string_view name) const { return values_.GetColor(name); }
    void SetColor(int32_t id, const Color& value) { values_.SetColor(id, value); }
    void SetColor(std::string_view name, const Color& value) { values_.SetColor(name, value); }
    Vector4 GetVector(int32_t id) const { return values_.GetVector(id); }
    Vector4 GetVector(std::string_view name) const { return values_.GetVector(name); }
    void SetVector(int32_t id, const Vector4& value) { values_.SetVector(id, value); }
    void SetVector(std::string_view name, const Vector4& value) { values_.SetVector(name, value); }
    Ref<Texture> GetTexture(int32_t id) const { return values_.GetTexture(id); }
    Ref<Texture> GetTexture(std::string_view name) const { return values_.GetTexture(name); }
    void SetTexture(int32_t id, Ref<Texture> texture) { values_.SetTexture(id, std::move(texture)); }
    void SetTexture(std::string_view name, Ref<Texture> texture) { values_.SetTexture(name, std::move(texture)); }

    // Takes every property value of source (its shader and keywords stay).
    void CopyPropertiesFromMaterial(const Material& source);

    void EnableKeyword(std::string_view keyword);
    void DisableKeyword(std::string_view keyword);
    bool IsKeywordEnabled(std::string_view keyword) const;
    // The enabled keywords, in the order they were enabled.
    const std::vector<std::string>& shaderKeywords() const { return keywords_; }
    // Enables exactly these keywords, in this order (a repeat counts once).
    void shaderKeywords(const std::vector<std::string>& keywords);

    // Tags: a headless shader declares none, so GetTag gives the material's
    // override when one is set and defaultValue otherwise (searchFallbacks,
    // which would also search fallback shaders, changes nothing). Setting
    // the empty value removes the override.
    void SetOverrideTag(std::string_view tag, std::string_view value);
    std::string GetTag(std::string_view tag, bool searchFallbacks, std::string_view defaultValue = {}) const;

    // Passes are enabled until disabled; names are compared exactly.
    void SetShaderPassEnabled(std::string_view passName, bool enabled);
    bool GetShaderPassEnabled(std::string_view passName) const;

    static constexpr std::string_view kMainTexture = "_MainTex";
    static constexpr std::string_view kColor = "_Color";

private:
    static int32_t MainTextureID();
    static int32_t ColorID();

    Ref<Shader> shader_;
    MaterialPropertyBlock values_;
    std::vector<std::string> keywords_;
    std::vector<std::pair<std::string, std::string>> tags_;
    std::vector<std::string> disabledPasses_;
};

}  // namespace Engine
