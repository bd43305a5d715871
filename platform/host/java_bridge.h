#pragma once
// JavaBridge: how the system calls the host Android app: static methods and
// static fields of host classes, methods of host objects (the current
// activity above all) and constructors, each named by class, member name and
// JNI signature and carrying typed values (java_value.h).
//
//   auto activity = JavaBridge::CurrentActivity();
//   JavaString udid = JavaBridge::Call<JavaString>(activity, "getOpenUDID", "()Ljava/lang/String;");
//   bool opened = JavaBridge::Call<bool>(activity, "launchLinkDetail",
//                                        "(ILjava/lang/String;Ljava/lang/String;)Z", 0, url, std::nullopt);
//
// Arguments convert by their C++ type: bool, int32_t (plain int literals),
// int64_t, float, texts (String), std::nullopt (a null String), nullptr (a
// null object), JavaString, JavaObjectRef. They must match the signature's
// parameters and R its result, or the call throws std::invalid_argument
// before it reaches the host. A host method that does not exist or fails on
// the Java side throws JavaException to the caller; the bridge catches
// nothing.
//
// The calls go to the installed JavaHost; at start-up (and after the test
// reset) that is a fresh RecordingHost (recording_host.h), the simulated
// host of this desktop player.
//
// Threading: any thread; the host decides how it serialises calls.

#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "platform/host/java_value.h"

namespace Engine::Host {

// The engine's Android player class and its static field holding the app's
// current activity.
inline constexpr std::string_view kPlayerClass = "com.xo.engine.Player";
inline constexpr std::string_view kCurrentActivityField = "currentActivity";
inline constexpr std::string_view kActivitySignature = "Landroid/app/Activity;";

enum class JavaCallKind { StaticField, Static, Instance, Construct };

// One call as the host receives it. For Instance calls className is the
// target's class; for Construct the member is "<init>"; for StaticField the
// signature is the field's type.
struct JavaCall {
    JavaCallKind kind = JavaCallKind::Static;
    std::string className;
    std::string member;
    std::string signature;
    JavaObjectRef target;
    std::vector<JavaValue> arguments;
};

// The host side of the bridge. Invoke answers a call whose arguments already
// match its signature; it returns a value of the signature's result type (a
// new object for Construct) or throws JavaException.
class JavaHost {
public:
    virtual ~JavaHost() = default;
    virtual JavaValue Invoke(const JavaCall& call) = 0;
};

class JavaBridge {
public:
    // Replaces the host every later call goes to.
    static void Install(std::shared_ptr<JavaHost> host);
    static std::shared_ptr<JavaHost> InstalledHost();

    template <typename R = void, typename... Args>
    static R CallStatic(std::string_view className, std::string_view method, std::string_view signature,
                        Args&&... args)
    {
        return Convert<R>(Invoke(MakeCall(JavaCallKind::Static, className, method, signature, nullptr,
                                          std::forward<Args>(args)...),
                                 ResultType<R>()));
    }

    // A call on a host object; a null target throws JavaException
    // (java.lang.NullPointerException) without reaching the host.
    template <typename R = void, typename... Args>
    static R Call(const JavaObjectRef& target, std::string_view method, std::string_view signature,
                  Args&&... args)
    {
        return Convert<R>(Invoke(MakeCall(JavaCallKind::Instance, target ? target->ClassName() : std::string_view{},
                                          method, signature, target, std::forward<Args>(args)...),
                                 ResultType<R>()));
    }

    // Constructs a host object; the signature's result is V.
    template <typename... Args>
    static JavaObjectRef New(std::string_view className, std::string_view signature, Args&&... args)
    {
        return Convert<JavaObjectRef>(Invoke(MakeCall(JavaCallKind::Construct, className, "<init>", signature,
                                                      nullptr, std::forward<Args>(args)...),
                                             JavaType::Void));
    }

    template <typename R>
    static R GetStatic(std::string_view className, std::string_view field, std::string_view typeSignature)
    {
        return Convert<R>(Invoke(MakeCall(JavaCallKind::StaticField, className, field, typeSignature, nullptr),
                                 ResultType<R>()));
    }

    // The static current-activity field of the player class.
    static JavaObjectRef CurrentActivity();

private:
    static JavaValue ToValue(bool v) { return v; }
    static JavaValue ToValue(int32_t v) { return v; }
    static JavaValue ToValue(int64_t v) { return v; }
    static JavaValue ToValue(float v) { return v; }
    static JavaValue ToValue(const char* v) { return JavaString(v); }
    static JavaValue ToValue(std::string_view v) { return JavaString(std::string(v)); }
    static JavaValue ToValue(const std::string& v) { return JavaString(v); }
    static JavaValue ToValue(std::string&& v) { return JavaString(std::move(v)); }
    static JavaValue ToValue(std::nullopt_t) { return JavaString(); }
    static JavaValue ToValue(JavaString v) { return v; }
    static JavaValue ToValue(std::nullptr_t) { return JavaObjectRef(); }
    static JavaValue ToValue(JavaObjectRef v) { return v; }

    template <typename... Args>
    static JavaCall MakeCall(JavaCallKind kind, std::string_view className, std::string_view member,
                             std::string_view signature, JavaObjectRef target, Args&&... args)
    {
        JavaCall call{kind, std::string(className), std::string(member), std::string(signature), std::move(target),
                      {}};
        call.arguments.reserve(sizeof...(Args));
        (call.arguments.push_back(ToValue(std::forward<Args>(args))), ...);
        return call;
    }

    template <typename R>
    static constexpr JavaType ResultType()
    {
        if constexpr (std::is_void_v<R>) return JavaType::Void;
        else if constexpr (std::is_same_v<R, bool>) return JavaType::Boolean;
        else if constexpr (std::is_same_v<R, int32_t>) return JavaType::Int;
        else if constexpr (std::is_same_v<R, int64_t>) return JavaType::Long;
        else if constexpr (std::is_same_v<R, float>) return JavaType::Float;
        else if constexpr (std::is_same_v<R, JavaString>) return JavaType::String;
        else {
            static_assert(std::is_same_v<R, JavaObjectRef>, "unsupported Java result type");
            return JavaType::Object;
        }
    }

    template <typename R>
    static R Convert(JavaValue value)
    {
        if constexpr (!std::is_void_v<R>) return std::get<R>(std::move(value));
    }

    // Checks the call against its signature and the caller's result type,
    // passes it to the host and checks the answer.
    static JavaValue Invoke(const JavaCall& call, JavaType expectedResult);
};

}  // namespace Engine::Host
