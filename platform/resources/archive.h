#pragma once
// Two-way field visitor of the engine's serializer. A serializable type
// writes one `void Serialize(Archive& archive)` that names its fields in
// order; the same function stores the fields (writing archive) and restores
// them (reading archive). Reading leaves a field at its construction default
// when the stored form lacks it, so stored values only override defaults.
//
// Serialize bodies use the `Field(archive, "name", member)` helper, which
// dispatches on the member's type: numbers, bool, text, nullable text,
// enumerations (stored as their integer value), std::vector of any of these,
// and nested records (types with a Serialize(Archive&) member).
//
// Main thread only; an archive is used for one object graph and dropped.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace Engine {

class Archive {
public:
    virtual ~Archive() = default;

    virtual bool IsReading() const = 0;

    virtual void Value(std::string_view name, bool& value) = 0;
    virtual void Value(std::string_view name, int32_t& value) = 0;
    virtual void Value(std::string_view name, int64_t& value) = 0;
    virtual void Value(std::string_view name, uint32_t& value) = 0;
    virtual void Value(std::string_view name, float& value) = 0;
    virtual void Value(std::string_view name, double& value) = 0;
    virtual void Value(std::string_view name, std::string& value) = 0;
    // Absent (nullopt) is stored as null and kept distinct from "".
    virtual void Value(std::string_view name, std::optional<std::string>& value) = 0;

    // Visits a nested record. Reading: `body` runs only when the record is stored.
    virtual void Record(std::string_view name, const std::function<void(Archive&)>& body) = 0;

    // Visits an array. Writing: `count` elements follow. Reading: returns the
    // stored element count (`count` is ignored), or nullopt when the array is
    // not stored, so the caller keeps its default. Elements are then visited
    // in order with an empty name; EndArray closes the array.
    virtual std::optional<size_t> BeginArray(std::string_view name, size_t count) = 0;
    virtual void EndArray() = 0;
};

template <class T>
concept SerializableRecord = requires(T& record, Archive& archive) { record.Serialize(archive); };

template <class T>
void Field(Archive& archive, std::string_view name, T& value);

namespace archive_detail {

template <class T>
struct IsVector : std::false_type {};
template <class T, class A>
struct IsVector<std::vector<T, A>> : std::true_type {};

}  // namespace archive_detail

template <class T>
void Field(Archive& archive, std::string_view name, T& value)
{
    if constexpr (std::is_same_v<T, int16_t> || std::is_same_v<T, uint8_t> || std::is_same_v<T, int8_t> ||
                  std::is_same_v<T, uint16_t>) {
        int32_t widened = value;
        archive.Value(name, widened);
        if (archive.IsReading()) value = static_cast<T>(widened);
    } else if constexpr (std::is_enum_v<T>) {
        // Enumerations are stored by value so renaming an enumerator keeps data.
        auto underlying = static_cast<int32_t>(value);
        archive.Value(name, underlying);
        if (archive.IsReading()) value = static_cast<T>(underlying);
    } else if constexpr (archive_detail::IsVector<T>::value) {
        static_assert(!std::is_same_v<T, std::vector<bool>>, "store flags as std::vector<uint8_t>");
        std::optional<size_t> count = archive.BeginArray(name, value.size());
        if (!count) return;
        if (archive.IsReading()) {
            value.clear();
            value.resize(*count);
        }
        for (auto& element : value) {
            Field(archive, {}, element);
        }
        archive.EndArray();
    } else if constexpr (SerializableRecord<T>) {
        archive.Record(name, [&value](Archive& inner) { value.Serialize(inner); });
    } else {
        archive.Value(name, value);
    }
}

}  // namespace Engine
