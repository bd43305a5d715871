#include "network/codec/string_format_indent.h"

#include <charconv>
#include <type_traits>

#include "network/codec/string_builder_extensions.h"
#include "platform/core/text_format.h"

namespace Orvane::Network {

namespace {

template <typename Integer>
void AppendDecimal(Integer value, std::string& builder) {
    char digits[24];
    const auto result = std::to_chars(digits, digits + sizeof digits, value);
    builder.append(digits, result.ptr);
}

}  // namespace

std::string StringFormatIndent::ToString() const {
    std::string builder;
    BuildString(0, builder);
    return builder;
}

void StringFormatIndent::BuildFieldsString(std::initializer_list<DumpField> fields, int indentLevel,
                                           std::string& builder) {
    StringBuilderExtensions::AppendIndent(builder, indentLevel).append("{");
    bool first = true;
    for (const DumpField& field : fields) {
        if (!first) builder.append(",");
        first = false;
        BuildFieldString(field.name, field.value, indentLevel, builder);
    }
    builder.append("\n");
    StringBuilderExtensions::AppendIndent(builder, indentLevel).append("}");
}

void StringFormatIndent::BuildFieldString(std::string_view name, const DumpValue& value, int indentLevel,
                                          std::string& builder) {
    builder.append("\n");
    StringBuilderExtensions::AppendIndent(builder, indentLevel + 1).append("\"").append(name).append("\":");
    const DumpValue::Storage& stored = value.Value();
    if (value.IsMissing()) {
        builder.append(NULL_STRING);
    } else if (const auto* array = std::get_if<DumpArray>(&stored)) {
        // Arrays open on the field's own level, unlike records.
        BuildArrayContent(*array, indentLevel, builder);
    } else if (const auto* record = std::get_if<const StringFormatIndent*>(&stored)) {
        (*record)->BuildString(indentLevel + 1, builder);
    } else {
        AppendScalar(value, builder);
    }
}

void StringFormatIndent::BuildArrayContent(const DumpArray& values, int indentLevel, std::string& builder) {
    if (values.count == 0) {
        builder.append("[]");
        return;
    }
    builder.append("\n");
    StringBuilderExtensions::AppendIndent(builder, indentLevel + 1).append("[\n");
    for (std::size_t i = 0; i < values.count; ++i) {
        if (i != 0) builder.append(",\n");
        const DumpValue element = values.elementAt(values.items, i);
        const auto* record = std::get_if<const StringFormatIndent*>(&element.Value());
        if (values.elementIsRecord) {
            if (record != nullptr) {
                (*record)->BuildString(indentLevel + 2, builder);
            } else {
                StringBuilderExtensions::AppendIndent(builder, indentLevel + 2).append(NULL_STRING);
            }
        } else {
            StringBuilderExtensions::AppendIndent(builder, indentLevel + 2);
            if (!element.IsMissing()) AppendScalar(element, builder);
        }
    }
    builder.append("\n");
    StringBuilderExtensions::AppendIndent(builder, indentLevel + 1).append("]");
}

void StringFormatIndent::AppendScalar(const DumpValue& value, std::string& builder) {
    std::visit(
        [&builder](const auto& stored) {
            using Stored = std::decay_t<decltype(stored)>;
            if constexpr (std::is_same_v<Stored, bool>) {
                builder.append(Engine::FormatBool(stored));
            } else if constexpr (std::is_same_v<Stored, int64_t> || std::is_same_v<Stored, uint64_t>) {
                AppendDecimal(stored, builder);
            } else if constexpr (std::is_same_v<Stored, float>) {
                builder.append(Engine::FormatFloat(stored));
            } else if constexpr (std::is_same_v<Stored, double>) {
                builder.append(Engine::FormatDouble(stored));
            } else if constexpr (std::is_same_v<Stored, std::string_view> || std::is_same_v<Stored, std::string>) {
                builder.append(stored);
            } else if constexpr (std::is_same_v<Stored, const DumpValue::BigInteger*>) {
                builder.append(stored->str());
            }
            // Missing values, records and arrays are laid out by the callers.
        },
        value.Value());
}

}  // namespace Orvane::Network
