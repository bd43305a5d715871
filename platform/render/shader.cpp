/*
 * Keeps two process-wide tables: property names to integer ids, and shader names to declared
 * shaders. Find looks in the shader table first and falls back to the built-in list, declaring a
 * match through Create. Create turns each property name into an id and stores it beside the
 * property, so later lookups compare integers. The id table is guarded by a mutex and only grows,
 * while the shader table has no lock and is emptied by a test reset.
 */
#include "platform/render/shader.h"

#include <fmt/format.h>

#include <algorithm>
#include <atomic>
#include <map>
#include <mutex>
#include <span>
#include <string>
#include <unordered_map>

#include "platform/core/exceptions.h"
#include "platform/engine/test_reset.h"

namespace Engine {

namespace {

// Being transparent, together with std::equal_to<>, lets find take a string_view without building
// a std::string for each lookup.
struct NameHash {
    using is_transparent = void;
    size_t operator()(std::string_view name) const noexcept { return std::hash<std::string_view>{}(name); }
};

struct PropertyIds {
    std::mutex mutex;
    std::unordered_map<std::string, int32_t, NameHash, std::equal_to<>> byName;
    // The highest id handed out so far; atomic so that IsPropertyID can read it without the mutex.
    std::atomic<int32_t> count{0};
};

PropertyIds& Ids()
{
    static auto* ids = new PropertyIds();  // never destroyed: ids outlive every static that keeps one
    return *ids;
}

std::map<std::string, Ref<Shader>, std::less<>>& Shaders()
{
    static auto* shaders = new std::map<std::string, Ref<Shader>, std::less<>>();  // never destroyed
    return *shaders;
}

// The comma expression turns the registration into a static initialiser. Only shaders are cleared:
// ids stay, so one cached in a static keeps its meaning.
[[maybe_unused]] const bool kResetRegistered = (RegisterTestReset("render.shaders", [] { Shaders().clear(); }), true);

using T = ShaderPropertyType;
using BuiltinProperty = std::pair<std::string_view, ShaderPropertyType>;

constexpr BuiltinProperty kUIProperties[] = {{"_MainTex", T::Texture}, {"_Color", T::Color}};
constexpr BuiltinProperty kETC1Properties[] = {{"_MainTex", T::Texture}, {"_AlphaTex", T::Texture}, {"_Color", T::Color}};
constexpr BuiltinProperty kDistanceFieldProperties[] = {
    {"_MainTex", T::Texture},        {"_FaceColor", T::Color},        {"_FaceDilate", T::Range},
    {"_OutlineSoftness", T::Range},  {"_OutlineColor", T::Color},     {"_OutlineWidth", T::Range},
    {"_UnderlayColor", T::Color},    {"_UnderlayOffsetX", T::Range},  {"_UnderlayOffsetY", T::Range},
    {"_UnderlayDilate", T::Range},   {"_UnderlaySoftness", T::Range},
};
constexpr BuiltinProperty kTintedProperties[] = {{"_MainTex", T::Texture}, {"_TintColor", T::Color}};
constexpr BuiltinProperty kAtlasSkeletonProperties[] = {
    {"_BaseMap", T::Texture}, {"_FrameInfoMap", T::Texture}, {"_FrameIndex", T::Int}, {"_AtlasPixel", T::Int},
    {"_Surface", T::Float},   {"_Blend", T::Float},          {"_SrcBlend", T::Float}, {"_DstBlend", T::Float},
    {"_SrcBlendAlpha", T::Float}, {"_DstBlendAlpha", T::Float},
};

struct BuiltinShader {
    std::string_view name;
    std::span<const BuiltinProperty> properties;
};

// The shaders the engine ships (documented in docs/render.md).
constexpr BuiltinShader kBuiltinShaders[] = {
    {"UI/Default", kUIProperties},
    {"UI/DefaultETC1", kETC1Properties},
    {"UI/Default Font", kUIProperties},
    {"UI/Gray", kUIProperties},
    {"UI/Distance Field", kDistanceFieldProperties},
    {"UI/Distance Field Gray", kDistanceFieldProperties},
    {"Particles/Tinted", kTintedProperties},
    {"FrameAnimation/Grid Atlas", kUIProperties},
    {"FrameAnimation/Atlas Skeleton", kAtlasSkeletonProperties},
};

const BuiltinShader* FindBuiltin(std::string_view name)
{
    for (const BuiltinShader& builtin : kBuiltinShaders) {
        if (builtin.name == name) return &builtin;
    }
    return nullptr;
}

}  // namespace

int32_t Shader::PropertyToID(std::string_view name)
{
    PropertyIds& ids = Ids();
    std::lock_guard lock(ids.mutex);
    auto found = ids.byName.find(name);
    if (found != ids.byName.end()) return found->second;
    // Ids run 1, 2, 3 in order of first request, so 0 is never issued. A relaxed load is enough
    // because writers hold the mutex.
    const int32_t id = ids.count.load(std::memory_order_relaxed) + 1;
    ids.byName.emplace(std::string(name), id);
    // Stored after the name is in the map, so an emplace that throws leaves the count unchanged.
    ids.count.store(id, std::memory_order_release);
    return id;
}

bool Shader::IsPropertyID(int32_t id) { return id >= 1 && id <= Ids().count.load(std::memory_order_acquire); }

Ref<Shader> Shader::Find(std::string_view name)
{
    auto& shaders = Shaders();
    // A declaration made by Create wins over a built-in of the same name. An entry whose shader
    // has been destroyed counts as absent: a built-in is then declared afresh, and another name
    // gives none.
    if (auto found = shaders.find(name); found != shaders.end() && found->second) return found->second;
    const BuiltinShader* builtin = FindBuiltin(name);
    if (!builtin) return {};
    std::vector<ShaderProperty> properties;
    for (const auto& [propertyName, type] : builtin->properties) {
        properties.push_back({std::string(propertyName), type});
    }
    return Create(std::string(name), std::move(properties));
}

Ref<Shader> Shader::Create(std::string name, std::vector<ShaderProperty> properties)
{
    if (name.empty()) throw ArgumentException("A shader needs a name", "name");
    Ref<Shader> shader = NewObject<Shader>();
    for (ShaderProperty& property : properties) {
        const int32_t id = PropertyToID(property.name);
        // Equal names share one id, so comparing ids finds repeated names. A throw here comes
        // before the shader table is touched, so an earlier declaration of the same shader stays
        // in place, though ids registered so far remain.
        if (shader->FindPropertyIndex(id) >= 0) {
            throw ArgumentException(
                fmt::format("Shader \"{}\" declares the property \"{}\" twice", name, property.name), "properties");
        }
        shader->properties_.push_back({std::move(property), id});
    }
    shader->Name(name);
    Shaders().insert_or_assign(std::move(name), shader);
    return shader;
}

// Searches in declaration order: for a shader declaring _MainTex and then _Color, the id of _Color
// gives 1.
int32_t Shader::FindPropertyIndex(int32_t id) const
{
    auto found = std::find_if(properties_.begin(), properties_.end(),
                              [id](const Declared& declared) { return declared.id == id; });
    return found == properties_.end() ? -1 : static_cast<int32_t>(found - properties_.begin());
}

// The shared range check of the three getters below. It also refuses the -1 that FindPropertyIndex
// returns for a missing property, so callers test for that first.
const Shader::Declared& Shader::At(int32_t index) const
{
    if (index < 0 || index >= GetPropertyCount()) {
        throw ArgumentOutOfRangeException(
            fmt::format("Property index {} is outside the {} properties of shader \"{}\"", index,
                        GetPropertyCount(), Name()),
            "index");
    }
    return properties_[static_cast<size_t>(index)];
}

const std::string& Shader::GetPropertyName(int32_t index) const { return At(index).property.name; }
ShaderPropertyType Shader::GetPropertyType(int32_t index) const { return At(index).property.type; }
int32_t Shader::GetPropertyNameId(int32_t index) const { return At(index).id; }

}  // namespace Engine
