#pragma once
// StringFormatIndent: root of every message and nested record; gives them
// the indented text form that the session's dump writes to the log:
//
//     {
//         "account":abc,
//         "level":3
//     }
//
// A subclass implements BuildString by calling BuildFieldsString with its
// fields in order (see dump_field.h for what a field value can be).
//
// Threading and lifetime: building the text only reads the object, so it may
// run on any thread while no one writes to the object.

#include <initializer_list>
#include <string>
#include <string_view>

#include "network/codec/dump_field.h"
#include "platform/engine/type.h"

namespace Orvane::Network {

class StringFormatIndent {
    ENGINE_PLAIN_TYPE(StringFormatIndent, "Orvane.Network.StringFormatIndent", void)

public:
    static constexpr std::string_view NULL_STRING = "null";

    virtual ~StringFormatIndent() = default;

    // The object's text at indent level 0.
    virtual std::string ToString() const;

protected:
    // Appends the object's text at the given indent level.
    virtual void BuildString(int indentLevel, std::string& builder) const = 0;

    // Appends "{", one line per field (its quoted name, a colon, its value),
    // and "}", opening and closing at the given indent level.
    static void BuildFieldsString(std::initializer_list<DumpField> fields, int indentLevel, std::string& builder);

private:
    static void BuildFieldString(std::string_view name, const DumpValue& value, int indentLevel,
                                 std::string& builder);
    static void BuildArrayContent(const DumpArray& values, int indentLevel, std::string& builder);
    // The default text form of a value that is neither missing, nor an array,
    // nor a record.
    static void AppendScalar(const DumpValue& value, std::string& builder);
};

}  // namespace Orvane::Network
