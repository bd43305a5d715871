#pragma once
// SingletonTable: the process-wide slots behind scene singletons and
// settings-asset singletons, keyed by the singleton class's full type name.
// It lives in the engine core library so that code modules loaded at run
// time share one table with the app instead of each keeping its own copy of
// a template's static.
//
// Threading: main thread only. A slot reference stays valid for the whole
// process (slots are never removed; Clear empties them).

#include <string_view>

#include "platform/engine/object.h"

namespace Engine {

class SingletonTable {
public:
    // The slot for that full type name, created empty on first use.
    static Ref<Object>& Slot(std::string_view fullName);
    // Test-only: empties every slot.
    static void ResetForTests();
};

}  // namespace Engine
