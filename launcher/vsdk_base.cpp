#include "launcher/vsdk_base.h"

#include <algorithm>
#include <array>

namespace VyzkSDK {

namespace {

constexpr std::string_view kRedacted = "***";
constexpr std::array<std::string_view, 12> kSecretKeyParts = {
    "token", "ticket", "session", "password", "pwd", "secret", "sign", "auth", "key", "cookie", "credential", "jwt"};

char AsciiLower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool IsSecretKey(std::string_view key)
{
    std::string lower(key);
    std::transform(lower.begin(), lower.end(), lower.begin(), AsciiLower);
    return std::any_of(kSecretKeyParts.begin(), kSecretKeyParts.end(),
                       [&lower](std::string_view part) { return lower.find(part) != std::string::npos; });
}

// Host JSON often nests objects as texts ("data":"{\"token\":...}").
bool LooksLikeNestedJson(const std::string& text)
{
    const size_t first = text.find_first_not_of(" \t\r\n");
    return first != std::string::npos && (text[first] == '{' || text[first] == '[');
}

// `depth` counts the containers around `value`. The walk stops at the JSON
// readers' nesting limit: a deeper container is hidden as a whole, which
// keeps the recursion bounded for any text the host sends.
bool Redact(Json& value, int depth);

// A nested JSON text is redacted in place; true when anything was replaced.
// Its tree stands where the text stands, so it continues at the text's depth.
bool RedactNestedText(Json& value, int depth)
{
    const std::string& text = value.get_ref<const std::string&>();
    if (!LooksLikeNestedJson(text)) return false;
    Json nested = Json::parse(text, nullptr, false);
    if (nested.is_discarded() || !Redact(nested, depth)) return false;
    value = NativeScripts::DumpJson(nested);
    return true;
}

// Replaces the values of secret members at any depth; true when any was.
bool Redact(Json& value, int depth)
{
    if (value.is_structured() && depth >= NativeScripts::kMaxJsonDepth) {
        value = kRedacted;
        return true;
    }
    bool redacted = false;
    if (value.is_object()) {
        for (auto& [key, member] : value.items()) {
            if (IsSecretKey(key)) {
                member = kRedacted;
                redacted = true;
            } else {
                redacted = Redact(member, depth + 1) || redacted;
            }
        }
    } else if (value.is_array()) {
        for (Json& element : value) redacted = Redact(element, depth + 1) || redacted;
    } else if (value.is_string()) {
        redacted = RedactNestedText(value, depth);
    }
    return redacted;
}

}  // namespace

std::string RedactSecretsForLog(std::string_view text)
{
    Json parsed = Json::parse(text, nullptr, false);
    if (parsed.is_discarded() || !Redact(parsed, 0)) return std::string(text);
    return NativeScripts::DumpJson(parsed);
}

std::string RedactedJsonForLog(const Json& value)
{
    Json copy = value;
    Redact(copy, 0);
    return NativeScripts::DumpJson(copy);
}

}  // namespace VyzkSDK
