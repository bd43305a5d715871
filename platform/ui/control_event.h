#pragma once
// ControlEvent<Args...>: the event a UI control raises (a button's click).
// It has two kinds of listeners: those defined by the control's data (wired
// when the control is built from its template or loaded, the "persistent"
// ones) and those code adds at run time. Invoke calls the data-defined
// listeners first, then the code-added ones, each kind in the order added.
//
// Invoke works on a snapshot of both lists taken when it starts, so a
// listener may add or remove listeners (they take effect from the next
// raise). Each listener call is a dispatch boundary: what it throws is
// logged at error level and the remaining listeners still run.
//
// Removing by delegate takes out the last-added equal listener (see
// delegate.h for equality); RemoveAllListeners removes the code-added ones
// only, as data-defined ones belong to the control's data.
//
// Threading: main thread only. Raising allocates nothing.

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/core/delegate.h"
#include "platform/core/log.h"

namespace Engine::UI {

template <class... Args>
class ControlEvent {
public:
    using Listener = Delegate<void(Args...)>;

    // Code-added listeners; an unset one is ignored.
    void AddListener(Listener listener) { Add(&Lists::runtime, std::move(listener)); }
    bool RemoveListener(const Listener& listener) { return Remove(&Lists::runtime, listener); }
    void RemoveAllListeners()
    {
        Modify([](Lists& lists) { lists.runtime.clear(); });
    }

    // Data-defined listeners; an unset one is ignored.
    void AddPersistentListener(Listener listener) { Add(&Lists::persistent, std::move(listener)); }
    bool RemovePersistentListener(const Listener& listener) { return Remove(&Lists::persistent, listener); }
    int32_t GetPersistentEventCount() const { return static_cast<int32_t>(lists_->persistent.size()); }

    // Both kinds together.
    int32_t ListenerCount() const { return static_cast<int32_t>(lists_->persistent.size() + lists_->runtime.size()); }

    void Invoke(Args... args) const
    {
        std::shared_ptr<const Lists> snapshot = lists_;
        for (const Listener& listener : snapshot->persistent) Call(listener, args...);
        for (const Listener& listener : snapshot->runtime) Call(listener, args...);
    }

private:
    struct Lists {
        std::vector<Listener> persistent;
        std::vector<Listener> runtime;
    };

    static void Call(const Listener& listener, Args... args)
    {
        try {
            listener(args...);
        } catch (...) {
            Log::CurrentException();
        }
    }

    // Copy on write: a raise in progress keeps the lists it took.
    template <class Change>
    void Modify(Change change)
    {
        auto copy = std::make_shared<Lists>(*lists_);
        change(*copy);
        lists_ = std::move(copy);
    }

    void Add(std::vector<Listener> Lists::*kind, Listener listener)
    {
        if (!listener) return;
        Modify([&](Lists& lists) { (lists.*kind).push_back(std::move(listener)); });
    }

    bool Remove(std::vector<Listener> Lists::*kind, const Listener& listener)
    {
        const std::vector<Listener>& list = (*lists_).*kind;
        for (size_t i = list.size(); i-- > 0;) {
            if (list[i] == listener) {
                Modify([&](Lists& lists) { (lists.*kind).erase((lists.*kind).begin() + static_cast<std::ptrdiff_t>(i)); });
                return true;
            }
        }
        return false;
    }

    std::shared_ptr<const Lists> lists_ = std::make_shared<const Lists>();
};

}  // namespace Engine::UI
