#pragma once
// ThreadSafeQueue<T>: a first-in first-out queue that any number of threads
// may fill and drain at once (the message session's main thread appends,
// its send thread takes). Items leave in the order they were appended;
// items appended by one thread keep that thread's order.
//
// It never blocks beyond its short internal lock: pair it with an event
// (manual_reset_event.h) to wait for items.
//
// Thread safety: every member may be called from any thread.
// Lifetime: items still queued are destroyed with the queue.

#include <cstddef>
#include <deque>
#include <mutex>
#include <utility>

namespace Engine {

template <class T>
class ThreadSafeQueue {
public:
    ThreadSafeQueue() = default;
    ThreadSafeQueue(const ThreadSafeQueue&) = delete;
    ThreadSafeQueue& operator=(const ThreadSafeQueue&) = delete;

    void Enqueue(T item)
    {
        std::lock_guard lock(mutex_);
        items_.push_back(std::move(item));
    }

    // Moves the oldest item into `item` and returns true; returns false and
    // leaves `item` alone when the queue is empty.
    bool TryDequeue(T& item)
    {
        std::lock_guard lock(mutex_);
        if (items_.empty()) return false;
        item = std::move(items_.front());
        items_.pop_front();
        return true;
    }

    // A snapshot: other threads may change it right after.
    std::size_t Count() const
    {
        std::lock_guard lock(mutex_);
        return items_.size();
    }

private:
    mutable std::mutex mutex_;
    std::deque<T> items_;  // guarded by mutex_
};

}  // namespace Engine
