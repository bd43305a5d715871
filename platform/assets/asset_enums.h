#pragma once
// Enumerations of the asset-package manager: how packages are served, the
// status of an asynchronous operation and the cache clearing modes.
//
// The enumerator names appear in error texts and log lines, so they are
// stable; EnumName (platform/core/enum_name.h) gives them.
// Thread safety: plain values.

#include <cstdint>

#include "platform/core/enum_name.h"

namespace Engine::Assets {

// How a package is served.
enum class EPlayMode : int32_t {
    EditorSimulate = 0,  // editor-only; refused in the app
    Offline = 1,         // built-in files only
    Host = 2,            // built-in files, then a verified cache filled from the content server
    Web = 3,             // the content server only
    Custom = 4,          // no built-in meaning; refused
};

enum class EOperationStatus : int32_t {
    None = 0,
    Processing = 1,
    Succeed = 2,
    Failed = 3,
};

// True for Succeed and Failed.
constexpr bool IsDoneStatus(EOperationStatus status)
{
    return status == EOperationStatus::Succeed || status == EOperationStatus::Failed;
}

enum class EClearMode : int32_t {
    // Removes the cached bundle files that the active manifest no longer lists.
    ClearUnusedBundleFiles = 0,
};

}  // namespace Engine::Assets

ENGINE_ENUM_NAMES(Engine::Assets::EPlayMode, {Engine::Assets::EPlayMode::EditorSimulate, "EditorSimulate"},
                  {Engine::Assets::EPlayMode::Offline, "Offline"}, {Engine::Assets::EPlayMode::Host, "Host"},
                  {Engine::Assets::EPlayMode::Web, "Web"}, {Engine::Assets::EPlayMode::Custom, "Custom"})

ENGINE_ENUM_NAMES(Engine::Assets::EOperationStatus, {Engine::Assets::EOperationStatus::None, "None"},
                  {Engine::Assets::EOperationStatus::Processing, "Processing"},
                  {Engine::Assets::EOperationStatus::Succeed, "Succeed"},
                  {Engine::Assets::EOperationStatus::Failed, "Failed"})

ENGINE_ENUM_NAMES(Engine::Assets::EClearMode,
                  {Engine::Assets::EClearMode::ClearUnusedBundleFiles, "ClearUnusedBundleFiles"})
