#pragma once
// Typed JSON mapping for the launcher's configuration holders and the game
// code: a type lists its JSON members once (JsonContract<T>), and values
// convert through JsonValueTraits<V>. Downloaded texts are read as plain
// data: a type-name member ("$type", "$id", "$ref", "$values") never selects
// a type and is ignored.
//
// Reading rules:
//   - a UTF-8 byte-order mark before the text is skipped;
//   - arrays and objects nested deeper than kMaxJsonDepth are an error;
//   - a member's key is matched exactly first, then ignoring ASCII case;
//   - a text member takes a string, or a number or boolean as its JSON text
//     (12, 1.5, true); JSON null gives none; an object or array is an error;
//   - a JSON tree member takes its kind (array or object) or null;
//   - keys without a member are ignored.
// Every failure raises JsonReadError, naming the member.
//
// Members of a contract: properties (with or without a setter) and fields,
// each public or not. A property without a setter may keep its value in a
// non-public field named after it with kStorageSuffix ("P_" for "P"); the
// member contract (GameUtils::JsonContractResolver) writes through it.
//
// Threading: pure functions and immutable contracts; any thread.
#include <algorithm>
#include <cstdint>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/core/insertion_ordered_map.h"
#include "platform/core/json_depth.h"

namespace NativeScripts {

using Json = nlohmann::ordered_json;

// A text that is not JSON, or JSON that does not fit the target type.
class JsonReadError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The deepest nesting of arrays and objects that a text may have
// (platform/core/json_depth.h: the one limit for JSON from outside).
inline constexpr int kMaxJsonDepth = Engine::kMaxJsonDepth;

// Parses JSON text (BOM accepted); raises JsonReadError, also for a text
// nested deeper than kMaxJsonDepth.
Json ParseJsonText(std::string_view text);

// Compact JSON text ({"a":1}), members in insertion order; invalid UTF-8 is
// replaced rather than raised.
std::string DumpJson(const Json& value);

// True for the serializer's type-name members, which readers skip.
bool IsTypeNameMember(std::string_view key);

// The member of `object` stored under `name`: exact key first, then the first
// key equal ignoring ASCII case; type-name members never match. Null when absent.
const Json* FindMember(const Json& object, std::string_view name);

// A JSON value as text: a string as it is, a number or boolean as its JSON
// text, null as none; an object or array raises JsonReadError naming `what`.
std::optional<std::string> JsonToText(const Json& value, std::string_view what);

// Lenient conversions of switch values (the update information's sdk
// object); they never raise. `key` names the value in warnings.
//   bool: a boolean, a number other than 0, or "true"/"false" in any case;
//         anything else (null included) is false, with a warning unless null.
//   int:  an integer in range, a finite number in range (truncated) or a
//         decimal text; anything else is 0, with a warning unless null.
//   text: a string as it is, a number or boolean as its JSON text, an object
//         or array as its compact JSON text; null is none.
bool LenientJsonBool(const Json& value, std::string_view key);
int32_t LenientJsonInt32(const Json& value, std::string_view key);
std::optional<std::string> LenientJsonText(const Json& value);

template <class V>
struct JsonValueTraits;

template <>
struct JsonValueTraits<std::optional<std::string>> {
    static void Read(const Json& json, std::optional<std::string>& value, std::string_view what)
    {
        value = JsonToText(json, what);
    }
    static Json Write(const std::optional<std::string>& value) { return value ? Json(*value) : Json(nullptr); }
};

template <>
struct JsonValueTraits<std::string> {
    static void Read(const Json& json, std::string& value, std::string_view what)
    {
        value = JsonToText(json, what).value_or(std::string());
    }
    static Json Write(const std::string& value) { return Json(value); }
};

// A JSON tree kept as the library's value; null is none.
template <>
struct JsonValueTraits<Json> {
    static void Read(const Json& json, Json& value, std::string_view) { value = json; }
    static Json Write(const Json& value) { return value; }
};

// An insertion-ordered dictionary from text to V, read from a JSON object.
template <class V>
struct JsonValueTraits<Engine::InsertionOrderedMap<std::string, V>> {
    using Map = Engine::InsertionOrderedMap<std::string, V>;
    static void Read(const Json& json, Map& value, std::string_view what)
    {
        if (!json.is_object()) throw JsonReadError("expected a JSON object for " + std::string(what));
        value.Clear();
        for (const auto& [key, item] : json.items()) {
            if (IsTypeNameMember(key)) continue;
            JsonValueTraits<V>::Read(item, value.GetOrAdd(key), key);
        }
    }
    static Json Write(const Map& value)
    {
        Json json = Json::object();
        for (const auto& [key, item] : value) json[key] = JsonValueTraits<V>::Write(item);
        return json;
    }
};

// An optional value: JSON null is none (a dictionary entry that is null).
template <class V>
    requires(!std::same_as<V, std::string>)
struct JsonValueTraits<std::optional<V>> {
    static void Read(const Json& json, std::optional<V>& value, std::string_view what)
    {
        if (json.is_null()) {
            value.reset();
            return;
        }
        value.emplace();
        JsonValueTraits<V>::Read(json, *value, what);
    }
    static Json Write(const std::optional<V>& value)
    {
        return value ? JsonValueTraits<V>::Write(*value) : Json(nullptr);
    }
};

enum class JsonMemberKind { Property, Field };

// One JSON member of T. `set` is empty for a property without a setter.
template <class T>
struct JsonMember {
    std::string name;
    JsonMemberKind kind = JsonMemberKind::Field;
    bool isPublic = true;
    std::function<Json(const T&)> get;
    std::function<void(T&, const Json&)> set;

    bool Writable() const { return static_cast<bool>(set); }
};

// The name of the storage field behind a property without a setter.
inline constexpr std::string_view kStorageSuffix = "_";

enum class JsonTreeKind { Array, Object };

// A JSON tree field of one kind (or null, which is none); another kind raises.
template <class T>
JsonMember<T> JsonTreeField(std::string name, Json T::*field, JsonTreeKind kind)
{
    const std::string what = name;
    return JsonMember<T>{std::move(name), JsonMemberKind::Field, true,
                         [field](const T& object) { return object.*field; },
                         [field, what, kind](T& object, const Json& json) {
                             const bool fits = json.is_null() || (kind == JsonTreeKind::Array ? json.is_array()
                                                                                               : json.is_object());
                             if (!fits) {
                                 throw JsonReadError(std::string("expected a JSON ") +
                                                     (kind == JsonTreeKind::Array ? "array" : "object") + " for " +
                                                     what + ", found " + json.type_name());
                             }
                             object.*field = json;
                         }};
}

// Member builders for contracts.
template <class T, class V>
JsonMember<T> JsonField(std::string name, V T::*field, bool isPublic = true)
{
    const std::string what = name;
    return JsonMember<T>{std::move(name), JsonMemberKind::Field, isPublic,
                         [field](const T& object) { return JsonValueTraits<V>::Write(object.*field); },
                         [field, what](T& object, const Json& json) {
                             JsonValueTraits<V>::Read(json, object.*field, what);
                         }};
}

template <class T, class V>
JsonMember<T> JsonReadOnlyProperty(std::string name, std::function<V(const T&)> getter, bool isPublic = true)
{
    return JsonMember<T>{std::move(name), JsonMemberKind::Property, isPublic,
                         [getter](const T& object) { return JsonValueTraits<V>::Write(getter(object)); },
                         {}};
}

template <class T, class V>
JsonMember<T> JsonProperty(std::string name, std::function<V(const T&)> getter, std::function<void(T&, V)> setter,
                           bool isPublic = true)
{
    const std::string what = name;
    return JsonMember<T>{std::move(name), JsonMemberKind::Property, isPublic,
                         [getter](const T& object) { return JsonValueTraits<V>::Write(getter(object)); },
                         [setter, what](T& object, const Json& json) {
                             V value{};
                             JsonValueTraits<V>::Read(json, value, what);
                             setter(object, std::move(value));
                         }};
}

// Specialise with `static std::vector<JsonMember<T>> Members();` listing the
// type's properties and fields in declared order (properties first).
template <class T>
struct JsonContract;

template <class T>
concept HasJsonContract = requires { { JsonContract<T>::Members() } -> std::same_as<std::vector<JsonMember<T>>>; };

}  // namespace NativeScripts
