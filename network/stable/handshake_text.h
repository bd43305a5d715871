#pragma once
// Text pieces of the stable-connection handshake messages: key encoding
// (standard base64 with padding of 8 little-endian bytes), the decimal
// numbers of the lines and the line split. Shared by the client and by test
// peers that speak the server side.
//
// Every parse failure throws std::runtime_error with a fixed message; the
// transports treat it as a failed handshake. Pure functions, any thread.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace HandshakeText {

// Standard alphabet, '=' padding.
std::string EncodeBase64(std::span<const uint8_t> bytes);
// Strict: standard alphabet only, length a multiple of 4, '=' only as the
// last one or two characters; no blanks.
std::vector<uint8_t> DecodeBase64(std::string_view text);

// The 12-character base64 of the key's 8 little-endian bytes.
std::string EncodeKey(uint64_t key);
// The little-endian uint64 of the first 8 decoded bytes; fewer than 8 bytes
// is an error.
uint64_t DecodeKey(std::string_view text);

// Decimal integers: optional ASCII blanks around, an optional sign, at least
// one digit, nothing else; a value outside the type's range is an error.
int32_t ParseInt32(std::string_view text);
uint32_t ParseUInt32(std::string_view text);

// Split at every line feed; empty lines are kept.
std::vector<std::string_view> SplitLines(std::string_view text);

}  // namespace HandshakeText
