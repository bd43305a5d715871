#include "platform/core/stack_trace.h"

// Use the prebuilt Boost.Stacktrace library (libbacktrace backend, which
// reads file and line from the debug information) instead of header-only mode.
#define BOOST_STACKTRACE_LINK
#include <boost/stacktrace.hpp>

#include <cctype>
#include <cstddef>
#include <limits>

namespace Engine {
namespace {

constexpr std::string_view kOperator = "operator";

bool IsOpening(char c) { return c == '<' || c == '(' || c == '[' || c == '{'; }
bool IsClosing(char c) { return c == '>' || c == ')' || c == ']' || c == '}'; }
bool IsIdentifierChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

// The qualified name before a function's parameter list: the parameters
// and trailing qualifiers (" const", " &&") are cut off. A name without a
// parameter list (a C symbol) comes back whole.
std::string_view WithoutParameters(std::string_view name)
{
    size_t close = name.rfind(')');
    if (close == std::string_view::npos) return name;
    for (char c : name.substr(close + 1)) {
        if (!std::isalpha(static_cast<unsigned char>(c)) && c != ' ' && c != '&') return name;
    }
    int depth = 0;
    for (size_t i = close + 1; i-- > 0;) {
        if (name[i] == ')') ++depth;
        if (name[i] == '(' && --depth == 0) return name.substr(0, i);
    }
    return name;
}

// Where an operator method name ("operator()", "operator<<", "operator
// bool") starts in a qualified name, or npos when the last component is
// not an operator.
size_t OperatorStart(std::string_view name)
{
    for (size_t at = name.rfind(kOperator); at != std::string_view::npos;
         at = at == 0 ? std::string_view::npos : name.rfind(kOperator, at - 1)) {
        bool startsComponent = at == 0 || name[at - 1] == ':' || name[at - 1] == ' ';
        size_t after = at + kOperator.size();
        if (!startsComponent || after >= name.size() || IsIdentifierChar(name[after])) continue;
        // A conversion operator names a type, which may itself be qualified.
        bool conversion = name[after] == ' ';
        if (conversion || name.find("::", after) == std::string_view::npos) return at;
    }
    return std::string_view::npos;
}

struct QualifiedSplit {
    size_t start = 0;                         // after the return type, if any
    size_t separator = std::string_view::npos;  // the last top-level "::"
};

// Scans from the end, skipping bracketed parts: template arguments,
// "(anonymous namespace)", "{lambda()#1}".
QualifiedSplit SplitQualified(std::string_view name)
{
    QualifiedSplit split;
    int depth = 0;
    for (size_t i = name.size(); i-- > 0;) {
        char c = name[i];
        if (IsClosing(c)) {
            ++depth;
        } else if (IsOpening(c)) {
            --depth;
        } else if (depth == 0 && c == ' ') {
            split.start = i + 1;
            break;
        } else if (depth == 0 && c == ':' && i > 0 && name[i - 1] == ':' &&
                   split.separator == std::string_view::npos) {
            split.separator = i - 1;
        }
    }
    return split;
}

// The name without the compiler's ABI tags ("Trace[abi:cxx11]",
// "Box<int>[abi:cxx11][abi:v2]"): they follow names and template arguments
// anywhere in the text and may repeat.
std::string WithoutAbiTags(std::string_view name)
{
    constexpr std::string_view kAbiTag = "[abi:";
    std::string result;
    result.reserve(name.size());
    for (size_t at = 0; at < name.size();) {
        size_t tag = name.find(kAbiTag, at);
        size_t close = tag == std::string_view::npos ? tag : name.find(']', tag);
        if (close == std::string_view::npos) {
            result.append(name.substr(at));
            break;
        }
        result.append(name.substr(at, tag - at));
        at = close + 1;
    }
    return result;
}

}  // namespace

FunctionName SplitFunctionName(std::string_view demangled)
{
    const std::string untagged = WithoutAbiTags(demangled.substr(0, demangled.find(" [clone ")));
    std::string_view name = WithoutParameters(untagged);

    FunctionName result;
    size_t operatorAt = OperatorStart(name);
    if (operatorAt != std::string_view::npos) {
        result.method = name.substr(operatorAt);
        std::string_view scope = name.substr(0, operatorAt);
        if (scope.size() >= 2 && scope.substr(scope.size() - 2) == "::") {
            scope.remove_suffix(2);
            result.declaringType = scope.substr(SplitQualified(scope).start);
        }
        return result;
    }
    QualifiedSplit split = SplitQualified(name);
    if (split.separator == std::string_view::npos) {
        result.method = name.substr(split.start);
    } else {
        result.declaringType = name.substr(split.start, split.separator - split.start);
        result.method = name.substr(split.separator + 2);
    }
    return result;
}

[[gnu::noinline]] std::vector<StackFrame> CaptureStackTrace(int skipFrames)
{
    // One more to leave out this function itself.
    auto skip = static_cast<std::size_t>(skipFrames < 0 ? 0 : skipFrames) + 1;
    boost::stacktrace::stacktrace trace(skip, std::numeric_limits<std::size_t>::max());

    std::vector<StackFrame> frames;
    frames.reserve(trace.size());
    for (const boost::stacktrace::frame& frame : trace) {
        FunctionName name = SplitFunctionName(frame.name());
        StackFrame& entry = frames.emplace_back();
        entry.method = std::move(name.method);
        entry.declaringType = std::move(name.declaringType);
        entry.file = frame.source_file();
        entry.line = static_cast<int>(frame.source_line());
    }
    return frames;
}

std::string StackTraceText(const std::vector<StackFrame>& frames)
{
    std::string text;
    for (const StackFrame& frame : frames) {
        text += "  at ";
        if (frame.method.empty()) {
            text += "<unknown>";
        } else {
            if (!frame.declaringType.empty()) text += frame.declaringType + "::";
            text += frame.method;
        }
        if (!frame.file.empty()) text += " [" + frame.file + ":" + std::to_string(frame.line) + "]";
        text += '\n';
    }
    return text;
}

}  // namespace Engine
