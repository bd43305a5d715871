#include "network/rpc/parser.h"

#include <algorithm>
#include <string>

#include <fmt/format.h>

#include "network/rpc/regex.h"
#include "platform/core/log.h"
#include "platform/core/number_parse.h"

namespace Orvane::Network::Runtime::Rpc {

namespace {

// The patterns search anywhere in a line, like "(\s+)$" and the header
// patterns they stand for, with the same results; they are only written so
// that matching stays linear in the line's length (the text is downloaded).

// The line up to its last non-white-space character: the line without its
// trailing white space. Anchored, so one pass; "(\s+)$" retries every
// position of a long inner run of blanks.
const Regex& TextBeforeTrailingWhiteSpace() {
    static const Regex pattern(R"((?s)^(?:.*\S)?)");
    return pattern;
}

// Only the first "field_count:N," can start a match: a later one could only
// match where the first one also does. (*COMMIT) stops the search there
// instead of retrying the rest of the line from every later occurrence.
const Regex& RecordHeader() {
    static const Regex pattern(R"(field_count:(\d+),(*COMMIT).*class_name=(\w+))");
    return pattern;
}

const Regex& FunctionHeader() {
    static const Regex pattern(
        R"(function_id:(\d+),(*COMMIT).*arg_count:(\d+),module:(?:module/)?([^,]+),function_name:(\w+))");
    return pattern;
}

// The member-line pattern for one kind of entry (record fields or function
// arguments); compiled once per pair of keys.
std::shared_ptr<const Regex> MemberLine(std::string_view typeKey, std::string_view nameKey) {
    return Regex::Cached(fmt::format(R"({}:(\d+),class_index:(-?\d+),array:(-?\d+),{}:(\w+))", typeKey, nameKey));
}

std::string_view TrimTrailingWhiteSpace(std::string_view line) {
    const auto match = TextBeforeTrailingWhiteSpace().Search(line);
    return match ? match->Group(0) : line;
}

bool Contains(std::string_view text, std::string_view part) { return text.find(part) != std::string_view::npos; }

}  // namespace

const std::map<int32_t, Parser::BaseTypeName>& Parser::baseType() {
    static const std::map<int32_t, BaseTypeName> table = {
        {0, {"int", "Int"}},         {1, {"string", "String"}}, {6, {"sbyte", "SByte"}},
        {7, {"short", "Short"}},     {8, {"float", "Float"}},   {9, {"double", "Double"}},
        {10, {"long", "Long"}},      {11, {"System.Numerics.BigInteger", "BigInteger"}},
    };
    return table;
}

bool Parser::ClassConfig::Field::IsBaseType() const {
    if (!_isBaseType) _isBaseType = baseType().contains(type);
    return *_isBaseType;
}

std::optional<std::string_view> Parser::ClassConfig::Field::GetUpperTypeName() const {
    const auto found = baseType().find(type);
    if (found == baseType().end()) return std::nullopt;
    return found->second.upperName;
}

bool Parser::FuncConfig::IsC2S() const {
    if (!_isC2S) _isC2S = IsC2S(name);
    return *_isC2S;
}

bool Parser::FuncConfig::IsC2S(std::string_view name) { return name.starts_with("rpc_server_"); }

void Parser::Clear() {
    _classList.clear();
    _rpcConfigById.Clear();
    _rpcConfigByName.Clear();
    _rpcConfigListByModuleName.Clear();
    maxPtoId_ = -1;
}

bool Parser::Parse(std::string_view ptoText, const IParseConfig* parseConfig) {
    Clear();
    ClassConfig* current = nullptr;
    bool currentIsFunction = false;
    int32_t pendingCount = 0;
    // Not reset by a record header; only compared with 0, so 64 bits keep it from wrapping.
    int64_t argumentIndex = 0;

    std::size_t lineStart = 0;
    for (;;) {
        const std::size_t lineEnd = std::min(ptoText.find('\n', lineStart), ptoText.size());
        const std::string_view line = ptoText.substr(lineStart, lineEnd - lineStart);
        const std::string_view trimmed = TrimTrailingWhiteSpace(line);

        if (Contains(trimmed, "class_name")) {
            if (const auto match = RecordHeader().Search(line)) {
                pendingCount = Engine::ParseInt32OrThrow(match->Group(1));
                _classList.push_back(std::make_shared<ClassConfig>(std::string(match->Group(2))));
                current = _classList.back().get();
                currentIsFunction = false;
            }
        } else if (Contains(trimmed, "function_name")) {
            if (FuncConfig* function = ReadFunctionHeader(line, pendingCount)) {
                current = function;
                currentIsFunction = true;
                argumentIndex = 0;
            }
        } else if (pendingCount > 0) {
            // A function's first member line is counted but never recorded.
            if (!(currentIsFunction && argumentIndex == 0)) ParseFieldLine(trimmed, *current, parseConfig);
            --pendingCount;
            ++argumentIndex;
        }

        if (lineEnd == ptoText.size()) break;
        lineStart = lineEnd + 1;
    }

    if (_rpcConfigByName.empty()) return false;
    // Record fields may name record types declared further down; function
    // arguments are left as they were read.
    for (const auto& record : _classList) {
        for (Field& field : record->fieldList) InitFieldTypeName(field);
    }
    return true;
}

Parser::FuncConfig* Parser::ReadFunctionHeader(std::string_view line, int32_t& pendingCount) {
    const auto match = FunctionHeader().Search(line);
    if (!match) return nullptr;
    const int16_t id = Engine::ParseInt16OrThrow(match->Group(1));
    std::string name(match->Group(4));
    if (_rpcConfigByName.Contains(name)) {
        Engine::Log::Error("协议名重复 " + name);
        return nullptr;
    }
    auto function = std::make_shared<FuncConfig>(name, id);
    pendingCount = Engine::ParseInt32OrThrow(match->Group(2));
    _rpcConfigByName.Set(name, function);
    _rpcConfigById.Set(id, function);
    std::string module(match->Group(3));
    std::replace(module.begin(), module.end(), '/', '_');
    _rpcConfigListByModuleName.GetOrAdd(module).push_back(function);
    maxPtoId_ = std::max(maxPtoId_, id);
    return function.get();
}

void Parser::ParseFieldLine(std::string_view line, ClassConfig& config, const IParseConfig* parseConfig) {
    const auto match = MemberLine(config.GetFieldTypeKey(), config.GetFieldNameKey())->Search(line);
    if (!match) return;
    Field field;
    field.type = Engine::ParseInt32OrThrow(match->Group(1));
    field.classIndex = Engine::ParseInt32OrThrow(match->Group(2));
    if (field.classIndex < 0 && !baseType().contains(field.type)) return;
    field.isArray = Engine::ParseInt32OrThrow(match->Group(3)) == -1;
    field.name = match->Group(4);

    if (parseConfig != nullptr && parseConfig->IsFieldNameEnabled()) {
        const std::string pattern = parseConfig->GetFieldNamePattern();
        const std::string replacement = parseConfig->GetFieldNameReplacement();
        if (!pattern.empty() && !replacement.empty()) {
            field.name = Regex::Cached(pattern)->ReplaceAll(field.name, replacement);
        }
    }

    config.fieldList.push_back(std::move(field));
    InitFieldTypeName(config.fieldList.back());
}

void Parser::InitFieldTypeName(Field& field) const {
    if (!field.typeName.empty()) return;
    if (field.classIndex < 0) {
        // Parsed fields always carry a base type here; others stay unresolved.
        if (const auto found = baseType().find(field.type); found != baseType().end()) {
            field.typeName = found->second.name;
        }
        return;
    }
    if (static_cast<std::size_t>(field.classIndex) < _classList.size()) {
        field.typeName = _classList[static_cast<std::size_t>(field.classIndex)]->name;
    }
}

}  // namespace Orvane::Network::Runtime::Rpc
