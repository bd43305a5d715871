/*
 * All parsers share ParseInteger, which trims the text, takes one optional sign and builds the
 * magnitude in uint64 against a limit chosen by type and sign. It reports failure as a code
 * instead of throwing. TryParse folds both failure kinds into nullopt, while ParseOrThrow maps
 * each to its own exception.
 */
#include "platform/core/number_parse.h"

#include <limits>
#include <string>
#include <type_traits>

namespace Engine {
namespace {

enum class ParseError { None, Format, Overflow };

template <class T>
struct ParseResult {
    T value = 0;
    ParseError error = ParseError::None;
};

bool IsWhiteSpace(char c)
{
    // The range '\t' to '\r' covers the five control characters 9 to 13; unlike isspace, the test
    // does not depend on the locale.
    return c == ' ' || (c >= '\t' && c <= '\r');
}

std::string_view TrimWhiteSpace(std::string_view text)
{
    while (!text.empty() && IsWhiteSpace(text.front())) text.remove_prefix(1);
    while (!text.empty() && IsWhiteSpace(text.back())) text.remove_suffix(1);
    return text;
}

template <class T>
ParseResult<T> ParseInteger(std::string_view text)
{
    text = TrimWhiteSpace(text);
    bool negative = false;
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    // Catches empty text, blanks only and a lone sign. Blanks between sign and digits fail later,
    // in the digit loop.
    if (text.empty()) return {0, ParseError::Format};

    // The magnitude is accumulated unsigned; a negative signed value may
    // reach one more than the type's maximum.
    uint64_t limit = std::numeric_limits<T>::max();
    // For int16_t the limit is 32767, or 32768 after a minus sign.
    if (std::is_signed_v<T> && negative) limit += 1;
    // With a limit of 0 only zero digits pass, so "-0" gives 0 and "-1" overflows.
    if (!std::is_signed_v<T> && negative) limit = 0;

    uint64_t magnitude = 0;
    bool overflow = false;
    for (char c : text) {
        if (c < '0' || c > '9') return {0, ParseError::Format};
        auto digit = static_cast<uint64_t>(c - '0');
        // Keep scanning after an overflow: a later junk character makes the
        // text a format error, as the whole text is judged first.
        if (overflow || digit > limit || magnitude > (limit - digit) / 10) {
            overflow = true;
            continue;
        }
        // Reached only when the new magnitude stays within the limit, so uint64 cannot wrap. For
        // int16_t "32768" the last step has magnitude 3276 and digit 8: (32767 - 8) / 10 is 3275,
        // so it overflows. For "-32768" the limit gives 3276 and the digit is taken.
        magnitude = magnitude * 10 + digit;
    }
    if (overflow) return {0, ParseError::Overflow};
    if (!negative) return {static_cast<T>(magnitude), ParseError::None};
    // Two's complement negation in uint64, then narrowed: exact for -2^(n-1).
    return {static_cast<T>(static_cast<std::make_signed_t<T>>(0 - magnitude)), ParseError::None};
}

template <class T>
std::optional<T> TryParse(std::string_view text)
{
    ParseResult<T> result = ParseInteger<T>(text);
    // The value is 0 on failure, so the error must be tested first.
    if (result.error != ParseError::None) return std::nullopt;
    return result.value;
}

template <class T>
T ParseOrThrow(std::string_view text, const char* typeName)
{
    ParseResult<T> result = ParseInteger<T>(text);
    switch (result.error) {
    case ParseError::None:
        return result.value;
    case ParseError::Format:
        throw FormatException("Input string was not in a correct format.");
    case ParseError::Overflow:
        // Leaves the switch for the throw below, which also ends the function for the compiler.
        break;
    }
    throw OverflowException(std::string("Value was either too large or too small for ") + typeName + ".");
}

}  // namespace

std::optional<int16_t> ParseInt16(std::string_view text) { return TryParse<int16_t>(text); }
std::optional<int32_t> ParseInt32(std::string_view text) { return TryParse<int32_t>(text); }
std::optional<int64_t> ParseInt64(std::string_view text) { return TryParse<int64_t>(text); }
std::optional<uint16_t> ParseUInt16(std::string_view text) { return TryParse<uint16_t>(text); }
std::optional<uint32_t> ParseUInt32(std::string_view text) { return TryParse<uint32_t>(text); }
std::optional<uint64_t> ParseUInt64(std::string_view text) { return TryParse<uint64_t>(text); }

// The type name carries its article, since the message puts it straight after "for": "an Int16"
// but "a UInt16".
int16_t ParseInt16OrThrow(std::string_view text) { return ParseOrThrow<int16_t>(text, "an Int16"); }
int32_t ParseInt32OrThrow(std::string_view text) { return ParseOrThrow<int32_t>(text, "an Int32"); }
int64_t ParseInt64OrThrow(std::string_view text) { return ParseOrThrow<int64_t>(text, "an Int64"); }
uint16_t ParseUInt16OrThrow(std::string_view text) { return ParseOrThrow<uint16_t>(text, "a UInt16"); }
uint32_t ParseUInt32OrThrow(std::string_view text) { return ParseOrThrow<uint32_t>(text, "a UInt32"); }
uint64_t ParseUInt64OrThrow(std::string_view text) { return ParseOrThrow<uint64_t>(text, "a UInt64"); }

}  // namespace Engine
