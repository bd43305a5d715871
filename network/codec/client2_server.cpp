#include "network/codec/client2_server.h"

namespace Orvane::Network {

std::string_view Client2Server::GetDirection() const { return DIRECTION; }

}  // namespace Orvane::Network
