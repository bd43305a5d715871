// Wraps PCRE2's 8-bit interface: the constructor compiles a pattern once, then Search and
// ReplaceAll run it on byte strings under shared limits. Search returns a Match holding the
// offsets and a view of the subject, from which Group cuts its pieces without copying. A failed
// compile or match surfaces as an exception, while an ordinary miss is an empty optional. The
// width macro has to precede pcre2.h, which maps its generic names to that width.
#define PCRE2_CODE_UNIT_WIDTH 8
#include "network/rpc/regex.h"

#include <pcre2.h>

#include <map>
#include <mutex>

#include <fmt/format.h>

#include "platform/core/exceptions.h"

namespace Orvane::Network::Runtime::Rpc {

namespace {

// Generous for description lines of any realistic length, small enough that
// a contrived line fails within milliseconds.
constexpr uint32_t kMatchLimit = 10'000'000;
// PCRE2 takes this limit in kibibytes, so the value allows 8 MiB for one match.
constexpr uint32_t kHeapLimitKiB = 8 * 1024;
// Distinct patterns kept by Cached; settings rarely hold more than one.
constexpr std::size_t kCacheCapacity = 16;

std::string ErrorText(int errorCode) {
    PCRE2_UCHAR buffer[256];
    // A negative result means the message could not be delivered whole, for instance for an
    // unknown code, so the bare number is reported instead.
    if (pcre2_get_error_message(errorCode, buffer, sizeof buffer) < 0) return fmt::format("error {}", errorCode);
    return reinterpret_cast<const char*>(buffer);
}

// Contexts are only read while compiling or matching, so threads share them.
pcre2_match_context* LimitedMatchContext() {
    // The lambda runs once even when several threads arrive together; if it throws, the static
    // stays unset and the next call tries again. The context is never freed, since matches may
    // need it until the process ends.
    static pcre2_match_context* const context = [] {
        pcre2_match_context* created = pcre2_match_context_create(nullptr);
        if (created == nullptr) throw std::bad_alloc();
        pcre2_set_match_limit(created, kMatchLimit);
        pcre2_set_heap_limit(created, kHeapLimitKiB);
        return created;
    }();
    return context;
}

// Line feed is the only newline, whatever PCRE2 was built with: "." stops
// only there and "$" matches only before a final one, as the patterns expect.
pcre2_compile_context* LineFeedCompileContext() {
    static pcre2_compile_context* const context = [] {
        pcre2_compile_context* created = pcre2_compile_context_create(nullptr);
        if (created == nullptr) throw std::bad_alloc();
        pcre2_set_newline(created, PCRE2_NEWLINE_LF);
        return created;
    }();
    return context;
}

[[noreturn]] void ThrowMatchFailure(int errorCode) {
    throw Engine::ArgumentException(fmt::format("Regular expression failed: {}", ErrorText(errorCode)));
}

// An empty view may carry a null pointer, which PCRE2 refuses even at length 0.
PCRE2_SPTR Units(std::string_view text) {
    return reinterpret_cast<PCRE2_SPTR>(text.data() != nullptr ? text.data() : "");
}

}  // namespace

void Regex::CodeDeleter::operator()(pcre2_real_code_8* code) const noexcept { pcre2_code_free(code); }

void Regex::Match::MatchDataDeleter::operator()(pcre2_real_match_data_8* data) const noexcept {
    pcre2_match_data_free(data);
}

Regex::Match::Match(std::string_view subject, std::unique_ptr<pcre2_real_match_data_8, MatchDataDeleter> data)
    : subject_(subject), data_(std::move(data)) {}

std::string_view Regex::Match::Group(int index) const {
    // The count covers the whole match plus each group of the pattern: with two groups it is 3, so
    // indexes 0 to 2 pass and the rest yield an empty view.
    if (index < 0 || static_cast<uint32_t>(index) >= pcre2_get_ovector_count(data_.get())) return {};
    const PCRE2_SIZE* offsets = pcre2_get_ovector_pointer(data_.get());
    // Offsets come in start and end pairs: group 2 reads entries 4 and 5.
    const PCRE2_SIZE start = offsets[2 * index];
    const PCRE2_SIZE end = offsets[2 * index + 1];
    // An unset group has no position to cut from, and \K inside a lookahead can put the start
    // after the end, where the subtraction would wrap.
    if (start == PCRE2_UNSET || end < start) return {};
    return subject_.substr(start, end - start);
}

// Pair 0 is set here because Search builds a Match only after a successful match.
std::size_t Regex::Match::Position() const { return pcre2_get_ovector_pointer(data_.get())[0]; }

Regex::Regex(std::string_view pattern) {
    int errorCode = 0;
    PCRE2_SIZE errorOffset = 0;
    code_.reset(pcre2_compile(Units(pattern), pattern.size(), 0, &errorCode, &errorOffset,
                                LineFeedCompileContext()));
    if (!code_) {
        throw Engine::ArgumentException(fmt::format("Invalid regular expression \"{}\": {} at offset {}", pattern,
                                                    ErrorText(errorCode), errorOffset),
                                        "pattern");
    }
}

std::shared_ptr<const Regex> Regex::Cached(std::string_view pattern) {
    static std::mutex mutex;
    static std::map<std::string, std::shared_ptr<const Regex>, std::less<>> cache;
    {
        std::lock_guard lock(mutex);
        // The transparent comparator std::less<> lets the view be looked up directly, so a hit
        // allocates no string.
        if (const auto found = cache.find(pattern); found != cache.end()) return found->second;
    }
    // Compiled outside the lock; a racing caller may compile it too, harmlessly.
    auto compiled = std::make_shared<const Regex>(pattern);
    std::lock_guard lock(mutex);
    // A full cache is dropped whole: the seventeenth distinct pattern leaves only itself behind.
    // Callers still holding an older Regex keep it alive through their shared pointer.
    if (cache.size() >= kCacheCapacity) cache.clear();
    // If another thread stored the same pattern meanwhile, try_emplace keeps that entry and this
    // caller gets it too.
    return cache.try_emplace(std::string(pattern), std::move(compiled)).first->second;
}

std::optional<Regex::Match> Regex::Search(std::string_view subject) const {
    // Sized from the pattern, the block has room for every group, so a successful match never
    // returns 0 for too few offset pairs.
    std::unique_ptr<pcre2_real_match_data_8, Match::MatchDataDeleter> data(
        pcre2_match_data_create_from_pattern(code_.get(), nullptr));
    if (!data) throw std::bad_alloc();
    const int result =
        pcre2_match(code_.get(), Units(subject), subject.size(), 0, 0, data.get(), LimitedMatchContext());
    if (result == PCRE2_ERROR_NOMATCH) return std::nullopt;
    if (result < 0) ThrowMatchFailure(result);
    return Match(subject, std::move(data));
}

std::string Regex::ReplaceAll(std::string_view subject, std::string_view replacement) const {
    constexpr uint32_t options = PCRE2_SUBSTITUTE_GLOBAL | PCRE2_SUBSTITUTE_EXTENDED |
                                 PCRE2_SUBSTITUTE_UNSET_EMPTY | PCRE2_SUBSTITUTE_OVERFLOW_LENGTH;
    // A first guess with spare room for the terminator: a 5-byte subject and a 3-byte replacement
    // give 24 bytes, enough for a result of 23.
    std::string output(subject.size() + replacement.size() + 16, '\0');
    for (;;) {
        // PCRE2 reads the capacity from length and overwrites it, so it is set afresh on each
        // pass.
        PCRE2_SIZE length = output.size();
        const int result = pcre2_substitute(code_.get(), Units(subject), subject.size(), 0, options, nullptr,
                                            LimitedMatchContext(), Units(replacement), replacement.size(),
                                            reinterpret_cast<PCRE2_UCHAR*>(output.data()), &length);
        // Zero replacements also count as success: the output is then the unchanged subject, and
        // length leaves out the terminator.
        if (result >= 0) {
            output.resize(length);
            return output;
        }
        // With OVERFLOW_LENGTH, length now holds the size needed, terminator included.
        if (result == PCRE2_ERROR_NOMEMORY && length > output.size()) {
            output.resize(length);
            continue;
        }
        ThrowMatchFailure(result);
    }
}

}  // namespace Orvane::Network::Runtime::Rpc
