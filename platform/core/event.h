#pragma once
// Event<Args...>: a multicast event of Delegate<void(Args...)> listeners,
// the one event type of the engine and its users (Event<> for an argument-
// less event, Event<bool> for one with a flag, a static Event<> member for
// process-wide notifications).
//
// Raising (Invoke) calls the listeners in the order they were added, over
// a snapshot taken when the raise starts: adding, removing or removing all
// listeners during a raise is safe and takes effect from the next raise.
// Each listener call is a dispatch boundary: an exception it throws is
// logged at error level and the remaining listeners still run.
//
// The same listener may be added more than once and is then called once
// per addition. RemoveListener removes its last-added occurrence,
// RemoveFirstListener its first.
//
// Thread safety: none; an event belongs to one thread (the main thread for
// everything the engine raises). Raising allocates nothing.

#include "platform/core/delegate.h"
#include "platform/core/log.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <vector>

namespace Engine {

template <class... Args>
class Event {
public:
    using Listener = Delegate<void(Args...)>;

    // An unset listener is ignored.
    void AddListener(Listener listener)
    {
        if (!listener) return;
        Modify([&](std::vector<Listener>& list) { list.push_back(std::move(listener)); });
    }

    // Removes the last-added occurrence of an equal listener; returns whether
    // there was one.
    bool RemoveListener(const Listener& listener)
    {
        auto found = std::find(listeners_->rbegin(), listeners_->rend(), listener);
        if (found == listeners_->rend()) return false;
        RemoveAt(static_cast<size_t>(std::distance(found, listeners_->rend()) - 1));
        return true;
    }

    // Removes the first-added occurrence of an equal listener; returns
    // whether there was one.
    bool RemoveFirstListener(const Listener& listener)
    {
        auto found = std::find(listeners_->begin(), listeners_->end(), listener);
        if (found == listeners_->end()) return false;
        RemoveAt(static_cast<size_t>(std::distance(listeners_->begin(), found)));
        return true;
    }

    void RemoveAllListeners() { listeners_ = EmptyList(); }

    // Calls every listener of the snapshot; see the header comment.
    void Invoke(Args... args) const
    {
        std::shared_ptr<const std::vector<Listener>> snapshot = listeners_;
        for (const Listener& listener : *snapshot) {
            try {
                listener(args...);
            } catch (...) {
                Log::CurrentException();
            }
        }
    }

    int32_t ListenerCount() const { return static_cast<int32_t>(listeners_->size()); }

private:
    static std::shared_ptr<const std::vector<Listener>> EmptyList()
    {
        static const auto empty = std::make_shared<const std::vector<Listener>>();
        return empty;
    }

    // Copy on write: a raise in progress keeps iterating the list it took.
    template <class Change>
    void Modify(Change change)
    {
        auto copy = std::make_shared<std::vector<Listener>>(*listeners_);
        change(*copy);
        listeners_ = std::move(copy);
    }

    void RemoveAt(size_t index)
    {
        Modify([index](std::vector<Listener>& list) { list.erase(list.begin() + static_cast<std::ptrdiff_t>(index)); });
    }

    std::shared_ptr<const std::vector<Listener>> listeners_ = EmptyList();
};

}  // namespace Engine
