#pragma once
// Strict decimal integer parsing for numbers read from text (handshake
// lines, description files, labels).
//
// Accepted form: optional white space (space, tab, line feed, vertical tab,
// form feed, carriage return), an optional '+' or '-', one or more ASCII
// decimal digits, optional white space; nothing else. Leading zeros are
// fine. Unlike atoi there is no prefix parsing: "12ab" is rejected, not 12.
// Unsigned types accept a minus sign only in front of a zero value ("-0").
//
// Parse<Type> returns nullopt for a text that does not have that form or
// whose value does not fit. Parse<Type>OrThrow raises FormatException for
// the first and OverflowException (exceptions.h) for the second.
//
// Thread safety: pure functions.

#include "platform/core/exceptions.h"

#include <cstdint>
#include <optional>
#include <string_view>

namespace Engine {

// A text that is not a number of the expected form.
class FormatException : public ArgumentException {
public:
    using ArgumentException::ArgumentException;
};

std::optional<int16_t> ParseInt16(std::string_view text);
std::optional<int32_t> ParseInt32(std::string_view text);
std::optional<int64_t> ParseInt64(std::string_view text);
std::optional<uint16_t> ParseUInt16(std::string_view text);
std::optional<uint32_t> ParseUInt32(std::string_view text);
std::optional<uint64_t> ParseUInt64(std::string_view text);

// Messages: "Input string was not in a correct format." and
// "Value was either too large or too small for an Int32." (type name varies).
int16_t ParseInt16OrThrow(std::string_view text);
int32_t ParseInt32OrThrow(std::string_view text);
int64_t ParseInt64OrThrow(std::string_view text);
uint16_t ParseUInt16OrThrow(std::string_view text);
uint32_t ParseUInt32OrThrow(std::string_view text);
uint64_t ParseUInt64OrThrow(std::string_view text);

}  // namespace Engine
