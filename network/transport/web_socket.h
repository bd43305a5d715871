#pragma once
// WebSocket: the WebSocket transport of the network library. It drives one
// WebSocket client connection (WsClient), carries the byte stream as binary
// messages, and optionally carries a stable connection (encryption, resend
// buffer, transparent reconnect) the way the TCP transport does: each
// handshake message is one binary message, the reply is expected whole in
// one message.
//
// The message session creates it for OrvaneProtocolType::Web, hooks
// onConnected and onRead, calls Connect, sends on the main thread, calls
// Update once per frame and Disconnect on request. The game sets
// stableConnection, the time-outs, the extra trusted roots (wss://),
// maxMessageSize and onError before Connect.
//
// Threads: everything runs on the main thread. Update polls the client, so
// the client's events (open, message, close, error) arrive inside Update;
// onRead runs inside the message event; onError is invoked at once, never
// posted; onConnected and the stable connection's callbacks are posted and
// run at the next drain of the main-thread dispatch context. The connection
// lock is taken around the stable-connection steps as on TCP; with one
// thread it never waits.
//
// Lifecycle differences to TCP: Disconnect, purposeful or not, closes the
// client without disposing the socket and without onError; the socket can
// connect again. Only a final error (a close or time-out that cannot be
// resumed, a refused reconnect, used-up attempts) disposes it and raises
// onError with the outage's WebException.
//
// Clients this socket let go of (Disconnect, dispose, a replaced
// connection) are closed politely and kept until their closing handshake
// ends; Update keeps polling them, also after dispose. Their events no
// longer reach the socket.
//
// Lifetime: own it with std::shared_ptr (std::make_shared); posted work
// holds weak references. The destructor disposes the socket.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "network/transport/i_stable_connection_socket.h"
#include "network/transport/network_exception.h"
#include "network/transport/socket_base.h"
#include "network/transport/ws_client.h"

class StableConnection;

namespace Orvane::Network {

class WebSocket final : public SocketBase, public IStableConnectionSocket {
public:
    // Construct on the main thread (captures its dispatch context).
    explicit WebSocket(int32_t socketId);
    ~WebSocket() override;

    int32_t id() const override;

    // Replaces the base's: the address ("ws://..." or "wss://...") goes to
    // the client unchanged. Throws InvalidOperationException while
    // Connecting or Connected; after Dispose only warns.
    void Connect(const std::string& addr) override;
    void Connect(const Uri& uri) override;
    // Closes the client; no close event, no onError, not disposed.
    void Disconnect(bool isPurposely) override;
    // None: a new, not purposeful one. Warns "Disconnect fail. ws == null"
    // when there is no client.
    void Disconnect(std::shared_ptr<WebException> webException);
    // Main thread. Encrypts on a stable connection; sends one binary message
    // when Connected (else keeps the bytes for the resend, or drops them
    // without a stable connection); empties the buffer. False (with a
    // warning) after Dispose, for an empty buffer (untouched) and on a
    // stable connection that never completed a handshake.
    bool Send(Orvane::ByteToolkit::ByteBuffer& buffer) override;
    // The `length` bytes from `index` as one binary message, as they are
    // (not encrypted). Nothing without an open client.
    // ArgumentOutOfRangeException for a range outside `data`.
    void Send(std::span<const uint8_t> data, int32_t index, int32_t length);
    // Main thread, once per frame: polls the client (its events run here),
    // then the time-outs and reconnect timing from the unscaled frame time.
    void Update() override;
    // Final: Dispose, then onError at once on this thread.
    void OnError(NetworkExceptionPtr e) override;

    std::shared_ptr<StableConnection> stableConnection() const override;
    // Set before Connect.
    void stableConnection(std::shared_ptr<StableConnection> connection) override;
    // A new client connection to the address of the last Connect; warns
    // "Reconnect websocket state is connecting" while Connecting.
    void Reconnect() override;
    void HandleNetworkException(NetworkExceptionPtr e) override;

    // The address of the last Connect.
    const std::string& address() const noexcept { return address_; }
    // The current client; none after a Disconnect or dispose.
    const std::shared_ptr<WsClient>& ws() const noexcept { return ws_; }

    // Clocks, for tests; set before Connect. The stopwatch gives the seconds
    // of the log prefix (default: the engine's real time since start-up);
    // the frame time is the unscaled seconds since the previous frame
    // (default: Engine::Time::UnscaledDeltaTime).
    void SetStopwatch(std::function<float()> secondsSinceStart);
    void SetFrameTimeSource(std::function<float()> unscaledDeltaSeconds);

    // The sub-protocols offered in the opening handshake, in this order.
    const std::vector<std::string> subProtocols{"binary", "base64"};
    // PEM certificates trusted as roots besides the system's, for wss://.
    // Set before Connect.
    std::vector<std::string> sslAdditionalTrustedRoots;
    // Incoming messages above this many bytes end the connection like a
    // transport error. Set before Connect.
    size_t maxMessageSize = WsClient::DefaultMaxMessageSize;

protected:
    void OnDispose() override;

private:
    // "{seconds} socket id:{id}".
    std::string Prefix() const;

    // The client's events; those of a client that is no longer ws_ are
    // ignored.
    void OnOpen();
    void OnMessage(std::span<const uint8_t> message);
    void OnClose(const CloseEventArgs& args);
    void OnWebError(const ErrorEventArgs& args);

    // The handshake reply in `message` (under the lock): true when the
    // connection is up; the callback to post is set, and `refusal` when the
    // server refused a reconnect. Bytes behind the reply are appended to
    // receiveBuffer and their count returned in `streamBytes`.
    bool AcceptReply(StableConnection& stable, std::span<const uint8_t> message, int32_t& streamBytes,
                     std::function<void()>& callback, NetworkExceptionPtr& refusal);
    void SendMessage(std::span<const uint8_t> message);
    void TryReconnect();
    // Unsubscribes the client, closes it unless closed, keeps it until its
    // closing handshake ends, and leaves ws_ empty.
    void DropClient();
    void PollClients();
    std::function<void()> ReconnectedCallback();
    void PostTryReconnect(const NetworkExceptionPtr& cause);

    std::shared_ptr<StableConnection> stableConnection_;
    std::string address_;
    std::shared_ptr<WsClient> ws_;
    std::shared_ptr<WebException> _webException;
    // Clients let go of, until their closing handshake ends.
    std::vector<std::shared_ptr<WsClient>> closingClients_;

    std::function<float()> _stopwatch;
    std::function<float()> frameTime_;
};

}  // namespace Orvane::Network
