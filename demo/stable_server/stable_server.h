#pragma once
// StableServer: our own loopback peer for the stable connection, speaking
// the server side of its handshakes. Used by the network tests and the demo
// game server.
//
//   - Listens on 127.0.0.1 (an ephemeral port unless one is given), plain
//     TCP or TLS with a certificate chain and key from PEM files.
//   - A connect request opens a session: a fresh Diffie-Hellman key pair, a
//     new session id, the reply "{id}\n{public key}", and both RC4
//     directions keyed from the shared secret.
//   - A reconnect request is checked (unknown id 404, wrong MAC 401, an
//     index not above the last one 403, a resend larger than the buffer
//     406) and answered "{bytes received from the client}\n200", directly
//     followed by the server's own unreceived tail from its resend buffer.
//   - Stream bytes from the client are counted, decrypted and handed to the
//     stream handler; Send encrypts, keeps the bytes in the resend buffer,
//     counts them and writes them when the session has a connection.
//   - Drops connections on command: at once, or after a given number of
//     further stream bytes (mid-read: the rest of that read is discarded
//     unseen, so the client must resend it).
//   - Misbehaves on request (HandshakeFault) to test the client's error
//     paths.
//
// Threads: one I/O thread of its own. Public members may be called from
// any thread; the stream handler runs on the server's I/O thread, without
// any server lock held, so it may call Send.
// Lifetime: the destructor closes every connection and joins the thread.

#include <atomic>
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

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ssl/context.hpp>

namespace Orvane::Network::Testing {

// A deliberate deviation from the server side, for tests of the client.
enum class HandshakeFault {
    None,
    NeverAnswer,         // reads each request and never replies
    Garbage,             // replies with a framed text that does not parse
    OverReportReceived,  // reconnect replies claim 1000 bytes more than the client sent
};

struct StableServerOptions {
    uint16_t port = 0;  // 0: an ephemeral port
    int32_t resendBufferLength = 1 << 20;
    // TLS when both are set: PEM files of the certificate chain and its key.
    std::string certificateChainFile;
    std::string privateKeyFile;
    HandshakeFault fault = HandshakeFault::None;
    // Connect replies carry this public key instead of the real one.
    std::optional<uint64_t> publicKeyOverride;
    // Reconnect replies carry this status instead of 200.
    std::optional<int32_t> reconnectStatusOverride;
};

class StableServer {
public:
    // Client stream bytes of a session, decrypted, in order.
    using StreamHandler = std::function<void(int32_t sessionId, std::span<const uint8_t> bytes)>;

    // Starts listening at once. Throws when the port or the TLS files
    // cannot be used.
    explicit StableServer(StableServerOptions options = {});
    ~StableServer();
    StableServer(const StableServer&) = delete;
    StableServer& operator=(const StableServer&) = delete;

    uint16_t Port() const noexcept { return port_; }
    // "127.0.0.1:{port}".
    std::string Address() const;

    // Set before clients connect.
    void SetStreamHandler(StreamHandler handler);
    // Sends stream bytes to a session's client; kept for the resend while
    // the client is away. Unknown sessions are ignored.
    void Send(int32_t sessionId, std::span<const uint8_t> bytes);

    // Closes every client connection now (sessions stay for reconnects).
    void DropConnections();
    // Closes a session's connection once `bytes` (> 0) more client stream
    // bytes arrived; bytes behind that point in the same read are discarded.
    void DropAfterReceiving(uint32_t bytes);

    // Counters, for tests that wait on progress.
    int32_t ConnectionsAccepted() const noexcept { return accepted_.load(); }
    int32_t ConnectHandshakes() const noexcept { return connects_.load(); }
    int32_t ReconnectHandshakes() const noexcept { return reconnects_.load(); }
    int32_t HandshakeRequests() const noexcept { return requests_.load(); }
    int32_t LiveConnections() const;
    // Stream bytes received from / sent to a session's client; 0 for an
    // unknown session.
    uint32_t ReceivedLength(int32_t sessionId) const;
    uint32_t SentLength(int32_t sessionId) const;
    std::vector<int32_t> SessionIds() const;

private:
    class Link;
    template <class Stream>
    class AsioLink;
    struct Session;

    void Accept();
    void OnAccepted(boost::asio::ip::tcp::socket socket);
    void ReadRequest(const std::shared_ptr<Link>& link);
    void OnRequest(const std::shared_ptr<Link>& link, const std::string& text);
    // Register the session's connection and queue the reply (under the
    // lock); a malformed request throws.
    void AnswerConnect(const std::shared_ptr<Link>& link, const std::vector<std::string>& lines);
    void AnswerReconnect(const std::shared_ptr<Link>& link, const std::string& text,
                         const std::vector<std::string>& lines);
    void ReadStream(const std::shared_ptr<Link>& link);
    void OnStreamBytes(const std::shared_ptr<Link>& link, std::span<uint8_t> bytes);
    void OnLinkClosed(const std::shared_ptr<Link>& link);

    StableServerOptions options_;
    boost::asio::io_context io_;
    std::optional<boost::asio::ssl::context> tls_;
    boost::asio::ip::tcp::acceptor acceptor_;
    uint16_t port_ = 0;

    mutable std::mutex mutex_;  // guards everything below it
    StreamHandler handler_;
    std::map<int32_t, std::unique_ptr<Session>> sessions_;
    std::vector<std::shared_ptr<Link>> links_;
    int32_t nextSessionId_ = 1;
    std::optional<uint32_t> dropBudget_;

    std::atomic<int32_t> accepted_{0};
    std::atomic<int32_t> connects_{0};
    std::atomic<int32_t> reconnects_{0};
    std::atomic<int32_t> requests_{0};

    std::thread thread_;
};

}  // namespace Orvane::Network::Testing
