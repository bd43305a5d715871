#pragma once
// AppVersion: the launcher's minimum-app-version rule. A version text is
// split at every "." (empty parts kept) and each part read as a decimal
// 32-bit integer (optional surrounding white space and sign, as
// Engine::ParseInt32 reads it). Two versions compare part by part from the
// first, over the parts both have: the first differing pair decides, and
// equal common parts mean new enough ("1.2" meets "1.2.1", "1.10.0" meets
// "1.9.0").
//
// Thread safety: pure functions.
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace NativeScripts {

class AppVersion {
public:
    AppVersion() = delete;

    // Every part of the text, or nullopt when any part does not read as an
    // int32 (so "", "1..2" and "1.x" give nullopt).
    static std::optional<std::vector<int32_t>> ParseParts(std::string_view version);
    // True when the app is older than the minimum by the rule above.
    static bool IsOlderThan(std::span<const int32_t> appParts, std::span<const int32_t> minimumParts);
};

}  // namespace NativeScripts
