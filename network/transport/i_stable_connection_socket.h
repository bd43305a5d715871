#pragma once
// The face of a transport that carries a stable connection (TCP and
// WebSocket). The stable connection's callbacks receive the socket through
// it, so the game can read the id, reconnect or end the socket without
// knowing the transport.
//
// Implementers derive from SocketBase as well and forward id() to
// SocketBase::id(); one override then serves both bases.
// Threading: called on the main thread.

#include <cstdint>
#include <memory>

#include "network/transport/network_exception.h"

class StableConnection;

namespace Orvane::Network {

class IStableConnectionSocket {
public:
    virtual ~IStableConnectionSocket() = default;

    virtual int32_t id() const = 0;
    // Set before Connect; none switches the stable connection off.
    virtual std::shared_ptr<StableConnection> stableConnection() const = 0;
    virtual void stableConnection(std::shared_ptr<StableConnection> connection) = 0;
    // Starts a reconnect attempt to the endpoint of the first connect.
    virtual void Reconnect() = 0;
    // Ends the socket with an error of the caller's choosing (OnError).
    virtual void HandleNetworkException(NetworkExceptionPtr e) = 0;
};

}  // namespace Orvane::Network
