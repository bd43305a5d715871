#pragma once
// The transport a message session runs over; the values are the ones the
// game code passes and stores.

#include <cstdint>

#include "platform/core/enum_name.h"

namespace Orvane::Network {

enum class OrvaneProtocolType : int32_t {
    Tcp = 0,
    Udp = 1,
    Web = 2,
};

}  // namespace Orvane::Network

ENGINE_ENUM_NAMES(Orvane::Network::OrvaneProtocolType,
                  {Orvane::Network::OrvaneProtocolType::Tcp, "Tcp"},
                  {Orvane::Network::OrvaneProtocolType::Udp, "Udp"},
                  {Orvane::Network::OrvaneProtocolType::Web, "Web"})
