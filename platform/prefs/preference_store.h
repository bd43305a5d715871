#pragma once
// The persistent key-value preference store: int32, float32 and UTF-8 text
// values under UTF-8 keys, kept in one SQLite 3 database file (the format is
// described in docs/prefs.md).
//
// Durability: writes go into one open transaction that Save() commits; the
// destructor commits too. After Save() returns true, any store opened over
// the same file (in this process or another) sees every value; a crash
// before that loses only the changes made since the last Save() and leaves
// the file intact. Reads always see this store's own unsaved writes.
//
// Errors: the constructor throws when the file cannot be opened or is not a
// preference store. Later SQLite failures are logged at error level and the
// call degrades: getters return their default, writes are dropped, Save()
// returns false.
//
// Threading: not thread-safe; use one store from one thread (the engine's
// main thread). Every key and value is bound as a statement parameter, so
// any text is safe as a key.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace Engine {

class PreferenceStore {
public:
    // Opens or creates the database file. Throws Engine::ArgumentException for
    // an empty path (SQLite would quietly use a temporary file) and
    // std::runtime_error when the file cannot be opened, is not an SQLite
    // database, or holds a newer format version.
    explicit PreferenceStore(const std::string& path);
    // Commits unsaved writes (logging a failure) and closes the file.
    ~PreferenceStore();
    PreferenceStore(const PreferenceStore&) = delete;
    PreferenceStore& operator=(const PreferenceStore&) = delete;

    // The stored value, or defaultValue when the key is absent or holds a
    // value of another type.
    int32_t GetInt(std::string_view key, int32_t defaultValue = 0);
    float GetFloat(std::string_view key, float defaultValue = 0.0f);
    std::string GetString(std::string_view key, std::string_view defaultValue = {});

    // Stores the value under the key, replacing any value of any type.
    void SetInt(std::string_view key, int32_t value);
    // Bit-exact: -0.0f, denormals, infinities and NaN payloads survive.
    void SetFloat(std::string_view key, float value);
    void SetString(std::string_view key, std::string_view value);

    bool HasKey(std::string_view key);
    void DeleteKey(std::string_view key);
    void DeleteAll();

    // Commits every write since the last Save(). True when nothing is left
    // unsaved; false (after an error-level log) when the commit failed, in
    // which case a later Save() tries again if the changes are still pending.
    bool Save();

    const std::string& Path() const { return path_; }

private:
    struct Connection;

    std::string path_;
    std::unique_ptr<Connection> connection_;
};

}  // namespace Engine
