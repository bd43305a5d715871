#pragma once
// StringBuilderExtensions: the indentation step of the message dump.
//
// Thread safety: stateless apart from a constant cache of indent texts, so
// any thread may call it at any time.

#include <array>
#include <string>
#include <string_view>

namespace Orvane::Network {

class StringBuilderExtensions {
public:
    // Appends 4 x indentLevel spaces (none for a negative level) and returns
    // the builder, so calls chain.
    static std::string& AppendIndent(std::string& builder, int indentLevel);

private:
    static constexpr int kSpacesPerLevel = 4;
    static constexpr int kCachedLevels = 16;
    // Entry i is 4 x i spaces (0 to 60): views into one constant text, so
    // the common indents cost no allocation and no initialisation order.
    static const std::array<std::string_view, kCachedLevels> _indentCache;
};

}  // namespace Orvane::Network
