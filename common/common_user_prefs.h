#pragma once
// Static facade over the process-wide preference store for the game code:
// int32, float32 and text values under text keys.
//
// Threading and lifetime: main thread only. Every call needs the store
// opened at start-up (Engine::Preferences::Open) and throws
// Engine::InvalidOperationException otherwise.

#include <cstdint>
#include <string>
#include <string_view>

namespace Common {

class CommonUserPrefs {
public:
    CommonUserPrefs() = delete;

    static void SetInt(std::string_view key, int32_t value);
    static void SetFloat(std::string_view key, float value);
    static void SetString(std::string_view key, std::string_view value);

    // The stored value, or defaultValue when the key is absent (or holds a
    // value of another type).
    static int32_t GetInt(std::string_view key, int32_t defaultValue = 0);
    static float GetFloat(std::string_view key, float defaultValue = 0.0f);
    static std::string GetString(std::string_view key, std::string_view defaultValue = {});

    static bool HasKey(std::string_view key);
    static void DeleteKey(std::string_view key);
    static void DeleteAll();

    // Does nothing: the store commits on its own Save() and at shutdown.
    static void Save();
};

}  // namespace Common
