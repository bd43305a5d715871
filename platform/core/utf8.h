#pragma once
// UTF-8 validation, decoding and encoding for text that comes from outside
// (network payloads, files): malformed input never fails, it is repaired.
//
// Repair rule: each maximal invalid subsequence becomes one U+FFFD. A maximal
// subsequence is the longest prefix of a well-formed sequence that the bytes
// start (a lead byte and the continuation bytes that fit it), or a single
// byte when no well-formed sequence starts there. So "E2 82 41" decodes to
// U+FFFD "A", and "C0 AF" (overlong) to two U+FFFD.
//
// Thread safety: pure functions; call from any thread.

#include <string>
#include <string_view>

namespace Engine {

// The replacement character substituted for malformed input.
inline constexpr char32_t kReplacementCharacter = U'\uFFFD';

// True when the bytes are well-formed UTF-8: shortest forms only, no
// surrogates (U+D800..U+DFFF), nothing above U+10FFFF.
bool IsValidUtf8(std::string_view bytes);

// Code points of the bytes, malformed input repaired as described above.
std::u32string DecodeUtf8(std::string_view bytes);
// The same into `out`, replacing its contents and keeping its storage, so a
// list reused for every decode stops allocating once it has grown.
void DecodeUtf8(std::string_view bytes, std::u32string& out);

// UTF-8 form of the code points; surrogates and values above U+10FFFF are
// not characters and are written as U+FFFD.
std::string EncodeUtf8(std::u32string_view codePoints);

// Appends one code point (same replacement rule as EncodeUtf8).
void AppendUtf8(std::string& out, char32_t codePoint);

// EncodeUtf8(DecodeUtf8(bytes)) without the detour: well-formed input comes
// back unchanged, malformed input repaired.
std::string SanitizeUtf8(std::string_view bytes);

// The bytes themselves when well-formed; otherwise their repaired form,
// stored in `repaired`. One validation pass and no copy for valid input.
std::string_view ValidUtf8(std::string_view bytes, std::string& repaired);

}  // namespace Engine
