#pragma once
// UdpSocket: the datagram transport of the network library. A connected IPv4
// UDP socket carrying one UdpSession (udp_session.h), which provides the
// connection handshake, the KCP reliable layer, pings and time-outs. There
// is no stable connection and no reconnect: every close is final and ends
// in onError.
//
// The message session creates it on the main thread, calls
// SetMaxReceiveOneStep(65536), hooks onConnected and onRead, calls Connect,
// hands it whole send buffers from its send thread (Send), calls Update once
// per frame and Disconnect on request. Close causes and the error each one
// reports: docs/udp.md.
//
// Threads:
//   - a pool task (network_threads.h): name resolution, the OS connect, the
//     first SYN and the first receive;
//   - the network I/O thread: each receive completion (decoding, the
//     session's input, onRead, the established callback);
//   - the main thread: Connect, Update (KCP clock, pings, time-outs),
//     Disconnect and the posted onConnected / onError;
//   - the session's send thread: Send.
// The connection lock (recursive) is held for every call into the datagram
// session, its callbacks included, and for every operation on the OS
// socket. onRead therefore runs under it; lock order is connection lock,
// then the session's description lock.
// Every receive carries the generation of the OS socket it was started on;
// a completion that finds the socket disposed or closed is dropped.
//
// Lifetime: own it with std::shared_ptr (std::make_shared); the connect task
// and completions hold weak references. The destructor disposes the socket.
// A disposed socket is not reused.

#include <boost/asio/ip/udp.hpp>
#include <boost/system/error_code.hpp>

#include <cstdint>
#include <exception>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "network/transport/network_exception.h"
#include "network/transport/socket_base.h"
#include "network/transport/udp_session.h"

namespace Orvane::Network {

class UdpSocket final : public SocketBase {
public:
    static constexpr int32_t DEFAULT_MAX_RECEIVE = 65536;

    // Construct on the main thread (captures its dispatch context). Opens
    // the IPv4 datagram socket and binds a new datagram session to it.
    explicit UdpSocket(int32_t socketId);
    ~UdpSocket() override;

    using SocketBase::Connect;
    // Stores the size and allocates the datagram buffer. A receive already
    // in flight finishes into its own buffer.
    void SetMaxReceiveOneStep(int32_t max) override;
    // Only from state None (else the warning "invalid in connect.
    // except:None, got:{state}"): state Connecting, then the connect steps
    // as a pool task.
    void Connect(const Uri& uri) override;
    // Not disposed: records a UdpException with the flag and starts the
    // session's active close, which ends in onError. Disposed: only warns.
    void Disconnect(bool isPurposely) override;
    // Send thread. With bytes: WriteAndFlush them into the session (which
    // drops them outside ESTABLISHED) and empty the buffer; true. False for
    // an empty buffer and on a disposed socket (the buffer is emptied).
    bool Send(Orvane::ByteToolkit::ByteBuffer& buffer) override;
    // Main thread, once per frame: the session's Update.
    void Update() override;

    // The datagram session; empty after dispose. Setting one binds its five
    // callbacks to this socket (tests give it injected clocks); set it
    // before Connect. Call into the session only through this socket, which
    // holds the connection lock around it.
    std::shared_ptr<UdpSession> udpSession();
    void udpSession(std::shared_ptr<UdpSession> session);

protected:
    // Empties the session, the endpoint and the recorded cause, and closes
    // the OS socket.
    void OnDispose() override;

private:
    using Endpoint = boost::asio::ip::udp::endpoint;
    using ReceiveBuffer = std::shared_ptr<std::vector<uint8_t>>;

    static void RunConnect(const std::weak_ptr<UdpSocket>& weak, const std::string& host, int32_t port);
    std::weak_ptr<UdpSocket> WeakSelf();
    std::string Prefix() const;

    // After the OS connect: remember the endpoint, send the first SYN and
    // start receiving.
    void OnConnect();

    void Receive();
    void OnReceive(uint64_t generation, const ReceiveBuffer& buffer, const boost::system::error_code& error,
                   size_t length);
    void HandleException(const std::exception_ptr& error);

    // The datagram session's callbacks.
    void t_OnEstablished();
    void t_OnRead(std::span<const uint8_t> message);
    void Output(std::span<const uint8_t> datagram);
    void t_OnConnectTimeout();
    void t_OnClosed(bool active);

    // Guarded by connectionLock.
    boost::asio::ip::udp::socket socket_;
    uint64_t socketGeneration_ = 0;
    std::shared_ptr<UdpSession> udpSession_;
    ReceiveBuffer receiveBytes_;
    std::optional<Endpoint> remoteEndPoint_;
    std::shared_ptr<UdpException> udpException_;
};

}  // namespace Orvane::Network
