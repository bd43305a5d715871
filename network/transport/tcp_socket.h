#pragma once
// TcpSocket: the stream transport of the network library. A TCP connection,
// optionally wrapped in TLS (sslTargetHost), optionally carrying a stable
// connection (encrypted stream, resend buffer and transparent reconnect to
// the endpoint of the first connect).
//
// The message session creates it on the main thread, hooks onConnected and
// onRead, calls Connect, hands it whole send buffers from its send thread
// (Send), calls Update once per frame and Disconnect on request. The game
// sets sslTargetHost, the extra trusted roots, stableConnection, the
// time-outs and onError before Connect.
//
// Threads:
//   - main thread: Connect, Update, Disconnect, Reconnect, and the posted
//     onConnected / onError / stable-connection callbacks;
//   - pool tasks (network_threads.h): the blocking connect and reconnect
//     steps (name resolution, TCP connect, TLS handshake);
//   - the network I/O thread: every read completion, the handshake replies,
//     the resend after a reconnect, and onRead (never posted, never under
//     the connection lock);
//   - the session's send thread: Send, which blocks until its bytes are
//     written (or the connection failed).
// The connection lock is held while a send buffer is encrypted, appended to
// the resend buffer, counted and written (or queued), while a reply is
// processed (resend and the change to Connected included), while received
// bytes are decrypted, and around every state change; no thread waits for
// the I/O thread while holding it, and no game callback runs under it (a
// write that fails at once may dispose the socket there, running only the
// session's onDisposed signal). Writes go out in the order they were made,
// so the resend buffer holds exactly the ciphertext order of the stream.
//
// Every OS connection has a generation number that each of its completions
// carries; completions of a connection that was replaced, retired after an
// outage began, or disposed are ignored.
//
// Lifetime: own it with std::shared_ptr (std::make_shared); posted work and
// completions hold weak references. The destructor disposes the socket.

#include <cstdint>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "network/transport/i_stable_connection_socket.h"
#include "network/transport/network_exception.h"
#include "network/transport/socket_base.h"
#include "network/transport/tcp_stream.h"

class StableConnection;

namespace Orvane::Network {

class TlsClientContext;

class TcpSocket final : public SocketBase, public IStableConnectionSocket {
public:
    static constexpr int32_t DEFAULT_MAX_RECEIVE = 1024;

    // Construct on the main thread (captures its dispatch context).
    explicit TcpSocket(int32_t socketId);
    ~TcpSocket() override;

    using SocketBase::Connect;
    int32_t id() const override;

    // Starts the connect steps as a pool task and returns at once; throws
    // InvalidOperationException while Connecting or Connected.
    void Connect(const Uri& uri) override;
    // Purposeful: disposes the socket and raises onError (inner socket error
    // 0). Otherwise closes the OS connection (inner 10054); the failure that
    // follows ends the socket or, with a stable connection, reconnects.
    void Disconnect(bool isPurposely) override;
    // None stands for a time-out (inner socket error 10060).
    void Disconnect(std::shared_ptr<TcpException> tcpException);
    // Send thread. False (with a warning) after Dispose (buffer emptied), for
    // an empty buffer (untouched), and on a stable connection that never
    // completed a handshake (emptied, nothing written). Otherwise encrypts
    // when there is a stable connection, writes when Connected (else keeps
    // the bytes for the resend, or drops them without a stable connection),
    // empties the buffer and returns true.
    bool Send(Orvane::ByteToolkit::ByteBuffer& buffer) override;
    // Main thread, once per frame: time-outs and reconnect timing, from the
    // unscaled frame time.
    void Update() override;

    std::shared_ptr<StableConnection> stableConnection() const override;
    // Set before Connect.
    void stableConnection(std::shared_ptr<StableConnection> connection) override;
    // Main thread. A reconnect attempt to the first connect's endpoint: does
    // nothing while Connecting; without a stable connection only warns;
    // while Connected closes the current connection first.
    void Reconnect() override;
    void HandleNetworkException(NetworkExceptionPtr e) override;

    // Seconds since construction (the log prefix).
    float GetTimeSinceStartup() const;

    // Clocks, for tests; set before Connect. The stopwatch gives the seconds
    // of the log prefix (default: a monotonic clock started at
    // construction); the frame time is the unscaled seconds since the
    // previous frame (default: Engine::Time::UnscaledDeltaTime).
    void SetStopwatch(std::function<float()> secondsSinceStart);
    void SetFrameTimeSource(std::function<float()> unscaledDeltaSeconds);

    // When not empty the stream is TLS, and the server's certificate must
    // match this name (also sent as SNI). Set before Connect.
    std::string sslTargetHost;
    // PEM certificates trusted as roots besides the system's (an
    // application's own root, a test CA). Set before Connect.
    std::vector<std::string> sslAdditionalTrustedRoots;

protected:
    void OnDispose() override;

private:
    using Endpoint = TcpStream::Endpoint;

    std::weak_ptr<TcpSocket> WeakSelf();
    // The connection lock also from const members (it guards the state, not
    // the object's constness).
    std::unique_lock<std::recursive_mutex> LockConnection() const;
    // "{seconds} socket id:{id}".
    std::string Prefix() const;
    // "ip:port" of the first connect, empty before it.
    std::string EndpointText() const;

    // The pool tasks.
    static void RunConnect(const std::weak_ptr<TcpSocket>& weak, uint64_t generation, const std::string& host,
                           int32_t port);
    static void RunReconnect(const std::weak_ptr<TcpSocket>& weak, uint64_t generation);
    // A new stream for `generation`, registered as current so a close
    // cancels it; none when the socket is gone or has moved on.
    static std::shared_ptr<TcpStream> AttachStream(const std::weak_ptr<TcpSocket>& weak, uint64_t generation,
                                                   std::optional<Endpoint>* reconnectEndpoint);
    void OnStreamReady(uint64_t generation, const std::shared_ptr<TcpStream>& stream, bool isReconnect);
    void HandleException(uint64_t generation, const std::exception_ptr& error);

    void Receive(uint64_t generation, const std::shared_ptr<TcpStream>& stream);
    void OnReceive(uint64_t generation, const boost::system::error_code& error, std::span<const uint8_t> bytes);
    // Under the lock: the handshake reply and decryption; true when new
    // stream bytes wait in receiveBuffer. `refusal` is set when a reconnect
    // was refused.
    bool AcceptReceivedBytes(uint64_t generation, std::span<const uint8_t> bytes, NetworkExceptionPtr& refusal);
    bool CompleteReconnect(uint64_t generation, StableConnection& stable, Orvane::ByteToolkit::ByteBuffer& reply,
                           NetworkExceptionPtr& refusal);
    void CompleteConnect(StableConnection& stable, Orvane::ByteToolkit::ByteBuffer& reply);

    // Under the lock: writes bytes to the current stream, in order with every
    // other write; a failure goes to TryReconnectWithException (at once when
    // the write failed at once). The future is ready once the bytes are
    // written or failed.
    std::future<void> SocketSend(uint64_t generation, std::span<const uint8_t> bytes);
    void WriteHandshakeRequest(uint64_t generation, StableConnection& stable, bool isReconnect);

    void TryReconnectWithException(uint64_t generation, const std::exception_ptr& error);
    // A failed read or write of the stream of `generation`.
    void OnStreamFailed(uint64_t generation, const boost::system::error_code& error);
    // Under the lock. DisconnectLocked records the cause, sets Disconnected
    // and closes the connection unless purposeful. TryReconnectLocked enters
    // TryReconnect or returns the error that ends the socket (the caller
    // raises it with OnError once the lock is released).
    void DisconnectLocked(const std::shared_ptr<TcpException>& cause);
    NetworkExceptionPtr TryReconnectLocked();
    void ReconnectLocked();
    void PostTryReconnect(const NetworkExceptionPtr& cause);
    void PostReconnected();

    // Under the lock: closes the current stream (if any) and starts a new
    // generation, whose number is returned.
    uint64_t RetireStream();
    void CloseStream();

    // Guarded by connectionLock.
    std::shared_ptr<StableConnection> stableConnection_;
    std::shared_ptr<TcpStream> stream_;
    uint64_t generation_ = 0;
    std::optional<Endpoint> remoteEndPoint_;
    std::shared_ptr<TcpException> _tcpException;
    // The TLS settings of the last Connect, kept for its reconnects.
    std::string tlsTargetHost_;
    std::vector<std::string> tlsTrustedRoots_;
    std::shared_ptr<TlsClientContext> tlsContext_;

    // Set before Connect, then only read.
    std::function<float()> _stopwatch;
    std::function<float()> frameTime_;
};

}  // namespace Orvane::Network
