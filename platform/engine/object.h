#pragma once
// Object: the base of every engine object (scene nodes, components, assets).
//
// Every object has a 32-bit instance id (unique in the process, never
// reused, readable after destruction), a settable name, hide flags and a
// destroyed state. Objects are reference-counted (intrusively, see ref.h)
// and carry an alive flag: Destroy/DestroyImmediate run the object's destroy
// callbacks and clear the flag, after which every Ref to it tests as none,
// while its memory stays valid until the last Ref goes.
//
// Objects are created only through factory functions that return a Ref:
// NewObject<T>() for assets and other free-standing objects,
// SceneNode::Create for nodes, SceneNode::AddComponent for components.
// Constructing one any other way (on the stack, with plain new) throws.
//
// Threading: main thread only, except the reference count and the alive
// test, which any thread may use (posted closures test refs they hold).

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <type_traits>

#include "platform/engine/ref.h"

namespace Engine {

class Type;
class Component;
class SceneNode;

namespace Detail {
// The live object created first among those that `matches`, or none.
Ref<Object> FindFirstLiveObject(const std::function<bool(const Object&)>& matches);
}  // namespace Detail

enum class HideFlags : int32_t {
    None = 0,
    HideInHierarchy = 1,  // hidden from tools and listings
    DontSave = 2,         // never stored
    HideAndDontSave = 3,
};

constexpr HideFlags operator|(HideFlags a, HideFlags b)
{
    return static_cast<HideFlags>(static_cast<int32_t>(a) | static_cast<int32_t>(b));
}
constexpr HideFlags operator&(HideFlags a, HideFlags b)
{
    return static_cast<HideFlags>(static_cast<int32_t>(a) & static_cast<int32_t>(b));
}
constexpr bool HasFlag(HideFlags flags, HideFlags flag) { return (flags & flag) == flag; }

class Object {
public:
    using EngineTypeClass = Object;

    virtual ~Object();
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;

    static const Type& StaticType();
    // The registered type of the object's class (see type.h).
    virtual const Type& GetType() const;

    int32_t InstanceID() const noexcept { return instanceId_; }

    virtual const std::string& Name() const { return name_; }
    virtual void Name(std::string name) { name_ = std::move(name); }

    HideFlags Flags() const { return hideFlags_; }
    void Flags(HideFlags flags) { hideFlags_ = flags; }

    // False once destroyed. Still true inside the object's own destroy callback.
    bool IsAlive() const noexcept { return alive_.load(std::memory_order_acquire); }
    // True from the start of its destroy (disable and destroy callbacks) on.
    bool IsDestroying() const noexcept { return destroying_; }

    // Objects that were created and are neither destroyed nor freed: in all,
    // and of one type including its subtypes. For leak tests.
    static int64_t LiveCount();
    static int64_t LiveCount(const Type& type);

protected:
    // Throws InvalidOperationException outside the engine's factories.
    Object();

    // Runs inside DestroyImmediate (or the deferred flush), while the object
    // still tests alive. Components receive it only if they were created.
    virtual void OnDestroy() {}

private:
    friend class Lifecycle;
    friend struct ObjectAccess;
    friend void Detail::RetainObject(const Object*) noexcept;
    friend void Detail::ReleaseObject(const Object*) noexcept;
    friend bool Detail::IsObjectAlive(const Object*) noexcept;
    friend Object* Detail::AcquireLiveObject(int32_t) noexcept;
    friend Ref<Object> Detail::FindFirstLiveObject(const std::function<bool(const Object&)>&);

    // Called by the factories once the object is fully constructed: registers
    // it by id and counts it as live.
    void Register();
    // Clears the alive flag and stops counting the object as live.
    void MarkDestroyed();

    mutable std::atomic<int32_t> refCount_{0};
    std::atomic<bool> alive_{true};
    bool counted_ = false;
    bool destroyPending_ = false;  // in the deferred-destroy list
    bool destroying_ = false;      // destroy callbacks running or done
    const int32_t instanceId_;
    const Type* type_ = nullptr;  // set at Register, for the live counts
    std::string name_;
    HideFlags hideFlags_ = HideFlags::None;
};

// Lets the engine's own factories construct objects (see Object()).
struct ObjectAccess {
    template <class T, class... Args>
    static Ref<T> Construct(Args&&... args);


private:
    struct ConstructionScope {
        ConstructionScope();
        ~ConstructionScope();
    };
};

template <class T, class... Args>
Ref<T> ObjectAccess::Construct(Args&&... args)
{
    T* object = nullptr;
    {
        ConstructionScope scope;
        object = new T(std::forward<Args>(args)...);
    }
    Ref<T> ref(object);
    object->Register();
    return ref;
}

// Creates a free-standing engine object (an asset or a similar object that
// lives outside scenes). Nodes come from SceneNode::Create and components
// from SceneNode::AddComponent.
template <class T, class... Args>
Ref<T> NewObject(Args&&... args)
{
    static_assert(std::is_base_of_v<Object, T>, "NewObject creates engine objects");
    static_assert(!std::is_base_of_v<Component, T>, "components are added with SceneNode::AddComponent");
    static_assert(!std::is_base_of_v<SceneNode, T>, "nodes are created with SceneNode::Create");
    return ObjectAccess::Construct<T>(std::forward<Args>(args)...);
}

// Destroys an object (and, for a node, its whole subtree). While playing the
// destroy is deferred to the end-of-frame flush; the object stays alive and
// usable until then. Not playing, it happens at once. None does nothing.
void Destroy(const Ref<Object>& object);
// Destroys at once: disable (components), then destroy callbacks.
void DestroyImmediate(const Ref<Object>& object);

// The live object with this instance id, of any kind; none when unknown,
// destroyed or freed.
Ref<Object> FindObjectFromInstanceID(int32_t instanceId);

namespace Detail {

inline void RetainObject(const Object* object) noexcept { object->refCount_.fetch_add(1, std::memory_order_relaxed); }

inline void ReleaseObject(const Object* object) noexcept
{
    if (object->refCount_.fetch_sub(1, std::memory_order_acq_rel) == 1) delete object;
}

inline bool IsObjectAlive(const Object* object) noexcept { return object->IsAlive(); }

inline int32_t InstanceIdOf(const Object* object) noexcept { return object->InstanceID(); }

}  // namespace Detail

}  // namespace Engine
