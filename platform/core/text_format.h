#pragma once
// Text forms of numbers and composite formatting ("Size: {0:0.00}{1}") in the
// invariant culture. The number forms and rounding are fixed: log lines,
// message dumps, stored texts and UI labels depend on these exact texts.
// docs/formatting.md gives the rules with examples; in short:
//
//   Format("{0} of {1,4}", a, b)   placeholders {index[,alignment][:spec]};
//                                  "{{" and "}}" are literal braces. A
//                                  positive alignment right-aligns in that
//                                  many characters, a negative one
//                                  left-aligns ("{0,-4}").
//   specs for numbers               "F2" fixed decimals, "N0" fixed with
//                                  thousands separators, "D3" integer with a
//                                  minimum of digits, "0.00" / "#.##" / "#,##0"
//                                  custom patterns. Texts, bools and none
//                                  ignore the format spec (it formats numbers only).
//
// A pattern that cannot be applied (malformed braces, an index without an
// argument, a spec that does not fit its argument) never throws: TryFormat
// returns nullopt and Format returns the pattern unchanged, so a caller can
// fall back to its untranslated template.
//
// Lifetime: a FormatArg borrows the texts it was built from; build it in the
// Format call that uses it, never keep it.
// Thread safety: pure functions; call from any thread.

#include "platform/core/enum_name.h"

#include <concepts>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>

namespace Engine {

// "True" or "False".
std::string FormatBool(bool value);

// Default text forms: the shortest digits that read back to the same value,
// positional for decimal exponents -4..14 ("0.0001", "123456790"), otherwise
// "E" notation with a signed exponent of at least two digits ("1E-05",
// "1.5E+15"); "NaN", "Infinity", "-Infinity", "-0".
std::string FormatFloat(float value);
std::string FormatDouble(double value);

// Fixed decimals: the value is first rounded to 7 significant digits (a
// double to 15), then to `decimals` places, both half away from zero; a
// result whose digits are all zero carries no minus sign ("0.00").
// decimals must be 0..99, else ArgumentOutOfRangeException.
std::string FormatFixed(float value, int decimals);
std::string FormatFixed(double value, int decimals);

namespace FormatDetail {
template <class T>
concept CharacterType = std::same_as<T, char> || std::same_as<T, wchar_t> || std::same_as<T, char8_t> ||
                        std::same_as<T, char16_t> || std::same_as<T, char32_t>;
}  // namespace FormatDetail

// One argument of Format: none, bool, char, any integer, float, double,
// text, an optional of any of these (nullopt is none), a named enumeration
// value, or a big integer given as its decimal text.
class FormatArg {
public:
    FormatArg() noexcept {}
    FormatArg(std::nullptr_t) noexcept {}
    FormatArg(bool value) noexcept : kind_(Kind::Bool) { boolean_ = value; }
    FormatArg(char value) noexcept : kind_(Kind::Char) { character_ = value; }
    template <std::integral T>
        requires(!FormatDetail::CharacterType<T> && !std::same_as<T, bool>)
    FormatArg(T value) noexcept
    {
        if constexpr (std::is_signed_v<T>) {
            kind_ = Kind::Signed;
            signed_ = value;
        } else {
            kind_ = Kind::Unsigned;
            unsigned_ = value;
        }
    }
    FormatArg(float value) noexcept : kind_(Kind::Float) { float_ = value; }
    FormatArg(double value) noexcept : kind_(Kind::Double) { double_ = value; }
    FormatArg(std::string_view text) noexcept : kind_(Kind::Text), text_(text) {}
    FormatArg(const std::string& text) noexcept : kind_(Kind::Text), text_(text) {}
    // A null pointer is none.
    FormatArg(const char* text) noexcept : kind_(text != nullptr ? Kind::Text : Kind::None)
    {
        if (text != nullptr) text_ = text;
    }
    // Other pointers would silently print as bools.
    template <class T>
    FormatArg(const T*) = delete;

    // Not from a temporary text: the argument would outlive what it views.
    FormatArg(std::string&&) = delete;

    // GCC 12 with sanitizers reports the payload of an empty optional
    // temporary as maybe read uninitialised here; it is read only when set.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
    template <class T>
        requires std::constructible_from<FormatArg, const T&>
    FormatArg(const std::optional<T>& value) noexcept
    {
        if (value.has_value()) *this = FormatArg(*value);
    }
#pragma GCC diagnostic pop
    FormatArg(std::optional<std::string>&&) = delete;

    // By name through EnumName; spec "D" gives the number.
    template <NamedEnum E>
    FormatArg(E value) noexcept : kind_(Kind::Enum), enumNamer_(&NameEnum<E>)
    {
        using Underlying = std::underlying_type_t<E>;
        enumSigned_ = std::is_signed_v<Underlying>;
        if constexpr (std::is_signed_v<Underlying>) {
            unsigned_ = static_cast<uint64_t>(static_cast<int64_t>(static_cast<Underlying>(value)));
        } else {
            unsigned_ = static_cast<Underlying>(value);
        }
    }

    // A big integer as "-?[0-9]+"; printed as given, integer specs apply.
    static FormatArg BigInteger(std::string_view decimalText) noexcept
    {
        FormatArg arg;
        arg.kind_ = Kind::BigInteger;
        arg.text_ = decimalText;
        return arg;
    }

    // The value's text under a spec ("" for the default form); nullopt when
    // the format spec does not apply to this kind of value.
    std::optional<std::string> Text(std::string_view spec) const;

private:
    enum class Kind : uint8_t { None, Bool, Char, Signed, Unsigned, Float, Double, Text, Enum, BigInteger };

    template <class E>
    static std::string NameEnum(uint64_t bits)
    {
        return EnumName(static_cast<E>(static_cast<std::underlying_type_t<E>>(bits)));
    }

    Kind kind_ = Kind::None;
    bool enumSigned_ = false;
    union {
        bool boolean_;
        char character_;
        int64_t signed_;
        uint64_t unsigned_ = 0;
        float float_;
        double double_;
    };
    std::string_view text_;
    std::string (*enumNamer_)(uint64_t) = nullptr;
};

// The pattern with its placeholders replaced, or nullopt when it cannot be
// applied to these arguments.
std::optional<std::string> TryFormatWithArgs(std::string_view pattern, std::span<const FormatArg> args);
// Same, but gives the pattern unchanged when it cannot be applied.
std::string FormatWithArgs(std::string_view pattern, std::span<const FormatArg> args);

template <class... Args>
    requires(std::constructible_from<FormatArg, const Args&> && ...)
std::optional<std::string> TryFormat(std::string_view pattern, const Args&... args)
{
    // The trailing none keeps the array non-empty when there are no arguments.
    const FormatArg list[] = {FormatArg(args)..., FormatArg()};
    return TryFormatWithArgs(pattern, std::span<const FormatArg>(list, sizeof...(Args)));
}

template <class... Args>
    requires(std::constructible_from<FormatArg, const Args&> && ...)
std::string Format(std::string_view pattern, const Args&... args)
{
    const FormatArg list[] = {FormatArg(args)..., FormatArg()};
    return FormatWithArgs(pattern, std::span<const FormatArg>(list, sizeof...(Args)));
}

}  // namespace Engine
