#pragma once
// Names of enumeration values for log lines, message dumps and Format.
//
// An enumeration gets names by specialising EnumNames with one constexpr
// table, most simply through ENGINE_ENUM_NAMES at global namespace scope
// (a specialisation of an Engine template cannot be written inside another
// namespace):
//
//     ENGINE_ENUM_NAMES(Orvane::Network::OrvaneProtocolType,
//                       {Orvane::Network::OrvaneProtocolType::Tcp, "Tcp"},
//                       {Orvane::Network::OrvaneProtocolType::Udp, "Udp"})
//
// EnumName(value) then gives the value's name, or its decimal number when the
// table has no entry for it: any integer may arrive in an enumeration (from
// the wire, from a cast), and it prints as a number rather than failing.
// When two entries share a value the first one names it.
//
// Thread safety: the tables are constant; call from any thread.

#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

namespace Engine {

// Specialise with `static constexpr std::pair<E, std::string_view> entries[]`.
template <class E>
struct EnumNames;

template <class E>
concept NamedEnum = std::is_enum_v<E> && requires {
    { EnumNames<E>::entries[0].first } -> std::convertible_to<E>;
    { EnumNames<E>::entries[0].second } -> std::convertible_to<std::string_view>;
};

// The underlying number of an enumeration value in decimal ("-3", "255").
template <class E>
    requires std::is_enum_v<E>
std::string EnumNumberText(E value)
{
    using Underlying = std::underlying_type_t<E>;
    // Promote through int64/uint64 so 8-bit enums print as numbers, not characters.
    if constexpr (std::is_signed_v<Underlying>) {
        return std::to_string(static_cast<long long>(static_cast<Underlying>(value)));
    } else {
        return std::to_string(static_cast<unsigned long long>(static_cast<Underlying>(value)));
    }
}

template <NamedEnum E>
std::string EnumName(E value)
{
    for (const auto& [entryValue, name] : EnumNames<E>::entries) {
        if (entryValue == value) return std::string(name);
    }
    return EnumNumberText(value);
}

}  // namespace Engine

// Declares the name table of EnumType; each further argument is one
// {EnumType::Value, "Name"} pair. Use at global namespace scope.
#define ENGINE_ENUM_NAMES(EnumType, ...)                                             \
    template <>                                                                      \
    struct Engine::EnumNames<EnumType> {                                             \
        static constexpr std::pair<EnumType, std::string_view> entries[] = {__VA_ARGS__}; \
    };
