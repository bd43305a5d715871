#pragma once
// WsStableGateway: the stable connection over WebSocket, made of our two
// servers: a WsTestServer in front and a StableServer behind it. Every
// WebSocket connection gets its own TCP connection to the stable server,
// and the gateway relays between them:
//
//   - client messages go to the stable server's byte stream as they are
//     (the handshake requests carry their own length prefix there);
//   - the first bytes back on a connection are the handshake reply: the
//     gateway collects it whole and sends it, with whatever stream bytes
//     came with it, as one message, which is how the WebSocket transport
//     expects a reply; later bytes go out one message per read;
//   - either side ending ends the other: the stable server dropping its
//     connection drops the WebSocket connection without a closing handshake
//     (a lost link, as the client sees it), and a WebSocket connection that
//     ends closes its stable-server connection.
//
// So every behaviour of the stable server (sessions, resend tails, refusals,
// faults, drops on command, counters) is the gateway's too; reach it with
// Backend().
//
// Threads: the relay runs on the front server's I/O thread; the stable
// server has its own. Public members may be called from any thread.
// Lifetime: the destructor stops the front (ending every relay), then the
// stable server.

#include <cstdint>
#include <map>
#include <memory>
#include <span>
#include <string>

#include "demo/stable_server/stable_server.h"
#include "tests/support/ws_server/ws_test_server.h"

namespace Orvane::Network::Testing {

class WsStableGateway {
public:
    // The front's options (TLS, sub-protocol answer) and the stable
    // server's (faults, resend buffer). Throws as the two servers do.
    explicit WsStableGateway(WsServerOptions front = {}, StableServerOptions backend = {});
    ~WsStableGateway();
    WsStableGateway(const WsStableGateway&) = delete;
    WsStableGateway& operator=(const WsStableGateway&) = delete;

    // The address clients connect to.
    std::string Url() const { return front_->Url(); }
    std::string Url(const std::string& host) const { return front_->Url(host); }

    StableServer& Backend() noexcept { return backend_; }
    WsTestServer& Front() noexcept { return *front_; }

private:
    class Relay;

    // Front I/O thread.
    void OnOpen(WsTestServer& front, int32_t connectionId);
    void OnMessage(int32_t connectionId, std::span<const uint8_t> message);
    void OnClosed(int32_t connectionId);

    StableServer backend_;
    // Front I/O thread only. Declared before the front: the front's
    // destructor ends every connection, and with it its relay, here.
    std::map<int32_t, std::shared_ptr<Relay>> relays_;
    std::unique_ptr<WsTestServer> front_;
};

}  // namespace Orvane::Network::Testing
