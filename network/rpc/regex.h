#pragma once
// Regex: a compiled PCRE2 pattern with the two operations the description
// parser needs, an unanchored search and a global substitution.
//
// Patterns work on bytes (no UTF mode), so any input, valid UTF-8 or not, is
// safe to match; \d, \w and \s are the ASCII classes. Matching runs under a
// match limit and a heap limit, so no line, however long or contrived, can
// run away or exhaust memory: hitting a limit raises instead.
//
// Threading: a Regex is immutable after construction; any number of threads
// may search and substitute with one instance at the same time.

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

struct pcre2_real_code_8;
struct pcre2_real_match_data_8;

namespace Orvane::Network::Runtime::Rpc {

class Regex {
public:
    // The result of a successful search; valid while the searched text is.
    class Match {
    public:
        // Capture group i (0 = the whole match); empty when the group did not take part.
        std::string_view Group(int index) const;
        // Offset of the whole match in the searched text.
        std::size_t Position() const;

    private:
        friend class Regex;
        struct MatchDataDeleter {
            void operator()(pcre2_real_match_data_8* data) const noexcept;
        };
        Match(std::string_view subject, std::unique_ptr<pcre2_real_match_data_8, MatchDataDeleter> data);

        std::string_view subject_;
        std::unique_ptr<pcre2_real_match_data_8, MatchDataDeleter> data_;
    };

    // Throws Engine::ArgumentException naming the error when the pattern does not compile.
    explicit Regex(std::string_view pattern);

    // A compiled pattern shared between callers, compiled on first request.
    // Meant for patterns that come from settings and repeat between calls.
    static std::shared_ptr<const Regex> Cached(std::string_view pattern);

    // The leftmost match anywhere in the text, or none. Throws
    // Engine::ArgumentException when a match limit is hit.
    std::optional<Match> Search(std::string_view subject) const;

    // The text with every non-overlapping match replaced. The replacement
    // uses PCRE2's extended syntax: $1, ${1}, ${name}, $$, \-escapes and case
    // forcing; a group that did not take part inserts nothing. Throws
    // Engine::ArgumentException for a bad replacement or a hit match limit.
    std::string ReplaceAll(std::string_view subject, std::string_view replacement) const;

private:
    struct CodeDeleter {
        void operator()(pcre2_real_code_8* code) const noexcept;
    };
    std::unique_ptr<pcre2_real_code_8, CodeDeleter> code_;
};

}  // namespace Orvane::Network::Runtime::Rpc
