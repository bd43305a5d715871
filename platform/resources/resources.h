#pragma once
// Built-in resources: the read-only files the app ships with, in the folder
// Application::BuiltinResourcesPath() names. A resource is addressed by its
// path inside that folder without extension ("remote_config",
// "Spine2Frames/Spine2FrameConf"):
//   - a settings asset of type T is stored as "<path>.json";
//   - a text asset is the first of "<path>.txt", "<path>.json",
//     "<path>.bytes" that exists.
// Loading the same path and type again returns the same object while it is
// alive. A missing resource gives none and logs nothing (callers decide
// whether that is an error); a broken settings file gives none and logs an
// error naming the file; an error raised by the asset's own restore step is
// logged and the asset is kept with what was restored.
//
// Threading: main thread only.

#include <string_view>

#include "platform/engine/type.h"
#include "platform/resources/settings_asset.h"
#include "platform/resources/text_asset.h"

namespace Engine::Resources {

Ref<TextAsset> LoadText(std::string_view path);

// `type` must be SettingsAsset or derive from it and have a factory.
Ref<SettingsAsset> LoadSettings(const Type& type, std::string_view path);

template <class T>
Ref<T> Load(std::string_view path)
{
    if constexpr (std::is_base_of_v<SettingsAsset, T>) {
        return RefCast<T>(LoadSettings(TypeOf<T>(), path));
    } else {
        static_assert(std::is_same_v<T, TextAsset>, "resources hold settings assets and text assets");
        return LoadText(path);
    }
}

// Forgets every loaded resource (registered as a test reset).
void UnloadAll();

}  // namespace Engine::Resources
