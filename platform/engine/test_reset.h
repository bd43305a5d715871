#pragma once
// Test isolation: one call puts every process-wide static of the engine back
// to its start-up state, and later libraries add the resets of their own
// statics (singleton caches, pools, registries) to the same call.
//
// ResetEngineForTests tears the scenes down without running any callback
// (components of a finished test must not run into the next one), stops
// every routine, drops queued host messages and posted work, removes frame
// hooks, object templates and singleton slots, and resets time (a fresh
// SteadyClock), the application and screen facts (default PlayerOptions, not
// playing). Objects the test still holds stay readable; scene objects among
// them test as destroyed. Instance ids keep counting (they are never reused).
//
// Threading: main thread only, between frames.

#include <functional>
#include <string>

namespace Engine {

// Adds (or, for a name already registered, replaces) a reset. Registered
// resets run first, newest first, so a library's statics are cleared while
// the engine objects they refer to still exist. Safe from static initialisers.
void RegisterTestReset(std::string name, std::function<void()> reset);

void ResetEngineForTests();

}  // namespace Engine
