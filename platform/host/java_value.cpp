/*
 * Turns signature text into JavaType lists, tests values against those types, creates host objects
 * and renders values as JSON. Both signature parsers share ReadType, which advances a common
 * position, so they only add the parentheses and the end-of-text check. Both JSON functions build
 * through ToJson and print through Dump, so single values and argument lists look alike in
 * messages.
 */
#include "platform/host/java_value.h"

#include <atomic>

#include <nlohmann/json.hpp>

namespace Engine::Host {

namespace {

[[noreturn]] void ThrowUnsupported(std::string_view text)
{
    throw std::invalid_argument("unsupported Java signature: " + std::string(text));
}

// Reads one type at `position` and moves past it.
JavaType ReadType(std::string_view text, std::size_t& position, bool allowVoid)
{
    // Also catches a method without a result: "()" arrives here with position 2 and size 2.
    if (position >= text.size()) ThrowUnsupported(text);
    const char code = text[position++];
    switch (code) {
    case 'V':
        if (!allowVoid) ThrowUnsupported(text);
        return JavaType::Void;
    case 'Z': return JavaType::Boolean;
    case 'I': return JavaType::Int;
    case 'J': return JavaType::Long;
    case 'F': return JavaType::Float;
    case 'L': {
        // position is already past the 'L'. For "Ljava/lang/String;" it is 1, end is 17, and
        // reading resumes at 18, the text's size.
        const std::size_t end = text.find(';', position);
        if (end == std::string_view::npos || end == position) ThrowUnsupported(text);
        const std::string_view className = text.substr(position, end - position);
        position = end + 1;
        // Only this exact class maps to String; a parameter declared java/lang/Object needs a
        // JavaObjectRef, and a JavaString does not fit it.
        return className == "java/lang/String" ? JavaType::String : JavaType::Object;
    }
    default: ThrowUnsupported(text);
    }
}

nlohmann::ordered_json ToJson(const JavaValue& value)
{
    return std::visit(
        [](const auto& v) -> nlohmann::ordered_json {
            using V = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<V, std::monostate>) {
                return nullptr;
            } else if constexpr (std::is_same_v<V, JavaString>) {
                return v ? nlohmann::ordered_json(*v) : nlohmann::ordered_json(nullptr);
            } else if constexpr (std::is_same_v<V, JavaObjectRef>) {
                return v ? nlohmann::ordered_json(v->Describe()) : nlohmann::ordered_json(nullptr);
            } else {
                // A float widens to double here, so 0.5 prints as is but 0.1f prints as
                // 0.10000000149011612.
                return v;
            }
        },
        value);
}

std::string Dump(const nlohmann::ordered_json& json)
{
    // Invalid UTF-8 is replaced instead of throwing, so building an error message cannot fail on a
    // badly encoded string.
    return json.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

}  // namespace

JavaSignature JavaSignature::ParseMethod(std::string_view text)
{
    if (text.empty() || text.front() != '(') ThrowUnsupported(text);
    JavaSignature signature;
    std::size_t position = 1;
    // In "(ILjava/lang/String;)Z" the reads move position from 1 to 2 to 20, where ')' ends the
    // loop.
    while (position < text.size() && text[position] != ')') {
        signature.parameters.push_back(ReadType(text, position, false));
    }
    if (position >= text.size()) ThrowUnsupported(text);
    ++position;  // ')'
    signature.result = ReadType(text, position, true);
    if (position != text.size()) ThrowUnsupported(text);
    return signature;
}

JavaType JavaSignature::ParseField(std::string_view text)
{
    std::size_t position = 0;
    const JavaType type = ReadType(text, position, false);
    if (position != text.size()) ThrowUnsupported(text);
    return type;
}

// Compares the held alternative without converting: an int32_t does not fit Long, so a J parameter
// needs an int64_t.
bool FitsJavaType(const JavaValue& value, JavaType type)
{
    switch (type) {
    case JavaType::Void: return std::holds_alternative<std::monostate>(value);
    case JavaType::Boolean: return std::holds_alternative<bool>(value);
    case JavaType::Int: return std::holds_alternative<int32_t>(value);
    case JavaType::Long: return std::holds_alternative<int64_t>(value);
    case JavaType::Float: return std::holds_alternative<float>(value);
    case JavaType::String: return std::holds_alternative<JavaString>(value);
    case JavaType::Object: return std::holds_alternative<JavaObjectRef>(value);
    }
    return false;
}

JavaObject::JavaObject(std::string className, std::map<std::string, JavaValue> fields, uint64_t id)
    : className_(std::move(className)), fields_(std::move(fields)), id_(id)
{
}

JavaObjectRef JavaObject::Create(std::string className, std::map<std::string, JavaValue> fields)
{
    // Atomic because objects may be created on several threads at once; ids start at 1.
    static std::atomic<uint64_t> nextId{1};
    return std::make_shared<const JavaObject>(std::move(className), std::move(fields), nextId++);
}

const JavaValue* JavaObject::Field(const std::string& name) const
{
    const auto found = fields_.find(name);
    return found == fields_.end() ? nullptr : &found->second;
}

std::string JavaObject::Describe() const { return className_ + "@" + std::to_string(id_); }

// The base is initialised first, so the message copies javaClass before the member moves it away.
JavaException::JavaException(std::string javaClass, const std::string& message)
    : std::runtime_error(javaClass + ": " + message), javaClass_(std::move(javaClass))
{
}

std::string JavaValueToJson(const JavaValue& value) { return Dump(ToJson(value)); }

std::string JavaValuesToJson(const std::vector<JavaValue>& values)
{
    // Starts as an explicit array so that an empty list prints [] and not null.
    nlohmann::ordered_json array = nlohmann::ordered_json::array();
    for (const JavaValue& value : values) array.push_back(ToJson(value));
    return Dump(array);
}

}  // namespace Engine::Host
