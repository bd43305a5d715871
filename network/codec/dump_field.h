#pragma once
// DumpField and DumpValue: the field list a message or record hands to
// StringFormatIndent::BuildFieldsString to print itself. There is no
// reflection, so each class lists its fields by hand, in wire order:
//
//     void BuildString(int indentLevel, std::string& builder) const override {
//         BuildFieldsString({{"account", account}, {"level", level}, {"items", items}},
//                           indentLevel, builder);
//     }
//
// A DumpValue is built implicitly from: integers, bool, float, double, text
// (std::string, std::string_view, const char*), big integers, enumerations
// (printed by name), records (a StringFormatIndent by reference, raw pointer,
// unique_ptr or shared_ptr), std::optional of any of these, and random-access
// containers of any of these (arrays). A null pointer, an empty optional or
// nullptr is a missing value and prints "null".
//
// Lifetime: a DumpValue borrows what it was built from (texts, big integers,
// records, containers); build it inside the BuildString call that uses it and
// never keep it. Everything here only reads, so concurrent dumps of one
// message are safe as long as nobody writes to it.

#include <boost/multiprecision/cpp_int.hpp>

#include <concepts>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <ranges>
#include <string>
#include <string_view>
#include <type_traits>
#include <variant>

#include "platform/core/enum_name.h"

namespace Orvane::Network {

class StringFormatIndent;
class DumpValue;

namespace DumpDetail {

template <typename T>
struct Pointee {
    using Type = void;
};
template <typename T>
struct Pointee<T*> {
    using Type = T;
};
template <typename T, typename D>
struct Pointee<std::unique_ptr<T, D>> {
    using Type = T;
};
template <typename T>
struct Pointee<std::shared_ptr<T>> {
    using Type = T;
};
template <typename T>
struct Pointee<std::optional<T>> {
    using Type = T;
};

template <typename T>
concept Record = std::derived_from<std::remove_cv_t<T>, StringFormatIndent>;

// An element printed as a record: a record itself, or something that may
// hold one (a pointer, smart pointer or optional). Decides the array layout.
template <typename T>
concept RecordElement = Record<T> || Record<typename Pointee<std::remove_cv_t<T>>::Type>;

template <typename T>
concept Text = std::convertible_to<const T&, std::string_view>;

template <typename T>
concept Character = std::same_as<T, char> || std::same_as<T, char8_t> || std::same_as<T, char16_t> ||
                    std::same_as<T, char32_t> || std::same_as<T, wchar_t>;

template <typename C>
concept Array = std::ranges::random_access_range<const C> && std::ranges::sized_range<const C> &&
                !Text<C> && !Record<C>;

}  // namespace DumpDetail

// A borrowed view of an array field's elements.
struct DumpArray {
    const void* items = nullptr;
    std::size_t count = 0;
    DumpValue (*elementAt)(const void* items, std::size_t index) = nullptr;
    // Whether the element type is a record: records print through their own
    // BuildString, a missing one as "null"; other elements print their text
    // after the indent, a missing one as nothing.
    bool elementIsRecord = false;
};

class DumpValue {
public:
    using BigInteger = boost::multiprecision::cpp_int;
    // Enumeration names are held as their own text; everything else is borrowed.
    using Storage = std::variant<std::monostate, int64_t, uint64_t, bool, float, double, std::string_view,
                                 std::string, const BigInteger*, const StringFormatIndent*, DumpArray>;

    // Missing value.
    DumpValue() = default;
    DumpValue(std::nullptr_t) {}
    DumpValue(std::nullopt_t) {}

    // Exact bool only, so that a pointer never turns into True.
    template <std::same_as<bool> T>
    DumpValue(T value) : value_(value) {}

    template <std::signed_integral T>
        requires(!DumpDetail::Character<T> && !std::same_as<T, bool>)
    DumpValue(T value) : value_(static_cast<int64_t>(value)) {}

    template <std::unsigned_integral T>
        requires(!DumpDetail::Character<T> && !std::same_as<T, bool>)
    DumpValue(T value) : value_(static_cast<uint64_t>(value)) {}

    // Characters have no wire form; print them as an integer or a text instead.
    template <DumpDetail::Character T>
    DumpValue(T) = delete;

    template <std::same_as<float> T>
    DumpValue(T value) : value_(value) {}

    template <std::same_as<double> T>
    DumpValue(T value) : value_(value) {}

    DumpValue(std::string_view text) : value_(text) {}
    DumpValue(const std::string& text) : value_(std::string_view(text)) {}
    DumpValue(const char* text) {
        if (text != nullptr) value_ = std::string_view(text);
    }

    DumpValue(const BigInteger& value) : value_(&value) {}

    // By name; an enumeration without a name table prints its number.
    template <typename E>
        requires std::is_enum_v<E>
    DumpValue(E value) {
        if constexpr (Engine::NamedEnum<E>) {
            value_ = Engine::EnumName(value);
        } else {
            value_ = Engine::EnumNumberText(value);
        }
    }

    DumpValue(const StringFormatIndent& record) : value_(&record) {}

    template <DumpDetail::Record T>
    DumpValue(const T* record) {
        if (record != nullptr) value_ = static_cast<const StringFormatIndent*>(record);
    }
    template <DumpDetail::Record T, typename D>
    DumpValue(const std::unique_ptr<T, D>& record) : DumpValue(record.get()) {}
    template <DumpDetail::Record T>
    DumpValue(const std::shared_ptr<T>& record) : DumpValue(record.get()) {}

    template <typename T>
        requires std::constructible_from<DumpValue, const T&>
    DumpValue(const std::optional<T>& value) {
        if (value.has_value()) *this = DumpValue(*value);
    }

    template <DumpDetail::Array C>
        requires(!DumpDetail::Array<std::ranges::range_value_t<const C>>)
    DumpValue(const C& container)
        : value_(DumpArray{&container, static_cast<std::size_t>(std::ranges::size(container)), &ElementAt<C>,
                           DumpDetail::RecordElement<std::ranges::range_value_t<const C>>}) {}

    const Storage& Value() const noexcept { return value_; }
    bool IsMissing() const noexcept { return std::holds_alternative<std::monostate>(value_); }

private:
    template <typename C>
    static DumpValue ElementAt(const void* items, std::size_t index) {
        const C& container = *static_cast<const C*>(items);
        return DumpValue(std::ranges::begin(container)[static_cast<std::ptrdiff_t>(index)]);
    }

    Storage value_;
};

// One (name, value) pair of a field list.
struct DumpField {
    std::string_view name;
    DumpValue value;
};

}  // namespace Orvane::Network
