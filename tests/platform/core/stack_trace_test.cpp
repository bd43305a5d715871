#include "platform/core/stack_trace.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace Engine {
namespace {

struct Probe {
    // The empty asm keeps the compiler from turning the call into a tail
    // jump, which would drop this frame from the trace.
    [[gnu::noinline]] static std::vector<StackFrame> Capture(int skipFrames)
    {
        std::vector<StackFrame> frames = CaptureStackTrace(skipFrames);
        asm volatile("");
        return frames;
    }
};

// Puts a free function between the test body and Probe, so the trace holds a frame whose declaring
// type is just a namespace. The asm after the call keeps this frame for the same reason as in
// Probe::Capture.
[[gnu::noinline]] std::vector<StackFrame> CaptureThroughFreeFunction()
{
    std::vector<StackFrame> frames = Probe::Capture(0);
    asm volatile("");
    return frames;
}

bool EndsWith(const std::string& text, const std::string& suffix)
{
    // The size check must come first: with a shorter text the subtraction would wrap around and
    // compare would throw std::out_of_range.
    return text.size() >= suffix.size() && text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

TEST(StackTrace, TopFramesNameTheCallersWithTypeFileAndLine)
{
    std::vector<StackFrame> frames = CaptureThroughFreeFunction();
    ASSERT_GE(frames.size(), 3u);
    EXPECT_EQ(frames[0].method, "Capture");
    EXPECT_EQ(frames[0].declaringType, "Engine::(anonymous namespace)::Probe");
    // Only the end of the path is compared, because the directory part depends on how the build
    // names its sources.
    EXPECT_TRUE(EndsWith(frames[0].file, "stack_trace_test.cpp")) << frames[0].file;
    EXPECT_GT(frames[0].line, 0);
    EXPECT_EQ(frames[1].method, "CaptureThroughFreeFunction");
    EXPECT_EQ(frames[1].declaringType, "Engine::(anonymous namespace)");
    EXPECT_EQ(frames[2].method, "TestBody");
}

TEST(StackTrace, SkipFramesDropsFramesFromTheTop)
{
    // Skipping 0 would put Capture first, as in the test above; skipping 1 starts the trace at its
    // caller, the test body.
    std::vector<StackFrame> frames = Probe::Capture(1);
    ASSERT_FALSE(frames.empty());
    EXPECT_EQ(frames[0].method, "TestBody");
}

TEST(StackTrace, SplitFunctionNameSeparatesDeclaringTypeFromMethod)
{
    struct Case {
        const char* demangled;
        const char* declaringType;
        const char* method;
    };
    const Case cases[] = {
        {"ns::Foo::method(int) const", "ns::Foo", "method"},
        {"void ns::Foo::Bar<std::pair<int, int> >(int) [clone .isra.0] [clone .cold]", "ns::Foo",
         "Bar<std::pair<int, int> >"},
        {"std::vector<int, std::allocator<int> > ns::Make<int>(unsigned long)", "ns", "Make<int>"},
        {"main", "", "main"},
        {"free_function(char const*)", "", "free_function"},
        {"Engine::(anonymous namespace)::Helper()", "Engine::(anonymous namespace)", "Helper"},
        {"ns::Foo::Bar()::{lambda(int)#1}::operator()(int) const", "ns::Foo::Bar()::{lambda(int)#1}", "operator()"},
        {"ns::Foo::operator<<(int)", "ns::Foo", "operator<<"},
        {"ns::Foo::operator<(ns::Foo const&) const", "ns::Foo", "operator<"},
        {"ns::Foo::operator->()", "ns::Foo", "operator->"},
        {"bool ns::operator==<int>(ns::Box<int> const&, ns::Box<int> const&)", "ns", "operator==<int>"},
        {"ns::Foo::operator std::__cxx11::basic_string<char, std::char_traits<char>, std::allocator<char> >() const",
         "ns::Foo", "operator std::__cxx11::basic_string<char, std::char_traits<char>, std::allocator<char> >"},
        {"ns::Foo::~Foo()", "ns::Foo", "~Foo"},
        {"ns::Cooperator::run() &&", "ns::Cooperator", "run"},
        {"std::__cxx11::basic_string<char, std::char_traits<char>, std::allocator<char> > Type::Trace[abi:cxx11]()",
         "Type", "Trace"},
        {"ns::Box<int>[abi:cxx11][abi:v2]::Name[abi:cxx11]() const [clone .cold]", "ns::Box<int>", "Name"},
        {"ns::Make<ns::Tag[abi:cxx11]>[abi:cxx11](int)", "ns", "Make<ns::Tag>"},
        {"", "", ""},
    };
    for (const Case& c : cases) {
        FunctionName name = SplitFunctionName(c.demangled);
        EXPECT_EQ(name.declaringType, c.declaringType) << c.demangled;
        EXPECT_EQ(name.method, c.method) << c.demangled;
    }
}

TEST(StackTrace, TextHasOneLinePerFrame)
{
    std::vector<StackFrame> frames = {
        {"Bar", "ns::Foo", "src/foo.cpp", 42},
        {"main", "", "", 0},
        {"", "", "", 0},
    };
    // The bracket part goes away when there is no file, and a frame without any names still takes
    // a line, so lines and frames match in number.
    EXPECT_EQ(StackTraceText(frames), "  at ns::Foo::Bar [src/foo.cpp:42]\n  at main\n  at <unknown>\n");
    EXPECT_EQ(StackTraceText({}), "");
}

}  // namespace
}  // namespace Engine
