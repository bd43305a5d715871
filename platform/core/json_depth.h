#pragma once
// The nesting limit for JSON read from outside (downloaded configurations
// and manifests, host callbacks). Copying, writing and walking a parsed tree
// recurse once per level, and the parser itself builds every level before
// anything can check it, so a text nested far deeper (16 MiB of "[") would
// take gigabytes or exhaust the stack; common JSON readers stop at the same
// depth by default.
//
//   Json::parse(text, Engine::JsonDepthLimit<Json>())
//
// stops the parse at the first array or object that opens below
// kMaxJsonDepth levels by raising JsonTooDeepError. Works with any
// nlohmann::basic_json type; the header needs no JSON include of its own.
// Threading: pure.

#include <stdexcept>
#include <string>

namespace Engine {

// The deepest nesting of arrays and objects accepted; the top-level value
// counts as one level.
inline constexpr int kMaxJsonDepth = 64;

class JsonTooDeepError : public std::runtime_error {
public:
    JsonTooDeepError() : std::runtime_error("JSON nested deeper than " + std::to_string(kMaxJsonDepth) + " levels") {}
};

// A parser callback that raises JsonTooDeepError at the first container
// opening kMaxJsonDepth levels deep, and keeps every value.
template <class Json>
typename Json::parser_callback_t JsonDepthLimit()
{
    // `depth` is the number of containers already open around the new one.
    return [](int depth, typename Json::parse_event_t event, Json&) {
        const bool opens = event == Json::parse_event_t::object_start || event == Json::parse_event_t::array_start;
        if (opens && depth >= kMaxJsonDepth) throw JsonTooDeepError();
        return true;
    };
}

}  // namespace Engine
