#pragma once
// Handles to engine objects.
//
// Ref<T> is a strong, intrusive reference: it keeps the object's memory alive
// (destroyed objects stay readable while referenced) and tests the engine's
// way: `explicit operator bool` is true only for a non-null, not destroyed
// object, and `==` treats every "none" alike (null and destroyed refs are all
// equal to each other and to nullptr; otherwise identity decides).
// HasReference() is the raw test "holds a pointer at all". `->` and Get()
// still reach a destroyed object's memory.
//
// T may be an engine class or an interface an engine class implements
// (a polymorphic class not derived from Object); RefCast converts between
// them with dynamic_cast.
//
// WeakRef<T> remembers an instance id and looks the object up again in the
// object registry on Lock(), so caches never keep an object alive; Lock()
// answers none once the object is destroyed or freed.
//
// Ref has no std::hash: engine equality lets two different destroyed objects
// compare equal, which no hash can follow. Key maps by InstanceID(), or use
// RefSet / RefMap, which compare by identity.
//
// Threading: copying and dropping refs is safe from any thread (the count is
// atomic); everything else about engine objects is main-thread only. The last
// drop frees the object on the thread that made it.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <type_traits>
#include <unordered_map>
#include <unordered_set>
#include <utility>

namespace Engine {

class Object;

template <class T>
class Ref;

namespace Detail {

// Defined inline in object.h once Object is complete.
inline void RetainObject(const Object* object) noexcept;
inline void ReleaseObject(const Object* object) noexcept;
inline bool IsObjectAlive(const Object* object) noexcept;
inline int32_t InstanceIdOf(const Object* object) noexcept;
// The registry's live object with this id, retained, or null.
Object* AcquireLiveObject(int32_t instanceId) noexcept;

template <class T>
Object* AsObject(T* pointer) noexcept
{
    if constexpr (std::is_base_of_v<Object, T>) {
        return const_cast<Object*>(static_cast<const Object*>(pointer));
    } else {
        static_assert(std::is_polymorphic_v<T>, "Ref<T> needs an engine class or a polymorphic interface");
        return const_cast<Object*>(dynamic_cast<const Object*>(pointer));
    }
}

struct AdoptTag {};

}  // namespace Detail

template <class T>
class Ref {
public:
    using element_type = T;

    Ref() noexcept = default;
    Ref(std::nullptr_t) noexcept {}  // NOLINT: implicit like a pointer

    // From a raw pointer to an object already owned by refs (e.g. `this`).
    // A pointer to something that is not an engine object gives none.
    explicit Ref(T* pointer) noexcept : object_(pointer ? Detail::AsObject(pointer) : nullptr)
    {
        pointer_ = object_ ? pointer : nullptr;
        Retain();
    }

    Ref(const Ref& other) noexcept : pointer_(other.pointer_), object_(other.object_) { Retain(); }
    Ref(Ref&& other) noexcept
        : pointer_(std::exchange(other.pointer_, nullptr)), object_(std::exchange(other.object_, nullptr))
    {
    }

    template <class U>
        requires std::is_convertible_v<U*, T*>
    Ref(const Ref<U>& other) noexcept : pointer_(other.pointer_), object_(other.object_)  // NOLINT
    {
        Retain();
    }

    template <class U>
        requires std::is_convertible_v<U*, T*>
    Ref(Ref<U>&& other) noexcept  // NOLINT
        : pointer_(std::exchange(other.pointer_, nullptr)), object_(std::exchange(other.object_, nullptr))
    {
    }

    ~Ref() { Drop(); }

    Ref& operator=(Ref other) noexcept
    {
        std::swap(pointer_, other.pointer_);
        std::swap(object_, other.object_);
        return *this;
    }

    // A new reference to `object` seen as `pointer`, for a caller that
    // already holds both views of one engine object (the component lookups),
    // so no cast is needed to find the object behind an interface.
    static Ref Of(T* pointer, Object* object) noexcept
    {
        if (object) Detail::RetainObject(object);
        return Ref(Detail::AdoptTag{}, pointer, object);
    }

    // Non-null and not destroyed.
    explicit operator bool() const noexcept { return object_ != nullptr && Detail::IsObjectAlive(object_); }
    // Holds a pointer, destroyed or not.
    bool HasReference() const noexcept { return object_ != nullptr; }

    T* Get() const noexcept { return pointer_; }
    T* operator->() const noexcept { return pointer_; }
    T& operator*() const noexcept { return *pointer_; }
    // The same object seen as an engine object (interfaces included).
    Object* GetObject() const noexcept { return object_; }

    void Reset() noexcept { Ref().Swap(*this); }
    void Swap(Ref& other) noexcept
    {
        std::swap(pointer_, other.pointer_);
        std::swap(object_, other.object_);
    }

private:
    template <class U>
    friend class Ref;
    template <class U>
    friend class WeakRef;

    Ref(Detail::AdoptTag, T* pointer, Object* object) noexcept : pointer_(pointer), object_(object) {}

    void Retain() const noexcept
    {
        if (object_) Detail::RetainObject(object_);
    }
    void Drop() noexcept
    {
        if (object_) Detail::ReleaseObject(std::exchange(object_, nullptr));
        pointer_ = nullptr;
    }

    T* pointer_ = nullptr;
    Object* object_ = nullptr;
};

// Engine equality: none (null or destroyed) equals none; otherwise identity.
template <class A, class B>
bool operator==(const Ref<A>& a, const Ref<B>& b) noexcept
{
    const bool aLive = static_cast<bool>(a);
    const bool bLive = static_cast<bool>(b);
    if (!aLive || !bLive) return aLive == bLive;
    return a.GetObject() == b.GetObject();
}

template <class A>
bool operator==(const Ref<A>& a, std::nullptr_t) noexcept
{
    return !a;
}

// Against a raw pointer (typically `this`), with the same none rule.
template <class A, class B>
    requires std::is_base_of_v<Object, B>
bool operator==(const Ref<A>& a, const B* b) noexcept
{
    const Object* object = b;
    const bool bLive = object != nullptr && Detail::IsObjectAlive(object);
    const bool aLive = static_cast<bool>(a);
    if (!aLive || !bLive) return aLive == bLive;
    return a.GetObject() == object;
}

// dynamic_cast on the stored object: base classes and interfaces match.
// Keeps a destroyed object's reference (HasReference stays true) when the
// class matches.
template <class T, class U>
Ref<T> RefCast(const Ref<U>& from) noexcept
{
    if constexpr (std::is_convertible_v<U*, T*>) {
        return Ref<T>(from);
    } else {
        return Ref<T>(dynamic_cast<T*>(from.Get()));
    }
}

// Looks its object up by instance id; never keeps it alive.
template <class T>
class WeakRef {
public:
    WeakRef() noexcept = default;
    WeakRef(std::nullptr_t) noexcept {}  // NOLINT
    template <class U>
        requires std::is_convertible_v<U*, T*>
    WeakRef(const Ref<U>& object) noexcept  // NOLINT: implicit like weak_ptr from shared_ptr
        : instanceId_(object.GetObject() ? Detail::InstanceIdOf(object.GetObject()) : 0)
    {
    }

    // The object while it is alive (not destroyed), else none.
    Ref<T> Lock() const noexcept
    {
        if (instanceId_ == 0) return {};
        Object* object = Detail::AcquireLiveObject(instanceId_);
        if (!object) return {};
        Ref<Object> owner(Detail::AdoptTag{}, object, object);
        if constexpr (std::is_same_v<T, Object>) {
            return owner;
        } else {
            return Ref<T>(dynamic_cast<T*>(object));
        }
    }

    bool Expired() const noexcept { return !Lock(); }
    int32_t InstanceID() const noexcept { return instanceId_; }
    void Reset() noexcept { instanceId_ = 0; }

private:
    int32_t instanceId_ = 0;
};

// Identity (not engine equality) for hashed containers of refs.
struct RefIdentityHash {
    template <class T>
    size_t operator()(const Ref<T>& ref) const noexcept
    {
        return std::hash<const void*>{}(ref.GetObject());
    }
};

struct RefIdentityEqual {
    template <class A, class B>
    bool operator()(const Ref<A>& a, const Ref<B>& b) const noexcept
    {
        return a.GetObject() == b.GetObject();
    }
};

template <class T>
using RefSet = std::unordered_set<Ref<T>, RefIdentityHash, RefIdentityEqual>;
template <class K, class V>
using RefMap = std::unordered_map<Ref<K>, V, RefIdentityHash, RefIdentityEqual>;

}  // namespace Engine

// The inline Detail helpers above need Object complete.
#include "platform/engine/object.h"
