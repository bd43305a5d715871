#pragma once
// Client2Server: base of outgoing messages. The session's send path frames
// each one (sequence byte, message id, then the fields that Pack writes).
//
// Threading and lifetime: once queued, a message is read by the send thread
// (Pack, dump); the caller must not change it afterwards.

#include <string_view>

#include "network/codec/rpc_protocol_base.h"

namespace Orvane::Network {

class Packer;

class Client2Server : public RpcProtocolBase {
    ENGINE_PLAIN_TYPE(Client2Server, "Orvane.Network.Client2Server", RpcProtocolBase)

public:
    static constexpr std::string_view DIRECTION = "[C->S]";

    // Writes the message's fields in wire order.
    virtual void Pack(Packer& packer) const = 0;

protected:
    std::string_view GetDirection() const override;
};

}  // namespace Orvane::Network
