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
// everything the engine raises). Raising allocates nothing; adding and
// removing reuse the list's storage, so a listener that subscribes and
// unsubscribes every frame (even from inside a raise) stops allocating once
// the storage has grown.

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

    Event() = default;
    // A copy gets its own list with the same listeners (lists are never
    // shared between events).
    Event(const Event& other) { CopyListenersOf(other); }
    Event& operator=(const Event& other)
    {
        if (this != &other) CopyListenersOf(other);
        return *this;
    }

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
        const std::vector<Listener>& list = Current();
        auto found = std::find(list.rbegin(), list.rend(), listener);
        if (found == list.rend()) return false;
        RemoveAt(static_cast<size_t>(std::distance(found, list.rend()) - 1));
        return true;
    }

    // Removes the first-added occurrence of an equal listener; returns
    // whether there was one.
    bool RemoveFirstListener(const Listener& listener)
    {
        const std::vector<Listener>& list = Current();
        auto found = std::find(list.begin(), list.end(), listener);
        if (found == list.end()) return false;
        RemoveAt(static_cast<size_t>(std::distance(list.begin(), found)));
        return true;
    }

    void RemoveAllListeners() { Modify([](std::vector<Listener>& list) { list.clear(); }); }

    // Calls every listener of the snapshot; see the header comment. A
    // listener may destroy the event itself: after the first call only the
    // snapshot is touched.
    void Invoke(Args... args) const
    {
        const std::shared_ptr<Listeners> snapshot = listeners_;
        if (!snapshot) return;
        for (const Listener& listener : snapshot->items) {
            try {
                listener(args...);
            } catch (...) {
                Log::CurrentException();
            }
        }
        // Replaced during the raise, and held now only by the event as its
        // spare: the removed listeners go now, the storage stays.
        if (snapshot->retired && snapshot.use_count() == 2) snapshot->items.clear();
    }

    int32_t ListenerCount() const { return listeners_ ? static_cast<int32_t>(listeners_->items.size()) : 0; }

private:
    struct Listeners {
        std::vector<Listener> items;
        // Replaced while a raise held it; kept (by the event only) as spare.
        bool retired = false;
    };

    const std::vector<Listener>& Current() const
    {
        static const std::vector<Listener> empty;
        return listeners_ ? listeners_->items : empty;
    }

    void CopyListenersOf(const Event& other)
    {
        spare_.reset();
        listeners_.reset();
        if (other.ListenerCount() > 0) listeners_ = std::make_shared<Listeners>(Listeners{other.Current(), false});
    }

    // In place while no raise holds the list. Otherwise copy on write: a
    // raise in progress keeps iterating the list it took, and the change
    // goes into a copy, written into the spare storage when no raise holds
    // that; the replaced list becomes the spare. So steady adding and
    // removing, during raises too, stops allocating once both have grown.
    template <class Change>
    void Modify(Change change)
    {
        if (listeners_ && listeners_.use_count() == 1) {
            change(listeners_->items);
            return;
        }
        std::shared_ptr<Listeners> next =
            spare_ && spare_.use_count() == 1 ? std::move(spare_) : std::make_shared<Listeners>();
        next->retired = false;
        const std::vector<Listener>& current = Current();
        next->items.assign(current.begin(), current.end());
        change(next->items);
        if (listeners_) {
            listeners_->retired = true;
            spare_ = std::move(listeners_);
        }
        listeners_ = std::move(next);
    }

    void RemoveAt(size_t index)
    {
        Modify([index](std::vector<Listener>& list) { list.erase(list.begin() + static_cast<std::ptrdiff_t>(index)); });
    }

    // Null until the first listener is added.
    std::shared_ptr<Listeners> listeners_;
    std::shared_ptr<Listeners> spare_;
};

}  // namespace Engine
