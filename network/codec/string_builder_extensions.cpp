#include "network/codec/string_builder_extensions.h"

#include <cstddef>
#include <utility>

namespace Orvane::Network {

namespace {

constexpr std::string_view kSpaces = "                                                            ";

template <std::size_t... Level>
constexpr std::array<std::string_view, sizeof...(Level)> MakeIndentCache(std::index_sequence<Level...>) {
    return {kSpaces.substr(0, Level * kSpaces.size() / (sizeof...(Level) - 1))...};
}

}  // namespace

const std::array<std::string_view, StringBuilderExtensions::kCachedLevels> StringBuilderExtensions::_indentCache =
    MakeIndentCache(std::make_index_sequence<StringBuilderExtensions::kCachedLevels>{});

std::string& StringBuilderExtensions::AppendIndent(std::string& builder, int indentLevel) {
    static_assert(kSpaces.size() == (kCachedLevels - 1) * kSpacesPerLevel);
    if (indentLevel <= 0) return builder;
    if (indentLevel < kCachedLevels) return builder.append(_indentCache[static_cast<std::size_t>(indentLevel)]);
    return builder.append(static_cast<std::size_t>(indentLevel) * kSpacesPerLevel, ' ');
}

}  // namespace Orvane::Network
