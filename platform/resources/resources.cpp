/*
 * Turns resource paths into engine objects through a process-wide cache. A loader first asks the
 * cache, then reads a file under the built-in folder, creates and names the object, and caches it.
 * Failed loads are not cached, so the next call looks at the disk again.
 */
#include "platform/resources/resources.h"

#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>

#include "platform/core/log.h"
#include "platform/engine/application.h"
#include "platform/engine/test_reset.h"
#include "platform/resources/json_archive.h"

namespace Engine::Resources {

namespace {

// Keyed by (type full name, path): a path may hold both a text and a settings asset.
using CacheKey = std::pair<std::string, std::string>;

std::map<CacheKey, Ref<Object>>& Cache()
{
    static std::map<CacheKey, Ref<Object>> cache;
    return cache;
}

[[maybe_unused]] const bool resetRegistered = (RegisterTestReset("Engine.Resources", &UnloadAll), true);

std::optional<std::string> ReadFile(const std::filesystem::path& file)
{
    std::error_code error;
    // The error_code overload reports a file system error as false instead of throwing, so it
    // counts as a missing file.
    if (!std::filesystem::is_regular_file(file, error)) return std::nullopt;
    std::ifstream in(file, std::ios::binary);
    if (!in) return std::nullopt;
    std::ostringstream contents;
    // An empty file inserts nothing, and the result is an empty string, distinct from the nullopt
    // of a missing file.
    contents << in.rdbuf();
    return std::move(contents).str();
}

std::filesystem::path FileOf(std::string_view path, std::string_view extension)
{
    std::filesystem::path file(Application::BuiltinResourcesPath());
    // The extension is appended as text, so a dot in the path survives: "a.b" with ".json" gives
    // "a.b.json".
    file /= std::string(path) + std::string(extension);
    return file;
}

template <class T>
Ref<T> Cached(const CacheKey& key)
{
    auto it = Cache().find(key);
    if (it == Cache().end()) return {};
    Ref<T> cached = RefCast<T>(it->second);
    // An entry that no longer yields an object is dropped here, and the caller goes on to load the
    // file afresh.
    if (!cached) Cache().erase(it);
    return cached;
}

}  // namespace

Ref<TextAsset> LoadText(std::string_view path)
{
    CacheKey key{TypeOf<TextAsset>().FullName(), std::string(path)};
    if (Ref<TextAsset> cached = Cached<TextAsset>(key)) return cached;
    for (std::string_view extension : {".txt", ".json", ".bytes"}) {
        if (std::optional<std::string> contents = ReadFile(FileOf(path, extension))) {
            Ref<TextAsset> asset = NewObject<TextAsset>(std::move(*contents));
            asset->Name(std::filesystem::path(std::string(path)).filename().string());
            Cache()[key] = asset;
            return asset;
        }
    }
    return {};
}

Ref<SettingsAsset> LoadSettings(const Type& type, std::string_view path)
{
    if (!type.IsA(TypeOf<SettingsAsset>()) || !type.CanCreate()) {
        Log::Error("Resources: " + type.FullName() + " is not a creatable settings asset type");
        return {};
    }
    CacheKey key{type.FullName(), std::string(path)};
    if (Ref<SettingsAsset> cached = Cached<SettingsAsset>(key)) return cached;

    std::filesystem::path file = FileOf(path, ".json");
    std::optional<std::string> contents = ReadFile(file);
    if (!contents) return {};

    Ref<SettingsAsset> asset = RefCast<SettingsAsset>(type.CreateInstance());
    asset->Name(file.stem().string());
    try {
        JsonReadArchive archive(*contents, file.string());
        // This inner try swallows whatever the asset throws, even invalid_argument, so the outer
        // handler sees only failures to parse the file. If Serialize throws, OnAfterDeserialize is
        // skipped.
        try {
            asset->Serialize(archive);
            asset->OnAfterDeserialize();
        } catch (...) {
            // The asset's own restore step failed part-way: keep what it restored.
            Log::CurrentException();
        }
    } catch (const std::invalid_argument& error) {
        Log::Error(std::string("Resources: cannot read settings asset: ") + error.what());
        DestroyImmediate(asset);
        return {};
    }
    // A partly restored asset is cached too, so later calls return it without another attempt.
    Cache()[key] = asset;
    return asset;
}

void UnloadAll() { Cache().clear(); }

}  // namespace Engine::Resources
