/*
 * Converts between bytes and code points around one decoder, DecodeOne, which takes a single
 * sequence and reports how many bytes it used. Validation alternates between skipping ASCII runs
 * in bulk and decoding the sequence that stopped the run, while decoding and repair visit the
 * sequences one by one through ForEachSequence. The sanitising functions validate first and build
 * a repaired copy only when that fails. Calls share no state except a processor-feature flag that
 * is set once.
 */
#include "platform/core/utf8.h"

#include <cstdint>
#include <cstring>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace Engine {

namespace {

struct Decoded {
    char32_t codePoint;  // kReplacementCharacter for a malformed subsequence
    size_t size;         // bytes consumed, at least 1
    bool valid;
};

bool IsContinuation(uint8_t byte) { return (byte & 0xC0) == 0x80; }

// Decodes the sequence at the start of a non-empty range. The allowed range
// of the second byte depends on the lead byte: it excludes overlong forms
// (E0, F0), surrogates (ED) and values above U+10FFFF (F4).
Decoded DecodeOne(const uint8_t* p, size_t available)
{
    const uint8_t lead = p[0];
    if (lead < 0x80) {
        return {lead, 1, true};
    }
    size_t size;
    uint8_t secondLow = 0x80;
    uint8_t secondHigh = 0xBF;
    char32_t value;
    if (lead >= 0xC2 && lead <= 0xDF) {
        size = 2;
        value = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        size = 3;
        value = lead & 0x0F;
        // E0 80 80 would spell U+0000 in three bytes. With A0 as the lowest second byte the
        // smallest result is 0x20 << 6 = 0x800, the first value that needs three.
        if (lead == 0xE0) secondLow = 0xA0;
        // ED A0 would start U+D800, the first surrogate; stopping at 9F makes U+D7FF the highest
        // result.
        if (lead == 0xED) secondHigh = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        size = 4;
        value = lead & 0x07;
        if (lead == 0xF0) secondLow = 0x90;
        // F4 8F BF BF is U+10FFFF, so a second byte of 90 or more would go past the last code
        // point.
        if (lead == 0xF4) secondHigh = 0x8F;
    } else {
        return {kReplacementCharacter, 1, false};  // continuation byte, C0, C1, F5..FF
    }
    size_t consumed = 1;
    for (; consumed < size; ++consumed) {
        // The text ends inside a sequence: a final E2 82 is reported as one malformed unit of two
        // bytes.
        if (consumed == available) {
            return {kReplacementCharacter, consumed, false};
        }
        const uint8_t byte = p[consumed];
        const bool fits = consumed == 1 ? (byte >= secondLow && byte <= secondHigh) : IsContinuation(byte);
        if (!fits) {
            // The byte that does not fit is left unconsumed and starts the next sequence. ED A0 80
            // therefore fails with size 1, and A0 and 80 then fail on their own: three
            // replacements.
            return {kReplacementCharacter, consumed, false};
        }
        // Each continuation byte adds six bits: E2 82 AC goes 0x2, 0x82, 0x20AC.
        value = (value << 6) | (byte & 0x3F);
    }
    return {value, size, true};
}

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define ENGINE_UTF8_AVX2 1
// Whole 128-byte blocks of ASCII at the start, with 32-byte loads; for
// machines that have them (checked once, at the first call).
__attribute__((target("avx2"))) size_t AsciiBlocksAvx2(const uint8_t* p, size_t n)
{
    size_t i = 0;
    for (; i + 128 <= n; i += 128) {
        const auto* block = reinterpret_cast<const __m256i*>(p + i);
        const __m256i any =
            _mm256_or_si256(_mm256_or_si256(_mm256_loadu_si256(block), _mm256_loadu_si256(block + 1)),
                            _mm256_or_si256(_mm256_loadu_si256(block + 2), _mm256_loadu_si256(block + 3)));
        // The OR keeps a top bit set in any of the 128 bytes, and the mask gathers those bits, so
        // zero means all ASCII. On a hit, i stays at the block's start and the caller's smaller
        // steps find the exact byte.
        if (_mm256_movemask_epi8(any) != 0) {
            break;
        }
    }
    return i;
}
#endif

// Length of the leading run of ASCII bytes (valid text is mostly such
// runs): in vector blocks where the machine has them, then eight bytes per
// step, then one.
size_t AsciiPrefix(const uint8_t* p, size_t n)
{
    size_t i = 0;
#if defined(ENGINE_UTF8_AVX2)
    static const bool hasAvx2 = __builtin_cpu_supports("avx2");
    if (hasAvx2) {
        i = AsciiBlocksAvx2(p, n);
    }
#endif
#if defined(__SSE2__)
    // Continues from where the wider blocks stopped, or from 0 when they did not run.
    for (; i + 64 <= n; i += 64) {
        const auto* block = reinterpret_cast<const __m128i*>(p + i);
        const __m128i any = _mm_or_si128(_mm_or_si128(_mm_loadu_si128(block), _mm_loadu_si128(block + 1)),
                                         _mm_or_si128(_mm_loadu_si128(block + 2), _mm_loadu_si128(block + 3)));
        if (_mm_movemask_epi8(any) != 0) {
            break;
        }
    }
#endif
    for (; i + 8 <= n; i += 8) {
        uint64_t word;
        // Copying avoids an unaligned or wrongly typed read. The mask tests the top bit of every
        // byte, so byte order does not matter.
        std::memcpy(&word, p + i, sizeof word);
        if (word & 0x8080808080808080ull) {
            break;
        }
    }
    // At most seven steps: either fewer than eight bytes remain or one of the next eight is not
    // ASCII.
    while (i < n && p[i] < 0x80) {
        ++i;
    }
    return i;
}

// Calls visit with each decoded sequence and its byte offset. The loop ends because DecodeOne
// consumes at least one byte, even for malformed input.
template <typename Visit>
void ForEachSequence(std::string_view bytes, Visit&& visit)
{
    const auto* p = reinterpret_cast<const uint8_t*>(bytes.data());
    const size_t n = bytes.size();
    size_t i = 0;
    while (i < n) {
        Decoded d = DecodeOne(p + i, n - i);
        visit(d, i);
        i += d.size;
    }
}

}  // namespace

bool IsValidUtf8(std::string_view bytes)
{
    const auto* p = reinterpret_cast<const uint8_t*>(bytes.data());
    const size_t n = bytes.size();
    size_t i = 0;
    while (i < n) {
        i += AsciiPrefix(p + i, n - i);
        // DecodeOne reads its first byte unchecked, so it must not be called on an empty rest.
        if (i == n) {
            break;
        }
        Decoded d = DecodeOne(p + i, n - i);
        if (!d.valid) {
            return false;
        }
        i += d.size;
    }
    return true;
}

std::u32string DecodeUtf8(std::string_view bytes)
{
    std::u32string out;
    DecodeUtf8(bytes, out);
    return out;
}

void DecodeUtf8(std::string_view bytes, std::u32string& out)
{
    out.clear();
    // Every code point or replacement uses up at least one byte, so the byte count is an upper
    // bound and the loop never reallocates.
    out.reserve(bytes.size());
    ForEachSequence(bytes, [&](const Decoded& d, size_t) { out.push_back(d.codePoint); });
}

void AppendUtf8(std::string& out, char32_t codePoint)
{
    if ((codePoint >= 0xD800 && codePoint <= 0xDFFF) || codePoint > 0x10FFFF) {
        codePoint = kReplacementCharacter;
    }
    if (codePoint < 0x80) {
        out.push_back(static_cast<char>(codePoint));
    } else if (codePoint < 0x800) {
        // U+00E9 gives C3 A9: 0xE9 >> 6 is 3, and the low six bits are 0x29.
        out.push_back(static_cast<char>(0xC0 | (codePoint >> 6)));
        out.push_back(static_cast<char>(0x80 | (codePoint & 0x3F)));
    } else if (codePoint < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (codePoint >> 12)));
        out.push_back(static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (codePoint & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (codePoint >> 18)));
        out.push_back(static_cast<char>(0x80 | ((codePoint >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (codePoint & 0x3F)));
    }
}

std::string EncodeUtf8(std::u32string_view codePoints)
{
    std::string out;
    // A lower bound, exact for ASCII; other text makes the string grow.
    out.reserve(codePoints.size());
    for (char32_t c : codePoints) {
        AppendUtf8(out, c);
    }
    return out;
}

namespace {

std::string Repair(std::string_view bytes)
{
    std::string out;
    // A replacement takes three bytes and may stand for a single bad one, so the output can
    // outgrow the input; the spare eight bytes cover four such cases.
    out.reserve(bytes.size() + 8);
    ForEachSequence(bytes, [&](const Decoded& d, size_t offset) {
        if (!d.valid) {
            AppendUtf8(out, kReplacementCharacter);
        } else {
            out.append(bytes.substr(offset, d.size));
        }
    });
    return out;
}

}  // namespace

std::string SanitizeUtf8(std::string_view bytes)
{
    return IsValidUtf8(bytes) ? std::string(bytes) : Repair(bytes);
}

// The result views either the caller's bytes or `repaired`, so it holds only while that storage
// lives unchanged. Valid input leaves `repaired` as it was.
std::string_view ValidUtf8(std::string_view bytes, std::string& repaired)
{
    if (IsValidUtf8(bytes)) {
        return bytes;
    }
    repaired = Repair(bytes);
    return repaired;
}

}  // namespace Engine
