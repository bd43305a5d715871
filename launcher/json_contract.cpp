#include "launcher/json_contract.h"

#include <array>
#include <cmath>

#include "platform/core/float_convert.h"
#include "platform/core/log.h"
#include "platform/core/number_parse.h"

namespace NativeScripts {
namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

bool EqualsIgnoringAsciiCase(std::string_view a, std::string_view b)
{
    // Texts of different length are unequal. Only A to Z are folded, without the locale, so bytes
    // of non-ASCII characters must match exactly.
    return std::ranges::equal(a, b, [](char x, char y) {
        const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
        return lower(x) == lower(y);
    });
}

}  // namespace

Json ParseJsonText(std::string_view text)
{
    if (text.starts_with(kByteOrderMark)) text.remove_prefix(kByteOrderMark.size());
    try {
        return Json::parse(text, Engine::JsonDepthLimit<Json>());
    } catch (const Engine::JsonTooDeepError& error) {
        throw JsonReadError(error.what());
    } catch (const Json::exception& error) {
        throw JsonReadError(error.what());
    }
}

std::string DumpJson(const Json& value)
{
    return value.dump(-1, ' ', false, Json::error_handler_t::replace);
}

bool IsTypeNameMember(std::string_view key)
{
    static constexpr std::array<std::string_view, 4> kTypeNameMembers = {"$type", "$id", "$ref", "$values"};
    return std::ranges::find(kTypeNameMembers, key) != kTypeNameMembers.end();
}

const Json* FindMember(const Json& object, std::string_view name)
{
    if (!object.is_object() || IsTypeNameMember(name)) return nullptr;
    // With the keys "Url" and "url", a search for "url" gives the second, although "Url" comes
    // earlier. The returned pointer leads into `object` and is valid only while that object lives
    // unchanged.
    if (const auto exact = object.find(std::string(name)); exact != object.end()) return &*exact;
    for (const auto& [key, value] : object.items()) {
        if (!IsTypeNameMember(key) && EqualsIgnoringAsciiCase(key, name)) return &value;
    }
    return nullptr;
}

std::optional<std::string> JsonToText(const Json& value, std::string_view what)
{
    if (value.is_null()) return std::nullopt;
    if (value.is_string()) return value.get<std::string>();
    if (value.is_number() || value.is_boolean()) return value.dump();
    throw JsonReadError("expected a text for " + std::string(what) + ", found " + value.type_name());
}

bool LenientJsonBool(const Json& value, std::string_view key)
{
    if (value.is_boolean()) return value.get<bool>();
    if (value.is_number()) return value.get<double>() != 0.0;
    if (value.is_string()) {
        const auto& text = value.get_ref<const std::string&>();
        if (EqualsIgnoringAsciiCase(text, "true")) return true;
        if (EqualsIgnoringAsciiCase(text, "false")) return false;
    }
    if (!value.is_null()) {
        Engine::Log::Warning("sdk value " + std::string(key) + " is not a boolean: " + DumpJson(value));
    }
    return false;
}

int32_t LenientJsonInt32(const Json& value, std::string_view key)
{
    if (value.is_number_integer()) {
        // The parser stores non-negative integers as unsigned. Reading one above INT64_MAX as
        // signed would wrap, so each kind has its own range check.
        if (value.is_number_unsigned()) {
            const auto number = value.get<uint64_t>();
            if (number <= static_cast<uint64_t>(INT32_MAX)) return static_cast<int32_t>(number);
        } else {
            const auto number = value.get<int64_t>();
            if (number >= INT32_MIN && number <= INT32_MAX) return static_cast<int32_t>(number);
        }
    } else if (value.is_number_float()) {
        // Truncation comes before the range check, so 2147483647.9 gives 2147483647, while 1e10
        // falls through to the warning.
        const double number = std::trunc(value.get<double>());
        if (std::isfinite(number) && number >= INT32_MIN && number <= INT32_MAX) {
            return Engine::FloatToInt32(number);
        }
    } else if (value.is_string()) {
        if (const auto parsed = Engine::ParseInt32(value.get_ref<const std::string&>())) return *parsed;
    }
    if (!value.is_null()) {
        Engine::Log::Warning("sdk value " + std::string(key) + " is not a 32-bit integer: " + DumpJson(value));
    }
    return 0;
}

std::optional<std::string> LenientJsonText(const Json& value)
{
    if (value.is_null()) return std::nullopt;
    if (value.is_string()) return value.get<std::string>();
    return DumpJson(value);
}

}  // namespace NativeScripts
