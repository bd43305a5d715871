// Fuzzes the RPC description parser with arbitrary text: it must never
// crash, hang or read out of bounds, may only fail with the overflow error
// of a too-large number, and must leave consistent tables.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "network/rpc/parser.h"
#include "network/rpc/rpc_parse_config.h"
#include "platform/core/exceptions.h"
#include "platform/core/log.h"
#include "platform/engine/object.h"

namespace {

using Orvane::Network::Runtime::Rpc::Parser;

void CheckTables(const Parser& parser) {
    int16_t largest = -1;
    for (const auto& [name, function] : parser.rpcConfigByName()) {
        if (function->name != name) __builtin_trap();
        if (function->id > largest) largest = function->id;
    }
    if (largest != parser.maxPtoId()) __builtin_trap();
    for (const auto& [id, function] : parser.rpcConfigById()) {
        if (function->id != id || parser.rpcConfigByName().Find(function->name) == nullptr) __builtin_trap();
    }
    for (const auto& record : parser.classList()) {
        for (const auto& field : record->fieldList) {
            if (field.classIndex < 0 && !field.IsBaseType()) __builtin_trap();
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    Engine::Log::SetConsoleEnabled(false);  // duplicate names log an error each
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    // The settings asset is an engine object, made once; renaming is on
    // when the first byte says so, so substitution sees the fuzzed names too.
    static const Engine::Ref<Orvane::Network::RpcParseConfig> renaming = [] {
        auto config = Engine::NewObject<Orvane::Network::RpcParseConfig>();
        config->fieldNamePattern = R"(^m_(\w)|(?<digit>\d))";
        config->fieldNameReplacement = R"(\u$1${digit:+D:})";
        return config;
    }();
    renaming->enabledFieldNameRegex = size > 0 && (data[0] & 1) != 0;
    Parser parser;
    try {
        parser.Parse(text, renaming.Get());
    } catch (const Engine::OverflowException&) {
        // A number too large for its field: the tables hold the lines before it.
    }
    CheckTables(parser);
    return 0;
}
