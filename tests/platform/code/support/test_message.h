#pragma once
// TestMessage: a plain message base in a shared library of its own, which
// the test program and the test modules both link, as game code modules link
// the network library's message classes.

#include <string>

#include "platform/engine/type.h"

namespace CodeTests {

class TestMessage {
    ENGINE_PLAIN_TYPE(TestMessage, "CodeTests.TestMessage", void)

public:
    virtual ~TestMessage();
    virtual std::string Text() const = 0;
};

}  // namespace CodeTests
