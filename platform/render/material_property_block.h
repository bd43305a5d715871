#pragma once
// MaterialPropertyBlock: a set of shader property values (float, int,
// colour/vector, texture) keyed by shader property id, as renderers carry
// them on top of their materials and materials keep their own.
//
// Every call takes an id (Shader::PropertyToID) or a name (turned into its
// id). A property never set reads 0, (0, 0, 0, 0) or none; so does one whose
// id is 0 or was never handed out, and setting such an id stores nothing
// (a warning names the id). Colours and vectors share one store, as shaders
// see them: a colour is a 4-vector, and HasColor and HasVector answer alike.
// Ints and floats are separate stores.
//
// A plain value type: copies are independent (textures are shared by
// reference, and a destroyed texture reads none). Clear and assignment keep
// the storage, so a block refilled every frame stops allocating once grown.
// Threading: main thread only.

#include <cstdint>
#include <string_view>
#include <vector>

#include "platform/engine/ref.h"
#include "platform/math/color.h"
#include "platform/math/vector4.h"
#include "platform/render/shader.h"
#include "platform/render/texture.h"

namespace Engine {

class MaterialPropertyBlock {
public:
    float GetFloat(int32_t id) const { return Find(floats_, id, 0.0f); }
    float GetFloat(std::string_view name) const { return GetFloat(Shader::PropertyToID(name)); }
    void SetFloat(int32_t id, float value) { Store(floats_, id, value); }
    void SetFloat(std::string_view name, float value) { SetFloat(Shader::PropertyToID(name), value); }
    bool HasFloat(int32_t id) const { return Contains(floats_, id); }
    bool HasFloat(std::string_view name) const { return HasFloat(Shader::PropertyToID(name)); }

    int32_t GetInt(int32_t id) const { return Find(ints_, id, 0); }
    int32_t GetInt(std::string_view name) const { return GetInt(Shader::PropertyToID(name)); }
    void SetInt(int32_t id, int32_t value) { Store(ints_, id, value); }
    void SetInt(std::string_view name, int32_t value) { SetInt(Shader::PropertyToID(name), value); }
    bool HasInt(int32_t id) const { return Contains(ints_, id); }
    bool HasInt(std::string_view name) const { return HasInt(Shader::PropertyToID(name)); }

    Vector4 GetVector(int32_t id) const { return Find(vectors_, id, Vector4()); }
    Vector4 GetVector(std::string_view name) const { return GetVector(Shader::PropertyToID(name)); }
    void SetVector(int32_t id, const Vector4& value) { Store(vectors_, id, value); }
    void SetVector(std::string_view name, const Vector4& value) { SetVector(Shader::PropertyToID(name), value); }
    bool HasVector(int32_t id) const { return Contains(vectors_, id); }
    bool HasVector(std::string_view name) const { return HasVector(Shader::PropertyToID(name)); }

    Color GetColor(int32_t id) const { return GetVector(id); }
    Color GetColor(std::string_view name) const { return GetVector(name); }
    void SetColor(int32_t id, const Color& value) { SetVector(id, value); }
    void SetColor(std::string_view name, const Color& value) { SetVector(name, value); }
    bool HasColor(int32_t id) const { return HasVector(id); }
    bool HasColor(std::string_view name) const { return HasVector(name); }

    Ref<Texture> GetTexture(int32_t id) const { return Find(textures_, id, Ref<Texture>()); }
    Ref<Texture> GetTexture(std::string_view name) const { return GetTexture(Shader::PropertyToID(name)); }
    void SetTexture(int32_t id, Ref<Texture> texture) { Store(textures_, id, std::move(texture)); }
    void SetTexture(std::string_view name, Ref<Texture> texture) { SetTexture(Shader::PropertyToID(name), std::move(texture)); }
    bool HasTexture(int32_t id) const { return Contains(textures_, id); }
    bool HasTexture(std::string_view name) const { return HasTexture(Shader::PropertyToID(name)); }

    // A value of any type is stored under the id.
    bool HasProperty(int32_t id) const { return HasFloat(id) || HasInt(id) || HasVector(id) || HasTexture(id); }
    bool HasProperty(std::string_view name) const { return HasProperty(Shader::PropertyToID(name)); }

    // Forgets every value, keeping the storage.
    void Clear();
    bool isEmpty() const { return floats_.empty() && ints_.empty() && vectors_.empty() && textures_.empty(); }

private:
    template <class V>
    struct Entry {
        int32_t id;
        V value;
    };

    // The stored value of the id (const or not, as the entries are), or null.
    template <class Entries>
    static auto* Lookup(Entries& entries, int32_t id)
    {
        decltype(&entries.front().value) found = nullptr;
        for (auto& entry : entries) {
            if (entry.id == id) {
                found = &entry.value;
                break;
            }
        }
        return found;
    }

    template <class V>
    static V Find(const std::vector<Entry<V>>& entries, int32_t id, V none)
    {
        const V* value = Lookup(entries, id);
        return value ? *value : none;
    }

    template <class V>
    static bool Contains(const std::vector<Entry<V>>& entries, int32_t id)
    {
        return Lookup(entries, id) != nullptr;
    }

    template <class V>
    static void Store(std::vector<Entry<V>>& entries, int32_t id, V value)
    {
        if (V* stored = Lookup(entries, id)) {
            *stored = std::move(value);
            return;
        }
        if (!Shader::IsPropertyID(id)) {
            WarnUnknownID(id);
            return;
        }
        entries.push_back({id, std::move(value)});
    }

    static void WarnUnknownID(int32_t id);

    std::vector<Entry<float>> floats_;
    std::vector<Entry<int32_t>> ints_;
    std::vector<Entry<Vector4>> vectors_;
    std::vector<Entry<Ref<Texture>>> textures_;
};

}  // namespace Engine
