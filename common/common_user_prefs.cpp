/*
 * Forwards each call except Save() to the process-wide store, which is fetched through Store()
 * every time, so nothing is cached here and no call depends on an earlier one of this class.
 */
#include "common/common_user_prefs.h"

#include "platform/prefs/preferences.h"

namespace Common {

using Engine::Preferences::Store;

void CommonUserPrefs::SetInt(std::string_view key, int32_t value) { Store().SetInt(key, value); }
void CommonUserPrefs::SetFloat(std::string_view key, float value) { Store().SetFloat(key, value); }
void CommonUserPrefs::SetString(std::string_view key, std::string_view value) { Store().SetString(key, value); }

int32_t CommonUserPrefs::GetInt(std::string_view key, int32_t defaultValue)
{
    return Store().GetInt(key, defaultValue);
}
float CommonUserPrefs::GetFloat(std::string_view key, float defaultValue)
{
    return Store().GetFloat(key, defaultValue);
}
std::string CommonUserPrefs::GetString(std::string_view key, std::string_view defaultValue)
{
    return Store().GetString(key, defaultValue);
}

bool CommonUserPrefs::HasKey(std::string_view key) { return Store().HasKey(key); }
void CommonUserPrefs::DeleteKey(std::string_view key) { Store().DeleteKey(key); }
void CommonUserPrefs::DeleteAll() { Store().DeleteAll(); }

// A value set just before this call is not committed by it; only the store's own Save() or
// shutdown does that.
void CommonUserPrefs::Save() {}

}  // namespace Common
