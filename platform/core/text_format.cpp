#include "platform/core/text_format.h"

#include "platform/core/exceptions.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>

namespace Engine {
namespace {

constexpr int kMaxPrecision = 99;
// Upper bound of placeholder indexes and alignments: larger ones make the
// pattern invalid rather than asking for a huge padding.
constexpr int kMaxPlaceholderNumber = 1'000'000;

// A decimal number d1.d2d3... x 10^(pointPosition - 1): `digits` holds the
// significant digits without leading zeros (empty for zero) and
// `pointPosition` says how many of them stand before the decimal point
// (negative or beyond the end when zeros are implied).
struct DecimalNumber {
    bool negative = false;
    std::string digits;
    int pointPosition = 0;
};

// Reads the "[-]d[.ddd]e[+-]xx" text of std::to_chars in scientific form.
DecimalNumber ParseScientific(std::string_view text)
{
    DecimalNumber number;
    if (!text.empty() && text.front() == '-') {
        number.negative = true;
        text.remove_prefix(1);
    }
    size_t exponentAt = text.find('e');
    for (char c : text.substr(0, exponentAt)) {
        if (c != '.') number.digits += c;
    }
    int exponent = 0;
    std::string_view exponentText = text.substr(exponentAt + 1);
    if (!exponentText.empty() && exponentText.front() == '+') exponentText.remove_prefix(1);
    std::from_chars(exponentText.data(), exponentText.data() + exponentText.size(), exponent);
    number.pointPosition = exponent + 1;

    size_t lastNonZero = number.digits.find_last_not_of('0');
    number.digits.resize(lastNonZero == std::string::npos ? 0 : lastNonZero + 1);
    return number;
}

// Keeps the first `keep` significant digits, rounding half away from zero
// on the digits dropped; keep <= 0 may round up to one unit of that place.
void RoundHalfAwayAt(DecimalNumber& number, int keep)
{
    if (keep >= static_cast<int>(number.digits.size())) return;
    if (keep < 0) {
        number.digits.clear();
        return;
    }
    bool roundUp = number.digits[keep] >= '5';
    number.digits.resize(keep);
    if (!roundUp) return;
    int at = keep - 1;
    while (at >= 0 && number.digits[at] == '9') {
        number.digits[at] = '0';
        --at;
    }
    if (at >= 0) {
        ++number.digits[at];
    } else {
        number.digits.insert(number.digits.begin(), '1');
        ++number.pointPosition;
    }
}

// The exact decimal value of `value`, rounded to `significant` digits half
// away from zero: the 7-digit (float) and 15-digit (double) intermediate
// form every fixed-decimal text goes through, so a float reads the same as
// the decimal a user typed. `exactPrecision` covers every digit of the
// exact binary value of the type, so the rounding sees true ties.
DecimalNumber SignificantDecimal(double value, int significant, int exactPrecision)
{
    char buffer[800];
    auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific, exactPrecision);
    DecimalNumber number = ParseScientific(std::string_view(buffer, result.ptr - buffer));
    RoundHalfAwayAt(number, significant);
    return number;
}

DecimalNumber RoundedDecimal(float value) { return SignificantDecimal(value, 7, 120); }
DecimalNumber RoundedDecimal(double value) { return SignificantDecimal(value, 15, 770); }

DecimalNumber IntegerDecimal(bool negative, uint64_t magnitude)
{
    DecimalNumber number;
    number.negative = negative;
    if (magnitude != 0) number.digits = std::to_string(magnitude);
    number.pointPosition = static_cast<int>(number.digits.size());
    return number;
}

DecimalNumber SignedDecimal(int64_t value)
{
    auto magnitude = static_cast<uint64_t>(value);
    return IntegerDecimal(value < 0, value < 0 ? 0 - magnitude : magnitude);
}

// "-?[0-9]+" as a decimal number; nullopt for anything else.
std::optional<DecimalNumber> BigIntegerDecimal(std::string_view text)
{
    DecimalNumber number;
    if (!text.empty() && text.front() == '-') {
        number.negative = true;
        text.remove_prefix(1);
    }
    if (text.empty() || text.find_first_not_of("0123456789") != std::string_view::npos) return std::nullopt;
    size_t firstNonZero = text.find_first_not_of('0');
    if (firstNonZero != std::string_view::npos) number.digits = text.substr(firstNonZero);
    number.pointPosition = static_cast<int>(number.digits.size());
    return number;
}

// How a number is laid out positionally.
struct NumberLayout {
    int minIntegerDigits = 1;
    int minDecimals = 0;
    int maxDecimals = 0;
    bool grouping = false;
};

std::string Positional(DecimalNumber number, const NumberLayout& layout)
{
    RoundHalfAwayAt(number, number.pointPosition + layout.maxDecimals);
    auto digitAt = [&](int index) {
        return index >= 0 && index < static_cast<int>(number.digits.size()) ? number.digits[index] : '0';
    };

    std::string integerPart;
    for (int i = 0; i < number.pointPosition; ++i) integerPart += digitAt(i);
    if (static_cast<int>(integerPart.size()) < layout.minIntegerDigits) {
        integerPart.insert(0, layout.minIntegerDigits - integerPart.size(), '0');
    }
    std::string fraction;
    for (int i = 0; i < layout.maxDecimals; ++i) fraction += digitAt(number.pointPosition + i);
    while (static_cast<int>(fraction.size()) > layout.minDecimals && fraction.back() == '0') fraction.pop_back();

    std::string text;
    // Every digit left after rounding is printed, so "no digits" means the
    // printed value is zero, which never takes a sign.
    if (number.negative && !number.digits.empty()) text += '-';
    for (size_t i = 0; i < integerPart.size(); ++i) {
        if (layout.grouping && i > 0 && (integerPart.size() - i) % 3 == 0) text += ',';
        text += integerPart[i];
    }
    if (!fraction.empty()) {
        text += '.';
        text += fraction;
    }
    return text;
}

std::optional<std::string> NonFiniteText(double value)
{
    if (std::isnan(value)) return "NaN";
    if (std::isinf(value)) return value > 0 ? "Infinity" : "-Infinity";
    return std::nullopt;
}

// Shortest round-trip digits of a float or double in the default form.
template <class F>
std::string ShortestText(F value)
{
    if (auto special = NonFiniteText(value)) return *special;
    if (value == 0) return std::signbit(value) ? "-0" : "0";

    char buffer[64];
    auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific);
    DecimalNumber number = ParseScientific(std::string_view(buffer, result.ptr - buffer));
    int exponent = number.pointPosition - 1;
    if (exponent > -5 && exponent < 15) {
        int decimals = std::max(0, static_cast<int>(number.digits.size()) - number.pointPosition);
        return Positional(number, {1, 0, decimals, false});
    }
    std::string text = number.negative ? "-" : "";
    text += number.digits[0];
    if (number.digits.size() > 1) {
        text += '.';
        text.append(number.digits, 1);
    }
    text += exponent < 0 ? "E-" : "E+";
    std::string exponentDigits = std::to_string(std::abs(exponent));
    if (exponentDigits.size() < 2) text += '0';
    text += exponentDigits;
    return text;
}

void CheckDecimals(int decimals)
{
    if (decimals < 0 || decimals > kMaxPrecision) {
        throw ArgumentOutOfRangeException("Decimals must be between 0 and 99.", "decimals");
    }
}

// Standard specs: a letter and an optional precision of up to two digits.
// F<n> fixed (default 2), N<n> fixed with separators (default 2), D<n>
// integers with at least n digits.
std::optional<NumberLayout> StandardLayout(std::string_view spec, bool isInteger)
{
    std::string_view precisionText = spec.substr(1);
    if (precisionText.size() > 2 || precisionText.find_first_not_of("0123456789") != std::string_view::npos) {
        return std::nullopt;
    }
    std::optional<int> precision;
    if (!precisionText.empty()) {
        int parsed = 0;
        std::from_chars(precisionText.data(), precisionText.data() + precisionText.size(), parsed);
        precision = parsed;
    }
    switch (spec[0]) {
    case 'F':
    case 'f':
        return NumberLayout{1, precision.value_or(2), precision.value_or(2), false};
    case 'N':
    case 'n':
        return NumberLayout{1, precision.value_or(2), precision.value_or(2), true};
    case 'D':
    case 'd':
        if (!isInteger) return std::nullopt;
        return NumberLayout{std::max(1, precision.value_or(1)), 0, 0, false};
    default:
        return std::nullopt;
    }
}

bool IsPlaceholder(char c) { return c == '0' || c == '#'; }

// Custom patterns of '0' (digit always shown) and '#' (digit shown when
// significant) with at most one '.', and ',' between integer placeholders
// for thousands separators. The integer part shows at least as many digits
// as there are placeholders from its first '0' on; the fraction shows up to
// its placeholder count and at least up to its last '0'.
std::optional<NumberLayout> CustomLayout(std::string_view spec)
{
    if (spec.find_first_not_of("0#.,") != std::string_view::npos) return std::nullopt;
    size_t point = spec.find('.');
    std::string_view integerPart = spec.substr(0, point);
    std::string_view fractionPart = point == std::string_view::npos ? std::string_view() : spec.substr(point + 1);
    if (fractionPart.find_first_of(".,") != std::string_view::npos) return std::nullopt;
    if (integerPart.empty() && fractionPart.empty()) return std::nullopt;

    NumberLayout layout;
    layout.minIntegerDigits = 0;
    bool seenZero = false;
    for (size_t i = 0; i < integerPart.size(); ++i) {
        if (integerPart[i] == ',') {
            if (i == 0 || i + 1 == integerPart.size() || !IsPlaceholder(integerPart[i + 1])) return std::nullopt;
            layout.grouping = true;
            continue;
        }
        seenZero = seenZero || integerPart[i] == '0';
        if (seenZero) ++layout.minIntegerDigits;
    }
    layout.maxDecimals = static_cast<int>(fractionPart.size());
    size_t lastZero = fractionPart.rfind('0');
    layout.minDecimals = lastZero == std::string_view::npos ? 0 : static_cast<int>(lastZero) + 1;
    return layout;
}

std::optional<NumberLayout> LayoutForSpec(std::string_view spec, bool isInteger)
{
    if (std::isalpha(static_cast<unsigned char>(spec[0]))) return StandardLayout(spec, isInteger);
    return CustomLayout(spec);
}

std::optional<std::string> NumberText(const DecimalNumber& number, std::string_view spec, bool isInteger)
{
    std::optional<NumberLayout> layout = LayoutForSpec(spec, isInteger);
    if (!layout) return std::nullopt;
    return Positional(number, *layout);
}

// A float or double laid out positionally; NaN and infinities print their
// names whatever the layout.
template <class F>
std::string FloatingText(F value, const NumberLayout& layout)
{
    if (auto special = NonFiniteText(value)) return *special;
    return Positional(RoundedDecimal(value), layout);
}

// A float or double under a non-empty spec, which must be valid even for
// NaN and infinities.
template <class F>
std::optional<std::string> FloatingText(F value, std::string_view spec)
{
    std::optional<NumberLayout> layout = LayoutForSpec(spec, false);
    if (!layout) return std::nullopt;
    return FloatingText(value, *layout);
}

size_t CodePointCount(std::string_view text)
{
    size_t count = 0;
    for (char c : text) {
        if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++count;
    }
    return count;
}

struct Placeholder {
    size_t index = 0;
    int alignment = 0;
    std::string_view spec;
};

class PatternReader {
public:
    PatternReader(std::string_view pattern, size_t at) : pattern_(pattern), at_(at) {}
    size_t Position() const { return at_; }

    // Reads "index[,alignment][:spec]}" after an opening brace.
    std::optional<Placeholder> ReadPlaceholder()
    {
        Placeholder placeholder;
        std::optional<int> index = ReadNumber();
        if (!index) return std::nullopt;
        placeholder.index = static_cast<size_t>(*index);
        SkipSpaces();
        if (Peek() == ',') {
            ++at_;
            SkipSpaces();
            bool leftAlign = Peek() == '-';
            if (leftAlign) ++at_;
            std::optional<int> width = ReadNumber();
            if (!width) return std::nullopt;
            placeholder.alignment = leftAlign ? -*width : *width;
            SkipSpaces();
        }
        if (Peek() == ':') {
            size_t specStart = ++at_;
            size_t end = pattern_.find_first_of("{}", specStart);
            if (end == std::string_view::npos || pattern_[end] == '{') return std::nullopt;
            placeholder.spec = pattern_.substr(specStart, end - specStart);
            at_ = end;
        }
        if (Peek() != '}') return std::nullopt;
        ++at_;
        return placeholder;
    }

private:
    char Peek() const { return at_ < pattern_.size() ? pattern_[at_] : '\0'; }
    void SkipSpaces()
    {
        while (Peek() == ' ') ++at_;
    }
    std::optional<int> ReadNumber()
    {
        if (Peek() < '0' || Peek() > '9') return std::nullopt;
        int value = 0;
        while (Peek() >= '0' && Peek() <= '9') {
            value = value * 10 + (Peek() - '0');
            if (value >= kMaxPlaceholderNumber) return std::nullopt;
            ++at_;
        }
        return value;
    }

    std::string_view pattern_;
    size_t at_;
};

void AppendAligned(std::string& out, std::string_view text, int alignment)
{
    size_t width = static_cast<size_t>(std::abs(alignment));
    size_t length = CodePointCount(text);
    size_t padding = width > length ? width - length : 0;
    if (alignment > 0) out.append(padding, ' ');
    out += text;
    if (alignment < 0) out.append(padding, ' ');
}

}  // namespace

std::string FormatBool(bool value) { return value ? "True" : "False"; }

std::string FormatFloat(float value) { return ShortestText(value); }

std::string FormatDouble(double value) { return ShortestText(value); }

std::string FormatFixed(float value, int decimals)
{
    CheckDecimals(decimals);
    return FloatingText(value, NumberLayout{1, decimals, decimals, false});
}

std::string FormatFixed(double value, int decimals)
{
    CheckDecimals(decimals);
    return FloatingText(value, NumberLayout{1, decimals, decimals, false});
}

std::optional<std::string> FormatArg::Text(std::string_view spec) const
{
    switch (kind_) {
    case Kind::None:
        return std::string();
    case Kind::Bool:
        return FormatBool(boolean_);
    case Kind::Char:
        return std::string(1, character_);
    case Kind::Text:
        return std::string(text_);
    case Kind::Signed:
        if (spec.empty()) return std::to_string(signed_);
        return NumberText(SignedDecimal(signed_), spec, true);
    case Kind::Unsigned:
        if (spec.empty()) return std::to_string(unsigned_);
        return NumberText(IntegerDecimal(false, unsigned_), spec, true);
    case Kind::BigInteger: {
        if (spec.empty()) return std::string(text_);
        std::optional<DecimalNumber> number = BigIntegerDecimal(text_);
        if (!number) return std::nullopt;
        return NumberText(*number, spec, true);
    }
    case Kind::Float:
        if (spec.empty()) return FormatFloat(float_);
        return FloatingText(float_, spec);
    case Kind::Double:
        if (spec.empty()) return FormatDouble(double_);
        return FloatingText(double_, spec);
    case Kind::Enum:
        if (spec.empty()) return enumNamer_(unsigned_);
        if (spec != "D" && spec != "d") return std::nullopt;
        return enumSigned_ ? std::to_string(static_cast<int64_t>(unsigned_)) : std::to_string(unsigned_);
    }
    return std::nullopt;
}

std::optional<std::string> TryFormatWithArgs(std::string_view pattern, std::span<const FormatArg> args)
{
    std::string out;
    out.reserve(pattern.size() + 8 * args.size());
    size_t at = 0;
    while (at < pattern.size()) {
        size_t brace = pattern.find_first_of("{}", at);
        out.append(pattern.substr(at, brace - at));
        if (brace == std::string_view::npos) break;
        char next = brace + 1 < pattern.size() ? pattern[brace + 1] : '\0';
        if (next == pattern[brace]) {
            out += next;
            at = brace + 2;
            continue;
        }
        if (pattern[brace] == '}') return std::nullopt;

        PatternReader reader(pattern, brace + 1);
        std::optional<Placeholder> placeholder = reader.ReadPlaceholder();
        if (!placeholder || placeholder->index >= args.size()) return std::nullopt;
        std::optional<std::string> text = args[placeholder->index].Text(placeholder->spec);
        if (!text) return std::nullopt;
        AppendAligned(out, *text, placeholder->alignment);
        at = reader.Position();
    }
    return out;
}

std::string FormatWithArgs(std::string_view pattern, std::span<const FormatArg> args)
{
    std::optional<std::string> text = TryFormatWithArgs(pattern, args);
    return text ? std::move(*text) : std::string(pattern);
}

}  // namespace Engine
