#pragma once
// Typed values that cross the Java bridge between the system and the host
// app, JNI-style signatures that describe a call's parameters and result,
// host objects, and the exception a failing Java call becomes.
//
// A String is `JavaString` (std::optional<std::string>): a Java null is
// nullopt and never the same as "". An object is a `JavaObjectRef`
// (shared_ptr; empty is a Java null object). `std::monostate` is the value of
// a void result.
//
// Threading: values and signatures are plain data; a JavaObject's class and
// fields are fixed at creation, so it may be read from any thread.

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace Engine::Host {

class JavaObject;
using JavaObjectRef = std::shared_ptr<const JavaObject>;
using JavaString = std::optional<std::string>;
using JavaValue = std::variant<std::monostate, bool, int32_t, int64_t, float, JavaString, JavaObjectRef>;

// One JNI type of a signature. Arrays are not supported: no host call uses them.
enum class JavaType { Void, Boolean, Int, Long, Float, String, Object };

// A parsed method signature such as "(ILjava/lang/String;)Z", or a field's
// type signature such as "Landroid/app/Activity;" (no parameters, no
// parentheses).
struct JavaSignature {
    std::vector<JavaType> parameters;
    JavaType result = JavaType::Void;

    // Throws std::invalid_argument("unsupported Java signature: <text>") for
    // anything else (arrays, other primitive types, malformed text).
    static JavaSignature ParseMethod(std::string_view text);
    static JavaType ParseField(std::string_view text);
};

// Whether the value is one of the type's values (null fits String and Object;
// monostate fits only Void).
bool FitsJavaType(const JavaValue& value, JavaType type);

// An object living on the host side: its Java class name (dotted,
// "java.io.File"), a process-unique id, and the fields its host keeps for
// answering calls on it (a file's path).
class JavaObject {
public:
    static JavaObjectRef Create(std::string className, std::map<std::string, JavaValue> fields = {});

    const std::string& ClassName() const { return className_; }
    uint64_t Id() const { return id_; }
    // The field's value, or nullptr when the object has no such field.
    const JavaValue* Field(const std::string& name) const;

    // "java.io.File@3": how call logs and the trace name the object.
    std::string Describe() const;

    JavaObject(std::string className, std::map<std::string, JavaValue> fields, uint64_t id);

private:
    std::string className_;
    std::map<std::string, JavaValue> fields_;
    uint64_t id_;
};

// A Java exception raised by a host call (a missing method, a failure inside
// the host), carried to the C++ caller. what() is "<javaClass>: <message>".
class JavaException : public std::runtime_error {
public:
    JavaException(std::string javaClass, const std::string& message);
    const std::string& JavaClass() const noexcept { return javaClass_; }

private:
    std::string javaClass_;
};

// The value as JSON text for logs and the trace: null, true, 12, 0.5,
// "text" (escaped), or an object's Describe() as a JSON string.
std::string JavaValueToJson(const JavaValue& value);
std::string JavaValuesToJson(const std::vector<JavaValue>& values);

}  // namespace Engine::Host
