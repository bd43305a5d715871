#pragma once
// Stack traces of the calling thread with method, declaring type, source
// file and line per frame, for error descriptions and log lines.
//
// Source locations come from the debug information of each module; a frame
// without it keeps an empty file and line 0, and a frame without a symbol
// an empty method. Capturing reads debug information and is slow: for error
// paths, not for every frame of the game.
//
// Thread safety: every function may be called from any thread.

#include <string>
#include <string_view>
#include <vector>

namespace Engine {

struct StackFrame {
    std::string method;         // "Bar", "operator()", "Bar<int>"
    std::string declaringType;  // "ns::Foo"; empty for a free function
    std::string file;           // source file path; empty when unknown
    int line = 0;               // 0 when unknown
};

// The frames of the calling thread, innermost first. Frame 0 is the caller
// of CaptureStackTrace; skipFrames drops that many more from the top.
std::vector<StackFrame> CaptureStackTrace(int skipFrames = 0);

struct FunctionName {
    std::string declaringType;
    std::string method;
};

// Splits a demangled function name, "void ns::Foo::Bar<int>(int) const"
// into declaring type "ns::Foo" and method "Bar<int>"; the return type, the
// parameters, qualifiers and compiler suffixes (" [clone .isra.0]") go.
FunctionName SplitFunctionName(std::string_view demangled);

// One line per frame, each ending in "\n":
//   "  at ns::Foo::Bar [src/foo.cpp:42]"   type and source known
//   "  at Bar"                             free function, no source
//   "  at <unknown>"                       no symbol
std::string StackTraceText(const std::vector<StackFrame>& frames);

}  // namespace Engine
