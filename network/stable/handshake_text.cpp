/*
 * Turns the keys, numbers and lines of handshake messages into text and back. A key passes through
 * two layers: a 64-bit value becomes eight bytes, lowest first, and those bytes become base64;
 * decoding runs the same way in reverse. Both integer parsers share one int64 routine and differ
 * only in the bounds they pass. Split lines are views into the caller's text, so that text must
 * outlive them.
 */
#include "network/stable/handshake_text.h"

#include <array>
#include <stdexcept>

namespace HandshakeText {
namespace {

constexpr std::string_view Alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// The inverse of Alphabet: 'a' gives 26 and '0' gives 52. '=' gives -1 like any foreign character,
// which is how DecodeBase64 rejects padding in a wrong place.
int DecodeSymbol(char c)
{
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '+') return 62;
    if (c == '/') return 63;
    return -1;
}

[[noreturn]] void ThrowBadBase64() { throw std::runtime_error("Handshake key is not valid base64."); }

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f'; }

std::string_view TrimBlanks(std::string_view text)
{
    while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
    while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
    return text;
}

// Parses into [minimum, maximum]; both bounds fit in int64.
int64_t ParseInteger(std::string_view text, int64_t minimum, int64_t maximum)
{
    text = TrimBlanks(text);
    bool negative = false;
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    // Catches a lone sign as well as empty or all-blank text.
    if (text.empty()) {
        throw std::runtime_error("Handshake number is not valid.");
    }
    // The magnitude stops growing once it is past every bound, so it cannot
    // overflow however many digits follow.
    constexpr uint64_t beyondAnyBound = uint64_t{1} << 40;
    uint64_t magnitude = 0;
    for (char c : text) {
        if (c < '0' || c > '9') {
            throw std::runtime_error("Handshake number is not valid.");
        }
        // Digits are still checked after growth stops, so trailing junk fails even in a very long
        // number. The magnitude ends below about 1.1e13, so the cast to int64 and the negation
        // cannot overflow.
        if (magnitude < beyondAnyBound) {
            magnitude = magnitude * 10 + static_cast<uint64_t>(c - '0');
        }
    }
    const int64_t value = negative ? -static_cast<int64_t>(magnitude) : static_cast<int64_t>(magnitude);
    // With a minimum of 0, "-0" passes because it negates to 0, while "-1" is out of range.
    if (value < minimum || value > maximum) {
        throw std::runtime_error("Handshake number is out of range.");
    }
    return value;
}

}  // namespace

std::string EncodeBase64(std::span<const uint8_t> bytes)
{
    std::string text;
    // Four characters for each started group of three bytes: 8 bytes give (8 + 2) / 3 * 4 = 12.
    text.reserve((bytes.size() + 2) / 3 * 4);
    size_t i = 0;
    for (; i + 3 <= bytes.size(); i += 3) {
        // Three bytes form a 24-bit number that is read six bits at a time from the top: 1, 2, 3
        // gives the indexes 0, 16, 8, 3, hence "AQID".
        const uint32_t n = (uint32_t{bytes[i]} << 16) | (uint32_t{bytes[i + 1]} << 8) | bytes[i + 2];
        text += Alphabet[(n >> 18) & 63];
        text += Alphabet[(n >> 12) & 63];
        text += Alphabet[(n >> 6) & 63];
        text += Alphabet[n & 63];
    }
    const size_t rest = bytes.size() - i;
    if (rest > 0) {
        // The absent bytes count as zero bits: a single byte 1 gives the indexes 0 and 16, hence
        // "AQ==".
        uint32_t n = uint32_t{bytes[i]} << 16;
        if (rest == 2) n |= uint32_t{bytes[i + 1]} << 8;
        text += Alphabet[(n >> 18) & 63];
        text += Alphabet[(n >> 12) & 63];
        text += rest == 2 ? Alphabet[(n >> 6) & 63] : '=';
        text += '=';
    }
    return text;
}

std::vector<uint8_t> DecodeBase64(std::string_view text)
{
    // Empty text passes this check and decodes to no bytes.
    if (text.size() % 4 != 0) {
        ThrowBadBase64();
    }
    size_t padding = 0;
    if (!text.empty() && text.back() == '=') {
        // At most two '=' count as padding; a third stays among the symbols and fails in
        // DecodeSymbol.
        padding = text.size() >= 2 && text[text.size() - 2] == '=' ? 2 : 1;
    }
    std::vector<uint8_t> bytes;
    bytes.reserve(text.size() / 4 * 3);
    for (size_t i = 0; i < text.size(); i += 4) {
        const bool last = i + 4 == text.size();
        const size_t symbols = last ? 4 - padding : 4;
        uint32_t n = 0;
        for (size_t k = 0; k < 4; ++k) {
            int value = 0;
            if (k < symbols) {
                value = DecodeSymbol(text[i + k]);
                if (value < 0) {
                    ThrowBadBase64();
                }
            }
            // Padding shifts in zeros, so the real symbols still land in their usual high bits.
            n = (n << 6) | static_cast<uint32_t>(value);
        }
        bytes.push_back(static_cast<uint8_t>(n >> 16));
        // Two symbols carry one byte and three carry two, so "AQ==" yields only the byte 1.
        if (symbols > 2) bytes.push_back(static_cast<uint8_t>(n >> 8));
        if (symbols > 3) bytes.push_back(static_cast<uint8_t>(n));
    }
    return bytes;
}

std::string EncodeKey(uint64_t key)
{
    std::array<uint8_t, 8> bytes{};
    for (size_t i = 0; i < bytes.size(); ++i) {
        // Shifting makes the byte order independent of the host: key 1 becomes 01 followed by
        // seven zero bytes, "AQAAAAAAAAA=" as text.
        bytes[i] = static_cast<uint8_t>(key >> (8 * i));
    }
    return EncodeBase64(bytes);
}

uint64_t DecodeKey(std::string_view text)
{
    const std::vector<uint8_t> bytes = DecodeBase64(text);
    if (bytes.size() < 8) {
        throw std::runtime_error("Handshake key is shorter than 8 bytes.");
    }
    uint64_t key = 0;
    // Runs from the highest byte down so that byte 0 ends up lowest; bytes after the eighth are
    // ignored.
    for (int i = 7; i >= 0; --i) {
        key = (key << 8) | bytes[static_cast<size_t>(i)];
    }
    return key;
}

int32_t ParseInt32(std::string_view text)
{
    return static_cast<int32_t>(ParseInteger(text, INT32_MIN, INT32_MAX));
}

uint32_t ParseUInt32(std::string_view text) { return static_cast<uint32_t>(ParseInteger(text, 0, UINT32_MAX)); }

std::vector<std::string_view> SplitLines(std::string_view text)
{
    std::vector<std::string_view> lines;
    for (;;) {
        const size_t end = text.find('\n');
        // Without a further line feed, `end` is npos and substr takes the whole rest. So "a\n"
        // gives "a" and an empty line, and empty text gives one empty line.
        lines.push_back(text.substr(0, end));
        if (end == std::string_view::npos) {
            return lines;
        }
        text.remove_prefix(end + 1);
    }
}

}  // namespace HandshakeText
