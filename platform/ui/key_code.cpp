/*
 * Turns key names into key codes by trying single characters, then the table of fixed names, then
 * mouse buttons, then function keys. Letters, digits, function keys and mouse buttons are computed
 * as offsets from the first key of their group, so each group's enumerators must stay consecutive.
 * A name that fits no form gives nullopt, not an exception.
 */
#include "platform/ui/key_code.h"

#include <array>

namespace Engine {

namespace {

struct NamedKey {
    std::string_view name;
    KeyCode key;
};

// The names that are not a single letter or digit.
constexpr std::array kNamedKeys = {
    NamedKey{"space", KeyCode::Space},          NamedKey{"return", KeyCode::Return},
    NamedKey{"escape", KeyCode::Escape},        NamedKey{"backspace", KeyCode::Backspace},
    NamedKey{"tab", KeyCode::Tab},              NamedKey{"delete", KeyCode::Delete},
    NamedKey{"up", KeyCode::UpArrow},           NamedKey{"down", KeyCode::DownArrow},
    NamedKey{"left", KeyCode::LeftArrow},       NamedKey{"right", KeyCode::RightArrow},
    NamedKey{"left shift", KeyCode::LeftShift}, NamedKey{"right shift", KeyCode::RightShift},
    NamedKey{"left ctrl", KeyCode::LeftControl}, NamedKey{"right ctrl", KeyCode::RightControl},
    NamedKey{"left alt", KeyCode::LeftAlt},     NamedKey{"right alt", KeyCode::RightAlt},
};

constexpr std::string_view kMousePrefix = "mouse ";
constexpr int32_t kMouseButtons = 7;
constexpr int32_t kFunctionKeys = 12;

KeyCode Offset(KeyCode first, int32_t steps) { return static_cast<KeyCode>(static_cast<int32_t>(first) + steps); }

// "1".."12" as a number, else 0.
int32_t SmallNumber(std::string_view digits)
{
    // Refusing a leading zero keeps "f01" from being a second spelling of "f1"; the two-digit
    // limit bounds the value at 99.
    if (digits.empty() || digits.size() > 2 || digits[0] == '0') return 0;
    int32_t value = 0;
    for (char digit : digits) {
        if (digit < '0' || digit > '9') return 0;
        value = value * 10 + (digit - '0');
    }
    return value;
}

}  // namespace

std::optional<KeyCode> KeyCodeFromName(std::string_view name)
{
    if (name.size() == 1) {
        const char c = name[0];
        if (c >= 'a' && c <= 'z') return Offset(KeyCode::A, c - 'a');
        if (c >= '0' && c <= '9') return Offset(KeyCode::Alpha0, c - '0');
        return std::nullopt;
    }
    for (const NamedKey& named : kNamedKeys) {
        if (named.name == name) return named.key;
    }
    // Exactly one character may follow the prefix: "mouse 3" gives 323 + 3 = 326, Mouse3, while
    // "mouse 10" fails the length test and ends at the final nullopt.
    if (name.size() == kMousePrefix.size() + 1 && name.starts_with(kMousePrefix)) {
        const char digit = name.back();
        if (digit >= '0' && digit < '0' + kMouseButtons) return MouseButtonKey(digit - '0');
        return std::nullopt;
    }
    // The letter "f" alone was answered above. "f12" parses to 12 and gives 282 + 11 = 293, F12;
    // "f13" parses but is out of range.
    if (name.size() >= 2 && name[0] == 'f') {
        const int32_t number = SmallNumber(name.substr(1));
        if (number >= 1 && number <= kFunctionKeys) return Offset(KeyCode::F1, number - 1);
    }
    return std::nullopt;
}

std::optional<KeyCode> MouseButtonKey(int32_t button)
{
    if (button < 0 || button >= kMouseButtons) return std::nullopt;
    return Offset(KeyCode::Mouse0, button);
}

}  // namespace Engine
