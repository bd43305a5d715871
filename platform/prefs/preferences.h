#pragma once
// The process-wide preference store. The player opens it once at start-up
// over <data folder>/FileName and closes it at shutdown, which commits
// whatever was not saved yet. Services reach it through Store().
//
// Threading and lifetime: main thread only. The reference Store() returns
// stays valid until the next Open() or Close(). Close() doubles as the test
// hook that returns the process to its unopened state.

#include <string>
#include <string_view>

#include "platform/prefs/preference_store.h"

namespace Engine::Preferences {

// The database file's name inside the data folder.
inline constexpr std::string_view FileName = "preferences.db";

// Opens the store over the file, replacing (and closing) one already open.
// Throws as PreferenceStore's constructor does; the previous store then
// stays open.
void Open(const std::string& path);

// Commits unsaved writes and closes the store; does nothing when none is open.
void Close();

bool IsOpen();

// The open store. Throws Engine::InvalidOperationException when none is
// open, since every read or write would otherwise be lost without notice.
PreferenceStore& Store();

}  // namespace Engine::Preferences
