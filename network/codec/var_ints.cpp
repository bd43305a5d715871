#include "network/codec/var_ints.h"

#include "platform/core/exceptions.h"

namespace Orvane::Network {

void VarInts::ThrowTooLarge()
{
    throw Engine::InvalidOperationException("VarLong is too large");
}

}  // namespace Orvane::Network
