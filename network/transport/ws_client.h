#pragma once
// WsClient: one WebSocket client connection (RFC 6455) over Boost.Beast, for
// the WebSocket transport. It speaks ws:// and wss://, carries binary
// messages, and raises four events: open; message (the bytes of one whole
// message); close (status code, reason); error (message, optional
// exception), which is always followed by a close.
//
// Polled, never threaded: the client owns an io_context that only Poll()
// runs, so every event, every completion and every handler runs on the
// thread that calls Poll (the main thread, once per frame). Connect, Send
// and Close only start work and return at once; their outcome is raised by
// a later Poll. Nothing is raised from inside Connect, Send or Close.
//
// Rules kept for the owner:
//   - ready state Connecting -> Open -> Closing -> Closed; after a failure
//     or a close the client stays Closed (a new connection takes a new
//     client);
//   - every failure before Closed raises error and then close; a close the
//     owner started raises close only, with the peer's answer;
//   - messages that arrive once Close was called are dropped;
//   - a handler that throws is caught and logged, and the connection is
//     closed with status 1011 (internal error);
//   - a message larger than Options::maxMessageSize fails the connection
//     (status 1009 to the peer) like a transport error;
//   - wss:// verifies the server: chain to a trusted root (the system's plus
//     Options::additionalTrustedRoots), validity, host name (SNI) or IP
//     address. There is no way to accept a certificate that fails;
//   - the opening handshake offers the sub-protocols given at creation, in
//     order; a reply naming one of them, or none, is accepted; a reply
//     naming another fails the connection.
//
// Lifetime: owned by std::shared_ptr (Create). The owner may drop its
// reference at any time, also inside one of the client's own events: the
// poll that raised the event keeps the client alive, runs nothing more and
// returns, and the client is destroyed then. A client destroyed while open
// takes its TCP connection with it; to close politely, call Close and keep
// polling until the ready state is Closed.
//
// Threads: create and use a client on one thread only.

#include <boost/asio/io_context.hpp>

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "network/codec/const.h"
#include "network/transport/network_exception.h"

namespace Orvane::Network {

// Settings of one client, fixed at creation.
struct WsClientOptions {
    // The largest network frame (header and payload): no message a peer of
    // the library sends is refused by default.
    static constexpr size_t DefaultMaxMessageSize = size_t{Const::HEADER_SIZE} + size_t{Const::MAX_PAYLOAD_LENGTH};

    // PEM certificates trusted as roots besides the system's (wss://).
    std::vector<std::string> additionalTrustedRoots;
    // Incoming messages above this many bytes fail the connection.
    size_t maxMessageSize = DefaultMaxMessageSize;
};

class WsClient : public std::enable_shared_from_this<WsClient> {
public:
    enum class ReadyState : int32_t { Connecting = 0, Open = 1, Closing = 2, Closed = 3 };

    // Close status codes this layer uses (RFC 6455 section 7.4.1).
    static constexpr uint16_t CloseNormal = 1000;
    static constexpr uint16_t CloseNoStatus = 1005;  // the peer's close frame carried no code
    static constexpr uint16_t CloseAbnormal = 1006;  // the connection ended without a close handshake
    static constexpr uint16_t CloseTooBig = 1009;
    static constexpr uint16_t CloseInternalError = 1011;

    using Options = WsClientOptions;
    static constexpr size_t DefaultMaxMessageSize = WsClientOptions::DefaultMaxMessageSize;

    // The owner's handlers; unset ones are skipped.
    struct Handlers {
        std::function<void()> onOpen{};
        std::function<void(std::span<const uint8_t> message)> onMessage{};
        std::function<void(const CloseEventArgs& args)> onClose{};
        std::function<void(const ErrorEventArgs& args)> onError{};
    };

    // A client for `address` ("ws://host[:port][/path][?query]" or
    // "wss://..."). An address that is not one fails at Connect (error,
    // then close).
    static std::shared_ptr<WsClient> Create(std::string address, std::vector<std::string> subProtocols,
                                            Options options = {});

    virtual ~WsClient();
    WsClient(const WsClient&) = delete;
    WsClient& operator=(const WsClient&) = delete;

    // Replaces all four handlers; Unsubscribe removes them. Safe inside an
    // event: the event being raised completes with the handlers it began with.
    void Subscribe(Handlers handlers);
    void Unsubscribe();

    // Starts name resolution, the TCP connect, the TLS handshake (wss://) and
    // the opening handshake. Once per client; later calls do nothing.
    void Connect();
    // Queues one binary message (copied); messages leave in call order.
    // False, and nothing sent, unless Open.
    bool Send(std::span<const uint8_t> message);
    // Starts the closing handshake once the queued messages are out. While
    // connecting it abandons the connection (close event with 1006).
    // Nothing once Closing or Closed. The reason must fit a close frame (at
    // most 123 bytes).
    void Close(uint16_t code = CloseNormal, std::string reason = {});

    ReadyState readyState() const noexcept { return readyState_; }
    // The sub-protocol the server chose; empty for none (or before Open).
    const std::string& protocol() const noexcept { return protocol_; }
    const std::string& address() const noexcept { return address_; }

    // Runs every completion that is ready and raises its events; returns at
    // once when nothing is. Call once per frame on the owning thread.
    void Poll();

protected:
    WsClient(std::string address, std::vector<std::string> subProtocols, Options options);

    // The transport steps of one stream type (plain or TLS).
    virtual void StartConnect() = 0;
    virtual void StartWrite(std::span<const uint8_t> message) = 0;
    virtual void StartClose(uint16_t code, const std::string& reason) = 0;
    // Closes the TCP connection at once; pending steps complete with errors
    // that are ignored once the client is Closed.
    virtual void Abort() = 0;

    // Completions of the stream steps.
    void OnOpened(std::string chosenProtocol);
    void OnMessage(std::span<const uint8_t> message);
    void OnWritten();
    // The closing handshake ended (either side started it): `code` and
    // `reason` are what the peer sent.
    void OnClosed(uint16_t code, const std::string& reason);
    // A step failed: error event, then close with `closeCode`.
    void Fail(std::string message, std::exception_ptr exception, uint16_t closeCode = CloseAbnormal);

    const std::string address_;
    const std::vector<std::string> subProtocols_;
    const Options options_;
    boost::asio::io_context io_{1};

private:
    template <class Call>
    void Raise(const Call& call);
    void Finish(CloseEventArgs args);

    std::shared_ptr<const Handlers> handlers_;
    ReadyState readyState_ = ReadyState::Connecting;
    bool connectStarted_ = false;
    bool polling_ = false;
    std::string protocol_;
    // Messages waiting for the stream; the front one is being written.
    std::deque<std::vector<uint8_t>> sendQueue_;
    // Set by Close while messages are still queued.
    std::optional<CloseEventArgs> pendingClose_;
};

}  // namespace Orvane::Network
