/*
 * Holds the single out-of-line definition of the message base's virtual destructor.
 */
#include "tests/platform/code/support/test_message.h"

namespace CodeTests {

TestMessage::~TestMessage() = default;

}  // namespace CodeTests
