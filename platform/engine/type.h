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
// "+". Registration happens when the defining library (or a downloaded code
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
// Threading: registration may run on any thread that loads a module; lookups
// are safe from any thread. Type objects live for the whole process.

#include <atomic>
#include <cstdint>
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
    enum class Kind : int32_t { Object = 0, Component = 1, SceneNode = 2 };
    using Factory = Ref<Object> (*)();

    Type(const Type&) = delete;
    Type& operator=(const Type&) = delete;

    // "Common.GameTimer+TimerRunner".
    const std::string& FullName() const { return fullName_; }
    // The class's own name: "TimerRunner".
    std::string_view Name() const;
    // The registered base class, or null for Object.
    const Type* Base() const { return base_; }
    Kind GetKind() const { return kind_; }
    bool IsComponent() const { return kind_ == Kind::Component; }
    // The code module whose initialisers registered the type ("" for the
    // libraries built into the app); see ModuleRegistrationScope.
    const std::string& ModuleName() const { return moduleName_; }

    // This type or one of its bases is `other`.
    bool IsA(const Type& other) const;
    // The object's class is this type or derives from it.
    bool IsInstance(const Object& object) const;

    // Concrete, default-constructible: has a factory.
    bool CanCreate() const { return factory_ != nullptr; }
    // A new free-standing object of this type. Components and nodes are not
    // free-standing: for them, and for types without a factory, this logs an
    // error and returns none.
    Ref<Object> CreateInstance() const;

    // The registered type of that full name, or null.
    static const Type* Find(std::string_view fullName);
    // Every registered type, in registration order.
    static std::vector<const Type*> All();

    // The type of class T, allocated once and never freed (types outlive
    // every object, statics included).
    template <class T, class Base>
    static const Type& Describe(std::string_view fullName);

private:
    friend class Object;
    friend class SceneNode;
    friend struct TypeAccess;

    Type(std::string_view fullName, const Type* base, Kind kind, Factory factory);
    void Register() const;

    // Constructs an object of this type for the engine's own factories.
    Ref<Object> Construct() const { return factory_(); }

    std::string fullName_;
    const Type* base_;
    Kind kind_;
    Factory factory_;
    std::string moduleName_;
    mutable std::atomic<int64_t> liveCount_{0};
};

// The registered type of T. T must name itself with ENGINE_TYPE.
template <class T>
const Type& TypeOf()
{
    static_assert(std::is_same_v<typename T::EngineTypeClass, T>,
                  "this class lacks its own ENGINE_TYPE(...) line; it would be taken for its base class");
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

    template <class T>
    static bool Register();
};

template <class T, class Base>
const Type& Type::Describe(std::string_view fullName)
{
    Kind kind = Kind::Object;
    if constexpr (std::is_base_of_v<SceneNode, T>) {
        kind = Kind::SceneNode;
    } else if constexpr (std::is_base_of_v<Component, T>) {
        kind = Kind::Component;
    }
    Factory factory = nullptr;
    if constexpr (!std::is_abstract_v<T> && std::is_default_constructible_v<T>) {
        factory = []() -> Ref<Object> { return ObjectAccess::Construct<T>(); };
    }
    const Type* base = nullptr;
    if constexpr (!std::is_void_v<Base>) base = &TypeOf<Base>();
    return *new Type(fullName, base, kind, factory);
}

template <class T>
bool TypeAccess::Register()
{
    const Type& type = T::StaticType();
    type.Register();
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
