#pragma once
// Type: the engine's registry of object classes, in place of reflection.
//
// Each engine class names itself once, inside its class body:
//
//   class TimerRunner : public Engine::Component {
//       ENGINE_TYPE(TimerRunner, "Common.GameTimer+TimerRunner", Engine::Component)
//   public:
//       ...
//   };
//
// The full name is the namespace joined by "." and nested classes joined by
// "+". The base named is the nearest base class that names itself too
// (classes between them without their own line, such as class templates,
// are skipped): component lookups by class follow this chain. Registration
// happens when the defining library (or a downloaded code
// module) runs its static initialisers, so Type::Find works for every class
// of every loaded module. A concrete class with a public default constructor
// gets a factory: AddComponent(type) for components, CreateInstance() for
// other objects. Types are never unregistered (modules are never unloaded).
//
// A class may also declare named messages (host messages, animation events):
//
//   static void DeclareMessages(Engine::MessageTable<VSDKManager>& messages)
//   {
//       messages.Add("OnVSDKCallbackFromPlatform", &VSDKManager::OnVSDKCallbackFromPlatform);
//   }
//
// (see component_messages.h). ENGINE_TYPE leaves the access at private.
//
// Plain polymorphic classes that are not engine objects (network messages
// looked up by full name) name themselves the same way with
// ENGINE_PLAIN_TYPE; the root of such a hierarchy names `void` as its base:
//
//   class Server2Client : public RpcProtocolBase {
//       ENGINE_PLAIN_TYPE(Server2Client, "Orvane.Network.Server2Client", RpcProtocolBase)
//       ...
//   };
//
// Their types have Kind::Plain; CreateShared<B>() makes a new instance seen as
// the registered class B. Each class registers one base, so only the chain of
// registered bases is known: a class may inherit from other classes too, but
// CreateShared and IsA see only that chain.
//
// Threading: registration may run on any thread that loads a module; lookups
// are safe from any thread. Type objects live for the whole process.

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "platform/engine/component_messages.h"
#include "platform/engine/object.h"

namespace Engine {

class Component;
class SceneNode;

class Type {
public:
    // Plain: a polymorphic class that is not an engine object (ENGINE_PLAIN_TYPE).
    enum class Kind : int32_t { Object = 0, Component = 1, SceneNode = 2, Plain = 3 };
    using Factory = Ref<Object> (*)();
    // A new default-constructed plain instance, owned as its exact class.
    using PlainFactory = std::shared_ptr<void> (*)();
    // Turns a pointer to an instance of the type into a pointer to its base
    // `target` (the type itself or a registered base); null when unrelated.
    using Upcast = void* (*)(void* self, const Type& target);

    Type(const Type&) = delete;
    Type& operator=(const Type&) = delete;

    // "Common.GameTimer+TimerRunner".
    const std::string& FullName() const { return fullName_; }
    // The class's own name: "TimerRunner".
    std::string_view Name() const;
    // The registered base class, or null for Object and plain roots.
    const Type* Base() const { return base_; }
    Kind GetKind() const { return kind_; }
    bool IsComponent() const { return kind_ == Kind::Component; }
    // The per-frame callbacks a component class overrides, as a mask of
    // FrameCallback bits (0 for other kinds). Read at compile time from the
    // class itself, so a class that leaves one of them to Component's empty
    // body is never called for it: the frame passes visit only the
    // components whose class overrides the pass's callback.
    enum FrameCallback : uint8_t { kOnUpdate = 1, kOnAfterAnimation = 2, kOnLateUpdate = 4 };
    uint8_t FrameCallbacks() const { return frameCallbacks_; }
    // The code module whose initialisers registered the type ("" for the
    // libraries built into the app); see ModuleRegistrationScope.
    const std::string& ModuleName() const { return moduleName_; }
    // An address inside the static initialiser that registered the type, so
    // inside the library or module that did (null until registered). The
    // code-module runtime maps it to its module.
    const void* RegistrarAddress() const { return registrar_.load(std::memory_order_acquire); }

    // This type or one of its bases is `other`.
    bool IsA(const Type& other) const
    {
        for (const Type* type = this; type; type = type->base_) {
            if (type == &other) return true;
        }
        return false;
    }
    // The object's class is this type or derives from it.
    bool IsInstance(const Object& object) const;

    // Whether instances of this class convert to an interface, learnt by
    // the component lookups from their first dynamic_cast so that a class
    // known not to is skipped without one. Keyed by NewInterfaceSlot()
    // numbers; main thread only (the lookups' thread).
    enum class InterfaceMatch : uint8_t { Unknown, Yes, No };
    InterfaceMatch InterfaceAnswer(uint32_t slot) const
    {
        return slot < interfaceAnswers_.size() ? interfaceAnswers_[slot] : InterfaceMatch::Unknown;
    }
    void InterfaceAnswer(uint32_t slot, InterfaceMatch answer) const;
    // A new slot number for one interface, process-wide.
    static uint32_t NewInterfaceSlot();

    // Concrete, default-constructible: has a factory.
    bool CanCreate() const { return factory_ != nullptr || plainFactory_ != nullptr; }
    // A new free-standing object of this type. Components and nodes are not
    // free-standing: for them, and for types without a factory, this logs an
    // error and returns none.
    Ref<Object> CreateInstance() const;
    // A new default-constructed instance of this plain type, seen as its
    // registered class B (this type or one of its registered bases); it is
    // destroyed as its own class when the last owner goes. Null, with an
    // error log, when this is not a plain type, has no factory (abstract or
    // no public default constructor), or does not derive from B.
    template <class B>
    std::shared_ptr<B> CreateShared() const;

    // The registered type of that full name, or null. When two code modules
    // register the same full name, the first registration answers here; each
    // module still lists its own (see platform/code/module.h).
    static const Type* Find(std::string_view fullName);
    // Every registered type, in registration order, including those whose
    // full name an earlier registration already took.
    static std::vector<const Type*> All();

    // The type of class T, allocated once and never freed (types outlive
    // every object, statics included).
    template <class T, class Base>
    static const Type& Describe(std::string_view fullName);

private:
    friend class Object;
    friend class SceneNode;
    friend struct TypeAccess;

    Type(std::string_view fullName, const Type* base, Kind kind, Factory factory, PlainFactory plainFactory,
         Upcast upcast, uint8_t frameCallbacks = 0);
    void Register(const void* registrar) const;
    // For Object's own registration: credits the caller.
    [[gnu::noipa]] void Register() const;

    template <class T, class Base>
    static void* UpcastTo(void* self, const Type& target);
    // The checks of CreateShared and the new instance, owned as its exact class.
    std::shared_ptr<void> CreatePlainFor(const Type& target) const;

    // Constructs an object of this type for the engine's own factories.
    Ref<Object> Construct() const { return factory_(); }

    std::string fullName_;
    const Type* base_;
    Kind kind_;
    Factory factory_;
    PlainFactory plainFactory_;
    Upcast upcast_;
    uint8_t frameCallbacks_;
    mutable std::vector<InterfaceMatch> interfaceAnswers_;
    std::string moduleName_;
    mutable std::atomic<const void*> registrar_{nullptr};
    mutable std::atomic<int64_t> liveCount_{0};
};

// The registered type of T. T must name itself with ENGINE_TYPE or
// ENGINE_PLAIN_TYPE.
template <class T>
const Type& TypeOf()
{
    static_assert(std::is_same_v<typename T::EngineTypeClass, T>,
                  "this class lacks its own ENGINE_TYPE(...) or ENGINE_PLAIN_TYPE(...) line; it would be taken for "
                  "its base class");
    return T::StaticType();
}

// While alive on a thread, types registered by static initialisers on that
// thread are credited to the named code module (the module loader opens one
// around loading a module).
class ModuleRegistrationScope {
public:
    explicit ModuleRegistrationScope(std::string moduleName);
    ~ModuleRegistrationScope();
    ModuleRegistrationScope(const ModuleRegistrationScope&) = delete;
    ModuleRegistrationScope& operator=(const ModuleRegistrationScope&) = delete;

private:
    std::string previous_;
};

struct TypeAccess {
    static Ref<Object> Construct(const Type& type) { return type.Construct(); }

    // Not inlined, never cloned: its return address must lie in the static
    // initialiser that calls it. Code of inline functions may come from any
    // library that holds a copy (symbol interposition), but each library's
    // static initialisers are its own, so that address names the library or
    // module whose initialisers registered the type.
    template <class T>
    [[gnu::noipa]] static bool Register();

    // Which of Component's per-frame callbacks component class T overrides:
    // a member pointer named through T has Component's own type exactly when
    // neither T nor a base between them declares the function. (A friend of
    // T may name T's protected members.)
    template <class T>
    static constexpr uint8_t FrameCallbacksOf()
    {
        using Callback = void (Component::*)();
        uint8_t mask = 0;
        if constexpr (!std::is_same_v<decltype(&T::OnUpdate), Callback>) mask |= Type::kOnUpdate;
        if constexpr (!std::is_same_v<decltype(&T::OnAfterAnimation), Callback>) mask |= Type::kOnAfterAnimation;
        if constexpr (!std::is_same_v<decltype(&T::OnLateUpdate), Callback>) mask |= Type::kOnLateUpdate;
        return mask;
    }
};

template <class T, class Base>
const Type& Type::Describe(std::string_view fullName)
{
    static_assert(std::is_void_v<Base> || std::is_base_of_v<Base, T>, "the registered base must be a base class");
    const Type* base = nullptr;
    if constexpr (!std::is_void_v<Base>) base = &TypeOf<Base>();
    if constexpr (std::is_base_of_v<Object, T>) {
        Kind kind = Kind::Object;
        uint8_t frameCallbacks = 0;
        if constexpr (std::is_base_of_v<SceneNode, T>) {
            kind = Kind::SceneNode;
        } else if constexpr (std::is_base_of_v<Component, T>) {
            kind = Kind::Component;
            frameCallbacks = TypeAccess::FrameCallbacksOf<T>();
        }
        Factory factory = nullptr;
        if constexpr (!std::is_abstract_v<T> && std::is_default_constructible_v<T>) {
            factory = []() -> Ref<Object> { return ObjectAccess::Construct<T>(); };
        }
        return *new Type(fullName, base, kind, factory, nullptr, nullptr, frameCallbacks);
    } else {
        static_assert(std::is_void_v<Base> || !std::is_base_of_v<Object, Base>,
                      "a plain type cannot derive from an engine object");
        PlainFactory factory = nullptr;
        if constexpr (!std::is_abstract_v<T> && std::is_default_constructible_v<T>) {
            factory = []() -> std::shared_ptr<void> { return std::make_shared<T>(); };
        }
        return *new Type(fullName, base, Kind::Plain, nullptr, factory, &UpcastTo<T, Base>);
    }
}

template <class T, class Base>
void* Type::UpcastTo(void* self, const Type& target)
{
    if (&target == &TypeOf<T>()) return self;
    if constexpr (std::is_void_v<Base>) {
        return nullptr;
    } else {
        return TypeOf<Base>().upcast_(static_cast<Base*>(static_cast<T*>(self)), target);
    }
}

template <class B>
std::shared_ptr<B> Type::CreateShared() const
{
    static_assert(!std::is_base_of_v<Object, B>,
                  "engine objects come from CreateInstance, SceneNode::Create and AddComponent");
    const Type& target = TypeOf<B>();
    std::shared_ptr<void> instance = CreatePlainFor(target);
    if (!instance) return nullptr;
    // Aliasing: the owner deletes the exact class, the pointer sees its B part.
    return std::shared_ptr<B>(instance, static_cast<B*>(upcast_(instance.get(), target)));
}

template <class T>
bool TypeAccess::Register()
{
    const Type& type = T::StaticType();
    type.Register(__builtin_return_address(0));
    if constexpr (requires(MessageTable<T>& table) { T::DeclareMessages(table); }) {
        MessageTable<T> table;
        T::DeclareMessages(table);
    }
    return true;
}

}  // namespace Engine

// Names an engine class: its full name and its base class. Place it first in
// the class body; it leaves the access at private.
#define ENGINE_TYPE(Class, FullName, BaseClass)                                                     \
public:                                                                                             \
    using EngineTypeClass = Class;                                                                  \
    static const ::Engine::Type& StaticType()                                                       \
    {                                                                                               \
        static const ::Engine::Type& engineType = ::Engine::Type::Describe<Class, BaseClass>(FullName); \
        return engineType;                                                                          \
    }                                                                                               \
    const ::Engine::Type& GetType() const override { return StaticType(); }                        \
                                                                                                    \
private:                                                                                            \
    friend struct ::Engine::TypeAccess;                                                             \
    inline static const bool engineTypeRegistered_ = ::Engine::TypeAccess::Register<Class>();

// Names a plain polymorphic class (not an engine object): its full name and
// its registered base class, `void` for the root of a hierarchy. Place it
// first in the class body; it leaves the access at private.
#define ENGINE_PLAIN_TYPE(Class, FullName, BaseClass)                                               \
public:                                                                                             \
    using EngineTypeClass = Class;                                                                  \
    static const ::Engine::Type& StaticType()                                                       \
    {                                                                                               \
        static const ::Engine::Type& engineType = ::Engine::Type::Describe<Class, BaseClass>(FullName); \
        return engineType;                                                                          \
    }                                                                                               \
                                                                                                    \
private:                                                                                            \
    friend struct ::Engine::TypeAccess;                                                             \
    inline static const bool engineTypeRegistered_ = ::Engine::TypeAccess::Register<Class>();
