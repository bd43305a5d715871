#pragma once
// TcpStream: one OS TCP connection of a transport, plain or wrapped in TLS.
// A transport makes a new one for every connect and reconnect; closing it
// closes the OS socket (and with it the TLS session).
//
// The socket is driven by the network I/O thread (network_threads.h): the
// blocking calls hand their work to that thread and wait, so a TLS session
// is never used by two threads at once, and Close cancels a connect,
// handshake, read or write in flight. One exception keeps the plain send
// path fast: a plain stream writes on the calling thread, without blocking,
// as long as the kernel takes the bytes and nothing is queued; the rest goes
// to a queue that the I/O thread writes out. Writes never block the caller
// and always leave in call order.
//
// Threads: Connect and Authenticate block and must not be called on the I/O
// thread (the transports call them from pool tasks). ReadSome, Write and
// Close may be called from any thread. Read completions run on the I/O
// thread; a write's `done` runs on the calling thread when the write went
// out at once, else on the I/O thread.
// Lifetime: owned by shared_ptr; a pending operation keeps its stream alive.

#include <boost/asio/ip/tcp.hpp>
#include <boost/system/error_code.hpp>

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace Orvane::Network {

class TlsClientContext;

class TcpStream {
public:
    using Endpoint = boost::asio::ip::tcp::endpoint;
    // The bytes are valid only during the call. Success always brings at
    // least one byte; the peer's orderly close is the error eof.
    using ReadHandler = std::function<void(const boost::system::error_code&, std::span<const uint8_t>)>;
    using WriteHandler = std::function<void(const boost::system::error_code&)>;

    static std::shared_ptr<TcpStream> CreatePlain();
    // Validates the server's certificate against `context` for `targetHost`.
    static std::shared_ptr<TcpStream> CreateTls(std::shared_ptr<TlsClientContext> context, std::string targetHost);

    virtual ~TcpStream() = default;

    // Blocking: connects to the first endpoint that accepts and returns it.
    // Throws SocketException (the last endpoint's error).
    virtual Endpoint Connect(const std::vector<Endpoint>& endpoints) = 0;
    // Blocking: the TLS client handshake; throws TlsException when it fails,
    // a refused certificate included. Nothing for a plain stream.
    virtual void Authenticate() = 0;
    // Starts one read of at most maxBytes (> 0); one read at a time.
    virtual void ReadSome(size_t maxBytes, ReadHandler handler) = 0;
    // Writes the bytes, whole and in call order, without blocking (they are
    // copied when they must wait). `done` gets the result, after every
    // stream lock is released; after a failure every queued write fails
    // with it.
    virtual void Write(std::span<const uint8_t> bytes, WriteHandler done) = 0;
    // Shuts both directions down and closes the OS socket. Pending and later
    // operations fail with operation_aborted. Idempotent.
    virtual void Close() = 0;
};

}  // namespace Orvane::Network
