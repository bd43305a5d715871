#pragma once
// The engine's exception boundary: every callback the engine dispatches
// (lifecycle callbacks, frame hooks, host messages, named messages) runs
// through InvokeGuarded, so an exception is logged at error level (type and
// what()) and the caller goes on with the next callback.

#include <utility>

#include "platform/core/log.h"

namespace Engine::Detail {

template <class Callback>
void InvokeGuarded(Callback&& callback) noexcept
{
    try {
        std::forward<Callback>(callback)();
    } catch (...) {
        Log::CurrentException();
    }
}

}  // namespace Engine::Detail
