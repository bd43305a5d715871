#pragma once
// Named messages: a per-type table of handlers reachable by a method name,
// used for host messages (the host sends a text to a named node) and for
// animation events (an int, a float, a text or nothing). There is no reflection: a
// class lists its handlers in `static void DeclareMessages(MessageTable<T>&)`
// (see type.h), and a type answers the messages of its base types too.
//
// A handler taking nothing accepts any argument and ignores it; a handler
// taking an int32, a float or a text needs an argument of that kind.
//
// Threading: tables are filled by static initialisers; dispatch runs on the
// main thread.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <variant>

namespace Engine {

class Object;
class Type;

enum class MessageParameter : int32_t { None = 0, Int32 = 1, Text = 2, Float = 3 };

// No argument, an int32, a text or a float.
using MessageArgument = std::variant<std::monostate, int32_t, std::string, float>;

struct MessageHandler {
    MessageParameter parameter = MessageParameter::None;
    std::function<void(Object& target, const MessageArgument& argument)> invoke;

    bool Accepts(const MessageArgument& argument) const;
};

// Registers `type`'s handler for `name`; the first registration of a name wins.
void RegisterMessageHandler(const Type& type, std::string name, MessageHandler handler);
// The handler for `name` on `type` or its nearest base that has one, or null.
const MessageHandler* FindMessageHandler(const Type& type, std::string_view name);

template <class T>
class MessageTable {
public:
    void Add(std::string name, void (T::*method)())
    {
        Register(std::move(name), MessageParameter::None,
                 [method](Object& target, const MessageArgument&) { (Self(target).*method)(); });
    }
    void Add(std::string name, void (T::*method)(int32_t))
    {
        Register(std::move(name), MessageParameter::Int32, [method](Object& target, const MessageArgument& argument) {
            (Self(target).*method)(std::get<int32_t>(argument));
        });
    }
    void Add(std::string name, void (T::*method)(float))
    {
        Register(std::move(name), MessageParameter::Float, [method](Object& target, const MessageArgument& argument) {
            (Self(target).*method)(std::get<float>(argument));
        });
    }
    void Add(std::string name, void (T::*method)(const std::string&))
    {
        Register(std::move(name), MessageParameter::Text, [method](Object& target, const MessageArgument& argument) {
            (Self(target).*method)(std::get<std::string>(argument));
        });
    }
    void Add(std::string name, void (T::*method)(std::string))
    {
        Register(std::move(name), MessageParameter::Text, [method](Object& target, const MessageArgument& argument) {
            (Self(target).*method)(std::get<std::string>(argument));
        });
    }

private:
    static T& Self(Object& target) { return static_cast<T&>(target); }

    void Register(std::string name, MessageParameter parameter,
                  std::function<void(Object&, const MessageArgument&)> invoke)
    {
        RegisterMessageHandler(T::StaticType(), std::move(name), MessageHandler{parameter, std::move(invoke)});
    }
};

}  // namespace Engine
