/*
 * Raises the two argument errors of BytePrimitives out of line, so that the checks inlined into
 * callers stay small.
 */
#include "network/bytes/byte_primitives.h"

#include "platform/core/exceptions.h"

namespace Orvane::ByteToolkit {

void BytePrimitives::ThrowMissingBytes()
{
    throw Engine::ArgumentNullException("Value cannot be null.", "bytes");
}

void BytePrimitives::ThrowIndexOutOfRange()
{
    throw Engine::ArgumentOutOfRangeException("Specified argument was out of the range of valid values.", "index");
}

}  // namespace Orvane::ByteToolkit
