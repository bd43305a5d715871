#pragma once
// WsTestServer: our own loopback WebSocket server (Boost.Beast) for the
// network tests, the benchmark and the ws_server executable.
//
//   - Listens on a loopback address (127.0.0.1 unless told otherwise, an
//     ephemeral port unless one is given), plain ws:// or, with a
//     certificate chain and key from PEM files, wss://.
//   - Answers the opening handshake's Sec-WebSocket-Protocol with a fixed
//     value ("binary" by default, or none, or any text to test a client's
//     checks) and records what each client offered.
//   - Hands every message to the message hook; without one it echoes the
//     message back. Messages go out as binary, whole, in the order sent.
//   - Closes on command: politely (closing handshake with a code and a
//     reason) or abruptly (the TCP connection is just closed), and records
//     the close codes clients send.
//
// Threads: one I/O thread of its own; the hooks run there (they may call
// Send, Close and Drop, which only queue work). Public members may be
// called from any thread.
// Lifetime: the destructor drops every connection (each opened one gets its
// onClosed hook) and joins the thread.

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ssl/context.hpp>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <thread>
#include <vector>

namespace Orvane::Network::Testing {

struct WsServerOptions {
    // A loopback address; 127.0.0.2 serves tests that need an address the
    // test certificate does not name.
    std::string bindAddress = "127.0.0.1";
    uint16_t port = 0;  // 0: an ephemeral port
    // wss:// when both are set: PEM files of the certificate chain and its key.
    std::string certificateChainFile;
    std::string privateKeyFile;
    // The Sec-WebSocket-Protocol of every handshake reply; none: no header.
    std::optional<std::string> subProtocolAnswer = "binary";
    // The largest message the server reads.
    size_t maxMessageSize = size_t{64} << 20;
};

class WsTestServer {
public:
    // All run on the server's I/O thread. onClosed follows every onOpen.
    struct Hooks {
        std::function<void(int32_t connectionId)> onOpen{};
        // Unset: the message is echoed.
        std::function<void(int32_t connectionId, std::span<const uint8_t> message)> onMessage{};
        std::function<void(int32_t connectionId)> onClosed{};
    };

    // Starts listening at once. Throws when the address, the port or the TLS
    // files cannot be used.
    explicit WsTestServer(WsServerOptions options = {});
    ~WsTestServer();
    WsTestServer(const WsTestServer&) = delete;
    WsTestServer& operator=(const WsTestServer&) = delete;

    uint16_t Port() const noexcept { return port_; }
    // "ws://{bind address}:{port}/" or "wss://...", or with another host
    // name for the same server ("localhost" for the test certificate).
    std::string Url() const;
    std::string Url(const std::string& host) const;

    // Set before clients connect.
    void SetHooks(Hooks hooks);
    // The I/O thread's context, for peers that run sockets beside the
    // server's (the stable gateway).
    boost::asio::io_context& Io() noexcept { return io_; }

    // Queue a binary message to one connection; unknown ones are ignored.
    void Send(int32_t connectionId, std::vector<uint8_t> message);
    // The closing handshake with every open connection, after what is queued.
    void CloseAll(uint16_t code, std::string reason);
    // Close TCP connections at once, without a closing handshake.
    void Drop(int32_t connectionId);
    void DropConnections();

    // Observations, for tests that wait on progress.
    int32_t ConnectionsAccepted() const noexcept { return accepted_.load(); }
    int32_t ConnectionsOpened() const noexcept { return opened_.load(); }
    int32_t LiveConnections() const noexcept { return live_.load(); }
    int64_t MessagesReceived() const noexcept { return messages_.load(); }
    // The Sec-WebSocket-Protocol header of each opening handshake, in order.
    std::vector<std::string> OfferedSubProtocols() const;
    // The codes of the close frames clients sent, in order.
    std::vector<uint16_t> ClientCloseCodes() const;

private:
    class Connection;
    template <class Stream>
    class BasicConnection;

    void Accept();
    void OnAccepted(boost::asio::ip::tcp::socket socket);
    // I/O thread: the connection's progress.
    // Recorded before the handshake reply goes out, so a client that is open
    // finds its offer here.
    void OnUpgradeRequest(std::string offeredProtocols);
    void OnOpened(const std::shared_ptr<Connection>& connection);
    void OnMessage(const std::shared_ptr<Connection>& connection, std::span<const uint8_t> message);
    void OnEnded(const std::shared_ptr<Connection>& connection, std::optional<uint16_t> clientCloseCode);
    std::shared_ptr<const Hooks> CurrentHooks() const;
    // I/O thread: runs `action` on the connection with that id, if any.
    void WithConnection(int32_t connectionId, const std::function<void(Connection&)>& action);

    const WsServerOptions options_;
    boost::asio::io_context io_;
    std::optional<boost::asio::ssl::context> tls_;
    boost::asio::ip::tcp::acceptor acceptor_;
    uint16_t port_ = 0;

    // I/O thread only.
    std::map<int32_t, std::shared_ptr<Connection>> connections_;
    int32_t nextConnectionId_ = 1;

    mutable std::mutex mutex_;  // guards the three below
    std::shared_ptr<const Hooks> hooks_;
    std::vector<std::string> offeredProtocols_;
    std::vector<uint16_t> clientCloseCodes_;

    std::atomic<int32_t> accepted_{0};
    std::atomic<int32_t> opened_{0};
    std::atomic<int32_t> live_{0};
    std::atomic<int64_t> messages_{0};

    std::thread thread_;
};

}  // namespace Orvane::Network::Testing
