#pragma once
// Server2Client: base of incoming messages. The session builds one by id
// through the factory it holds for that id, lets it read its fields, dumps it
// and, on the main thread, hands it the listener the game registered for the
// id.
//
// Listeners are stored untyped (std::any); each concrete message knows its
// listener's real type and invokes it, for example:
//
//     void Execute(const std::any& logic) override {
//         std::any_cast<const std::function<void(const LoginReply&)>&>(logic)(*this);
//     }
//
// A message class that the session builds from the RPC description is
// found by the full name "Protocols." + its function name, so it names
// itself in the type registry and needs a public default constructor:
//
//     class LoginReply final : public Orvane::Network::Server2Client {
//         ENGINE_PLAIN_TYPE(LoginReply, "Protocols.LoginReply", Orvane::Network::Server2Client)
//     public:
//         ...
//     };
//
// Threading and lifetime: Unpack runs on the receiving thread before the
// message is posted; Execute runs on the main thread afterwards.

#include <any>
#include <string_view>

#include "network/codec/rpc_protocol_base.h"

namespace Orvane::Network {

class Unpacker;

class Server2Client : public RpcProtocolBase {
    ENGINE_PLAIN_TYPE(Server2Client, "Orvane.Network.Server2Client", RpcProtocolBase)

public:
    static constexpr std::string_view DIRECTION = "[S->C]";

    // Reads the message's fields, in the order the server writes them.
    virtual void Unpack(Unpacker& unpacker) = 0;
    // Calls the listener registered for the message's id.
    virtual void Execute(const std::any& logic) = 0;

protected:
    std::string_view GetDirection() const override;
};

}  // namespace Orvane::Network
