// The test program is a built-in module, with one message class of its own.

#include <string>

#include "platform/code/module_abi.h"
#include "tests/platform/code/module_files.h"
#include "tests/platform/code/support/test_message.h"

ENGINE_CODE_MODULE("CodeTests.Host")

namespace Protocols {

class HostPing : public CodeTests::TestMessage {
    ENGINE_PLAIN_TYPE(HostPing, "Protocols.HostPing", CodeTests::TestMessage)

public:
    std::string Text() const override { return "pong from the host"; }
};

}  // namespace Protocols

namespace CodeTests {

void HostFunction() {}

}  // namespace CodeTests
