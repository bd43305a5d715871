#pragma once
// What a resumable routine (routine.h) can wait on besides another routine:
// one frame, a predicate, or any operation that reports completion through
// IsDone(). Tasks (task.h) are operations too.
//
// These are plain values, built in the co_await expression and kept in the
// waiting routine's frame until it resumes. Main thread only.

#include <concepts>
#include <functional>
#include <utility>

namespace Engine {

// `co_await NextFrame{};` resumes in the routine step of the next frame.
struct NextFrame {};

// `co_await WaitUntil(predicate);` behaves exactly like
// `while (!predicate()) co_await NextFrame{};`: the predicate is asked at
// once, and then once per frame in the routine step until it answers true.
struct WaitUntil {
    explicit WaitUntil(std::function<bool()> predicate) : predicate(std::move(predicate)) {}
    std::function<bool()> predicate;
};

// Anything whose completion can be polled: asset-manager operations, web
// requests, tasks. Waiting on one that is already done continues at once;
// otherwise the waiter resumes in a later frame, after it is done.
template <class T>
concept Operation = requires(const T& operation) {
    { operation.IsDone() } -> std::convertible_to<bool>;
};

namespace Detail {

// A type-erased completion poll, so waits allocate nothing.
struct WaitCheck {
    // Null: nothing to poll (a routine's next frame).
    bool (*isReady)(const void* target) = nullptr;
    const void* target = nullptr;

    bool IsReady() const { return isReady == nullptr || isReady(target); }

    template <Operation Op>
    static WaitCheck For(const Op& operation)
    {
        return {[](const void* target) { return static_cast<bool>(static_cast<const Op*>(target)->IsDone()); },
                &operation};
    }
};

}  // namespace Detail

}  // namespace Engine
