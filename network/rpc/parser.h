#pragma once
// Parser: reads the RPC description, the line-based text shipped with the
// game that lists the server's record types (with their fields) and its
// functions (with id, module and arguments), into tables. The message session
// sends each outgoing message under the id its class name has here and
// builds incoming messages by id from them. The text format is described in
// docs/rpc.md.
//
// Threading: a parser is not synchronised; its owner serialises Parse with
// every read of the tables. The base-type table is a constant shared by all.
// Lifetime: table entries are shared pointers, so an entry a caller holds
// stays valid after the next Parse or Clear replaces the tables.

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "network/rpc/i_parse_config.h"
#include "platform/core/insertion_ordered_map.h"

namespace Orvane::Network::Runtime::Rpc {

class Parser {
public:
    struct BaseTypeName {
        std::string_view name;
        std::string_view upperName;
    };

    // A record type of the description.
    class ClassConfig {
    public:
        // One field of a record type, or one argument of a function.
        class Field {
        public:
            // Index of a record type in classList, or negative for a base type.
            int32_t classIndex = 0;
            std::string name;
            // Empty until resolved (see Parser::InitFieldTypeName).
            std::string typeName;
            // Type code; the base types are listed in Parser::baseType().
            int32_t type = 0;
            bool isArray = false;

            // Whether type is a base type; cached after the first call.
            bool IsBaseType() const;
            // The upper name of type ("Int", "BigInteger"), none outside the base types.
            std::optional<std::string_view> GetUpperTypeName() const;

        private:
            mutable std::optional<bool> _isBaseType;
        };

        ClassConfig() = default;
        explicit ClassConfig(std::string name) : name(std::move(name)) {}
        virtual ~ClassConfig() = default;

        std::string name;
        std::vector<Field> fieldList;

        // The keys a member line of this kind of entry starts its type and name with.
        virtual std::string_view GetFieldTypeKey() const { return "field_type"; }
        virtual std::string_view GetFieldNameKey() const { return "field_name"; }
    };

    // A function of the description; fieldList holds its arguments.
    class FuncConfig : public ClassConfig {
    public:
        FuncConfig(std::string name, int16_t id) : ClassConfig(std::move(name)), id(id) {}

        int16_t id = 0;

        std::string_view GetFieldTypeKey() const override { return "arg_type"; }
        std::string_view GetFieldNameKey() const override { return "arg_name"; }

        // Whether the function goes from client to server; cached after the first call.
        bool IsC2S() const;
        // Whether a function of that name goes from client to server: its
        // name begins with "rpc_server_" (case-sensitive).
        static bool IsC2S(std::string_view name);

    private:
        mutable std::optional<bool> _isC2S;
    };

    using Field = ClassConfig::Field;
    using FuncConfigPtr = std::shared_ptr<FuncConfig>;

    // The base types by code: 0 int, 1 string, 6 sbyte, 7 short, 8 float,
    // 9 double, 10 long, 11 big integer.
    static const std::map<int32_t, BaseTypeName>& baseType();

    // Replaces the tables with the content of the text; true when at least
    // one function was read. parseConfig may be null (no renaming). A number
    // too large for its field throws Engine::OverflowException, leaving the
    // tables as read up to that line; a renaming pattern that does not
    // compile throws Engine::ArgumentException.
    bool Parse(std::string_view ptoText, const IParseConfig* parseConfig);

    // Empties every table; maxPtoId becomes -1.
    void Clear();

    // Reads one member line into config's fields when it matches config's keys.
    void ParseFieldLine(std::string_view line, ClassConfig& config, const IParseConfig* parseConfig);

    // Sets the field's type name when it is still empty and can be known now.
    void InitFieldTypeName(Field& field) const;

    // The largest function id read; -1 when there is none.
    int16_t maxPtoId() const noexcept { return maxPtoId_; }
    // Record types in text order.
    const std::vector<std::shared_ptr<ClassConfig>>& classList() const noexcept { return _classList; }
    // Functions by id; a later function with a known id takes its place.
    const Engine::InsertionOrderedMap<int16_t, FuncConfigPtr>& rpcConfigById() const noexcept { return _rpcConfigById; }
    // Functions by name.
    const Engine::InsertionOrderedMap<std::string, FuncConfigPtr>& rpcConfigByName() const noexcept {
        return _rpcConfigByName;
    }
    // Functions by module name ("/" replaced by "_"), each list in text order.
    const Engine::InsertionOrderedMap<std::string, std::vector<FuncConfigPtr>>& rpcConfigListByModuleName() const noexcept {
        return _rpcConfigListByModuleName;
    }

private:
    // Handles a line that names a function; returns the new current record,
    // or null when the line changes nothing.
    FuncConfig* ReadFunctionHeader(std::string_view line, int32_t& pendingCount);

    int16_t maxPtoId_ = -1;
    std::vector<std::shared_ptr<ClassConfig>> _classList;
    Engine::InsertionOrderedMap<int16_t, FuncConfigPtr> _rpcConfigById;
    Engine::InsertionOrderedMap<std::string, FuncConfigPtr> _rpcConfigByName;
    Engine::InsertionOrderedMap<std::string, std::vector<FuncConfigPtr>> _rpcConfigListByModuleName;
};

}  // namespace Orvane::Network::Runtime::Rpc
