#pragma once
// Material: a shader plus the property values and keywords it is drawn with.
//
// Properties are named ("_MainTex", "_Color"); a headless shader declares no
// properties, so a property exists once it has been set on the material
// (HasProperty), and reading one that was never set gives zero, (0, 0, 0, 0)
// or none. Colours and vectors share one store, as shaders see them (a
// colour is a 4-vector). Copies are independent: they share nothing but the
// shader and the referenced textures.
//
// Lifetime: an engine object (NewObject / Destroy).
// Threading: main thread only.

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "platform/engine/object.h"
#include "platform/engine/type.h"
#include "platform/math/color.h"
#include "platform/math/vector4.h"
#include "platform/render/shader.h"
#include "platform/render/texture.h"

namespace Engine {

class Material : public Object {
    ENGINE_TYPE(Material, "Engine.Material", Object)

public:
    // A material without a shader.
    Material() = default;
    explicit Material(Ref<Shader> shader);
    // A copy of source: its name, shader, properties and keywords. Throws
    // ArgumentNullException when source is none.
    explicit Material(const Ref<Material>& source);

    const Ref<Shader>& shader() const { return shader_; }
    void shader(Ref<Shader> shader) { shader_ = std::move(shader); }

    // The "_MainTex" texture property.
    Ref<Texture> mainTexture() const { return GetTexture(kMainTexture); }
    void mainTexture(Ref<Texture> texture) { SetTexture(kMainTexture, std::move(texture)); }
    // The "_Color" colour property.
    Color color() const { return GetColor(kColor); }
    void color(const Color& color) { SetColor(kColor, color); }

    bool HasProperty(std::string_view name) const;
    float GetFloat(std::string_view name) const;
    void SetFloat(std::string_view name, float value);
    int32_t GetInt(std::string_view name) const;
    void SetInt(std::string_view name, int32_t value);
    Color GetColor(std::string_view name) const { return GetVector(name); }
    void SetColor(std::string_view name, const Color& value) { SetVector(name, value); }
    Vector4 GetVector(std::string_view name) const;
    void SetVector(std::string_view name, const Vector4& value);
    Ref<Texture> GetTexture(std::string_view name) const;
    void SetTexture(std::string_view name, Ref<Texture> texture);

    // Takes every property value of source (its shader and keywords stay).
    void CopyPropertiesFromMaterial(const Material& source);

    void EnableKeyword(std::string_view keyword);
    void DisableKeyword(std::string_view keyword);
    bool IsKeywordEnabled(std::string_view keyword) const;
    // The enabled keywords, in the order they were enabled.
    const std::vector<std::string>& shaderKeywords() const { return keywords_; }

    static constexpr std::string_view kMainTexture = "_MainTex";
    static constexpr std::string_view kColor = "_Color";

private:
    template <class T>
    using PropertyMap = std::map<std::string, T, std::less<>>;

    Ref<Shader> shader_;
    PropertyMap<float> floats_;
    PropertyMap<int32_t> ints_;
    PropertyMap<Vector4> vectors_;
    PropertyMap<Ref<Texture>> textures_;
    std::vector<std::string> keywords_;
};

}  // namespace Engine
