#pragma once
// Delegate<R(Args...)>: a callable with an identity, so that a listener can
// be removed again by handing over "the same" delegate.
//
// Identity:
//   Delegate(&Free)                  equal to every delegate of the same
//                                    free or static function
//   Delegate(object, &Type::Method)  equal when both the object and the
//                                    member function are the same
//   Delegate(callable)               a lambda or std::function gets an
//                                    identity of its own on construction;
//                                    it is equal only to its copies
//   Delegate()                       unset; equal to other unset delegates
//
// Invoking goes through a shared copy of the target, so a delegate may be
// reassigned or destroyed by the very call it is making (a one-shot callback
// clearing itself) without pulling the running function from under it.
// InvokeIfSet gives plain std::function members the same discipline.
//
// Lifetime: a member-function delegate holds a bare object pointer; the
// object must outlive every call, so long-lived subscriptions are removed
// when the object goes away. Captured state lives as long as any copy.
// Thread safety: like std::function; copies may be used on different
// threads, one delegate is not for concurrent assignment and use.

#include <array>
#include <atomic>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <type_traits>
#include <typeinfo>
#include <utility>

namespace Engine {

namespace DelegateDetail {

// What makes two delegates equal. A function or member function pointer is
// compared by its bytes together with its type; a callable by its id.
struct Identity {
    const void* target = nullptr;
    const std::type_info* functionType = nullptr;
    std::array<unsigned char, 2 * sizeof(void*)> functionBytes{};
    uint64_t callableId = 0;

    template <class Pointer>
    static Identity Of(const void* target, Pointer function)
    {
        static_assert(sizeof(Pointer) <= sizeof(functionBytes), "unexpected member pointer size");
        Identity identity;
        identity.target = target;
        identity.functionType = &typeid(Pointer);
        std::memcpy(identity.functionBytes.data(), &function, sizeof(Pointer));
        return identity;
    }

    static Identity Unique()
    {
        static std::atomic<uint64_t> lastId{0};
        Identity identity;
        identity.callableId = lastId.fetch_add(1, std::memory_order_relaxed) + 1;
        return identity;
    }

    friend bool operator==(const Identity& a, const Identity& b)
    {
        bool sameType = a.functionType == b.functionType ||
                        (a.functionType != nullptr && b.functionType != nullptr && *a.functionType == *b.functionType);
        return a.target == b.target && sameType && a.functionBytes == b.functionBytes &&
               a.callableId == b.callableId;
    }
};

template <class T>
struct IsStdFunction : std::false_type {};
template <class S>
struct IsStdFunction<std::function<S>> : std::true_type {};

}  // namespace DelegateDetail

template <class Signature>
class Delegate;

template <class R, class... Args>
class Delegate<R(Args...)> {
public:
    using Function = std::function<R(Args...)>;

    Delegate() = default;
    Delegate(std::nullptr_t) {}

    // A free or static function; a null pointer gives an unset delegate.
    Delegate(R (*function)(Args...))
    {
        if (function == nullptr) return;
        call_ = std::make_shared<const Function>(function);
        identity_ = DelegateDetail::Identity::Of(nullptr, function);
    }

    // A member function of an object; a null object or method gives an
    // unset delegate.
    template <class T, class Method>
        requires std::is_member_function_pointer_v<Method> && std::is_invocable_r_v<R, Method, T*, Args...>
    Delegate(T* object, Method method)
    {
        if (object == nullptr || method == nullptr) return;
        call_ = std::make_shared<const Function>(
            [object, method](Args... args) -> R { return std::invoke(method, object, std::forward<Args>(args)...); });
        identity_ = DelegateDetail::Identity::Of(static_cast<const void*>(object), method);
    }

    // Any other callable, with an identity of its own; an empty
    // std::function gives an unset delegate.
    template <class Callable>
        requires(!std::same_as<std::remove_cvref_t<Callable>, Delegate> &&
                 !std::is_pointer_v<std::remove_cvref_t<Callable>> &&
                 !std::is_function_v<std::remove_cvref_t<Callable>> &&
                 std::is_invocable_r_v<R, std::remove_cvref_t<Callable>&, Args...>)
    Delegate(Callable&& callable)
    {
        if constexpr (DelegateDetail::IsStdFunction<std::remove_cvref_t<Callable>>::value) {
            if (!callable) return;
        }
        call_ = std::make_shared<const Function>(std::forward<Callable>(callable));
        identity_ = DelegateDetail::Identity::Unique();
    }

    explicit operator bool() const noexcept { return call_ != nullptr; }

    // Throws std::bad_function_call when unset.
    R operator()(Args... args) const
    {
        std::shared_ptr<const Function> call = call_;  // survives reassignment of *this
        if (!call) throw std::bad_function_call();
        return (*call)(std::forward<Args>(args)...);
    }

    friend bool operator==(const Delegate& a, const Delegate& b) { return a.identity_ == b.identity_; }

private:
    std::shared_ptr<const Function> call_;
    DelegateDetail::Identity identity_;
};

// Calls a std::function member when it is set, through a copy, so the call
// may reassign or clear the member. Returns whether it was called.
template <class... Params, class... Args>
bool InvokeIfSet(const std::function<void(Params...)>& callback, Args&&... args)
{
    if (!callback) return false;
    std::function<void(Params...)> call = callback;
    call(std::forward<Args>(args)...);
    return true;
}

}  // namespace Engine
