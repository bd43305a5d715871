/*
 * Turns a dotted version text into integers and orders two such lists numerically, so 10 ranks
 * above 9.
 */
#include "launcher/app_version.h"

#include <algorithm>

#include "platform/core/number_parse.h"

namespace NativeScripts {

std::optional<std::vector<int32_t>> AppVersion::ParseParts(std::string_view version)
{
    std::vector<int32_t> parts;
    while (true) {
        const size_t dot = version.find('.');
        // Without a further dot, the length is npos and substr takes the whole rest, so the last
        // part is parsed like the others.
        const std::optional<int32_t> part = Engine::ParseInt32(version.substr(0, dot));
        if (!part) return std::nullopt;
        parts.push_back(*part);
        if (dot == std::string_view::npos) return parts;
        version.remove_prefix(dot + 1);
    }
}

bool AppVersion::IsOlderThan(std::span<const int32_t> appParts, std::span<const int32_t> minimumParts)
{
    const size_t common = std::min(appParts.size(), minimumParts.size());
    for (size_t i = 0; i < common; ++i) {
        if (appParts[i] != minimumParts[i]) return minimumParts[i] > appParts[i];
    }
    // Reached when all common parts are equal, or when either list is empty.
    return false;
}

}  // namespace NativeScripts
