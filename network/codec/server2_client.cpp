#include "network/codec/server2_client.h"

namespace Orvane::Network {

std::string_view Server2Client::GetDirection() const { return DIRECTION; }

}  // namespace Orvane::Network
