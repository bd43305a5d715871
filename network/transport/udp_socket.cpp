/*
 * Moves datagrams between a connected IPv4 socket and one UDP session, and turns the session's
 * callbacks into socket state, read events and errors. Connect leaves resolution and the OS
 * connect to a pool task, which sends the first SYN and arms the first receive; each handled
 * datagram then arms the next. Bytes given to Send enter the session and leave as datagrams
 * through Output. Disconnect and HandleException record a cause in udpException_ before closing
 * the session, and t_OnClosed reports it. The recursive connectionLock lets session callbacks
 * re-enter on the same thread.
 */
#include "network/transport/udp_socket.h"

#include <boost/asio/buffer.hpp>

#include <fmt/format.h>

#include <utility>

#include "network/transport/network_threads.h"
#include "network/transport/socket_error.h"
#include "platform/core/exception_text.h"
#include "platform/core/exceptions.h"
#include "platform/core/log.h"

namespace Orvane::Network {
namespace {

using boost::asio::ip::udp;
using Lock = std::lock_guard<std::recursive_mutex>;

std::string EndpointText(const udp::endpoint& endpoint)
{
    return fmt::format("{}:{}", endpoint.address().to_string(), endpoint.port());
}

// The error must not be null, because std::rethrow_exception requires a real exception. Rethrowing
// makes it the current exception, which is what DescribeCurrentException reads.
std::string Describe(const std::exception_ptr& error)
{
    try {
        std::rethrow_exception(error);
    } catch (...) {
        return Engine::DescribeCurrentException();
    }
}

}  // namespace

UdpSocket::UdpSocket(int32_t socketId)
    : SocketBase(socketId), socket_(NetworkThreads::Instance().Io(), udp::v4())
{
    // Binding stores only a raw this in the callbacks; WeakSelf could not be used yet, since no
    // shared_ptr owns the object during construction.
    udpSession(std::make_shared<UdpSession>());
}

// Disposing here, while the object is still a UdpSocket, lets the virtual OnDispose reach this
// class; from the base destructor it no longer would.
UdpSocket::~UdpSocket() { Dispose(); }

std::shared_ptr<UdpSession> UdpSocket::udpSession()
{
    Lock lock(connectionLock);
    return udpSession_;
}

// A null session is accepted and leaves the socket without one, so every use of udpSession_ tests
// it first.
void UdpSocket::udpSession(std::shared_ptr<UdpSession> session)
{
    // The session is owned by this socket and only ever called through it,
    // so its callbacks may refer to the socket directly.
    if (session) {
        session->establishedCallback = [this] { t_OnEstablished(); };
        session->readableCallback = [this](std::span<const uint8_t> message) { t_OnRead(message); };
        session->outputHandler = [this](std::span<const uint8_t> datagram) { Output(datagram); };
        session->closedCallback = [this](bool active) { t_OnClosed(active); };
        session->connectTimeoutCallback = [this] { t_OnConnectTimeout(); };
    }
    Lock lock(connectionLock);
    udpSession_ = std::move(session);
}

void UdpSocket::SetMaxReceiveOneStep(int32_t max)
{
    // Checked before the cast to size_t below, where -1 would turn into an enormous allocation.
    if (max <= 0) {
        throw Engine::ArgumentOutOfRangeException("The receive size must be positive.", "max");
    }
    Lock lock(connectionLock);
    SocketBase::SetMaxReceiveOneStep(max);
    receiveBytes_ = std::make_shared<std::vector<uint8_t>>(static_cast<size_t>(max));
}

void UdpSocket::Connect(const Uri& uri)
{
    {
        Lock lock(connectionLock);
        // A second connect would start a second receive loop into the same
        // buffer; only a fresh socket connects.
        if (state() != EState::None) {
            Engine::Log::Warning(fmt::format("invalid in connect. except:{}, got:{}", StateName(EState::None),
                                             StateName(state())));
            return;
        }
        // The check and this change share one lock, so of two racing calls the first moves None to
        // Connecting and the second only warns.
        state(EState::Connecting);
    }
    const std::string host = uri.Host();
    const int32_t port = uri.Port();
    Engine::Log::Info(fmt::format("{} 连接 {}:{} 开始", Prefix(), host, port));
    NetworkThreads::Instance().RunBlocking([weak = WeakSelf(), host, port] { RunConnect(weak, host, port); });
}

void UdpSocket::RunConnect(const std::weak_ptr<UdpSocket>& weak, const std::string& host, int32_t port)
{
    // The strong reference keeps the socket alive through resolution and connect. It is declared
    // outside the try block so that the lock on its mutex is released before the reference can
    // drop.
    const std::shared_ptr<UdpSocket> self = weak.lock();
    if (!self || self->isDisposed()) {
        return;
    }
    try {
        udp::resolver resolver(NetworkThreads::Instance().Io());
        boost::system::error_code error;
        // Resolution can block for long, so it runs without the lock; that is why disposal is
        // tested again once the lock is taken. Only IPv4 results are asked for, as the socket was
        // opened for IPv4.
        const udp::resolver::results_type endpoints = resolver.resolve(udp::v4(), host, std::to_string(port), error);
        if (error) {
            throw SocketException::FromErrorCode(error);
        }
        Lock lock(self->connectionLock);
        if (self->isDisposed()) {
            return;
        }
        // Stands as the result when the list is empty. Otherwise each attempt overwrites it: with
        // two entries, a failure on the first is cleared by a success on the second, and the loop
        // stops there.
        error = boost::asio::error::host_not_found;
        for (const udp::resolver::results_type::value_type& entry : endpoints) {
            self->socket_.connect(entry.endpoint(), error);
            if (!error) {
                break;
            }
        }
        if (error) {
            throw SocketException::FromErrorCode(error);
        }
        self->OnConnect();
    } catch (...) {
        self->HandleException(std::current_exception());
    }
}

void UdpSocket::OnConnect()
{
    Lock lock(connectionLock);
    if (isDisposed()) {
        return;
    }
    // Stored before the handshake starts, because t_OnEstablished logs it.
    remoteEndPoint_ = socket_.remote_endpoint();
    // The local copy keeps the session alive during the call even if a callback disposes the
    // socket and resets udpSession_. The other calls into the session do the same.
    if (const std::shared_ptr<UdpSession> session = udpSession_) {
        session->Connect();
    }
    Receive();
}

void UdpSocket::Receive()
{
    Lock lock(connectionLock);
    if (isDisposed()) {
        return;
    }
    if (!receiveBytes_) {
        receiveBytes_ = std::make_shared<std::vector<uint8_t>>(static_cast<size_t>(DEFAULT_MAX_RECEIVE));
    }
    // The completion keeps its buffer, so replacing receiveBytes_ meanwhile
    // is harmless.
    ReceiveBuffer buffer = receiveBytes_;
    socket_.async_receive(boost::asio::buffer(*buffer),
                          [weak = WeakSelf(), generation = socketGeneration_, buffer](
                              const boost::system::error_code& error, size_t length) {
                              if (const std::shared_ptr<UdpSocket> self = weak.lock()) {
                                  self->OnReceive(generation, buffer, error, length);
                              }
                          });
}

void UdpSocket::OnReceive(uint64_t generation, const ReceiveBuffer& buffer, const boost::system::error_code& error,
                          size_t length)
{
    Lock lock(connectionLock);
    if (isDisposed() || generation != socketGeneration_) {
        return;
    }
    try {
        if (error) {
            throw SocketException::FromErrorCode(error);
        }
        // Only the received bytes are decoded: a 40-byte datagram in a 65536-byte buffer gives a
        // span of 40.
        const UdpPacket packet = UdpPacket::Decode(std::span<const uint8_t>(buffer->data(), length));
        if (const std::shared_ptr<UdpSession> session = udpSession_) {
            session->OnPacket(packet);
        }
    } catch (...) {
        // The receive loop ends here; the session's time-outs close it.
        Engine::Log::Warning(fmt::format("{} {}", Prefix(), Engine::DescribeCurrentException()));
        return;
    }
    // The packet's callbacks may have disposed the socket; Receive tests for that and then arms
    // nothing.
    Receive();
}

bool UdpSocket::Send(Orvane::ByteToolkit::ByteBuffer& buffer)
{
    if (buffer.length() <= 0) {
        return false;
    }
    {
        Lock lock(connectionLock);
        if (isDisposed()) {
            buffer.Reset();
            return false;
        }
        if (const std::shared_ptr<UdpSession> session = udpSession_) {
            session->WriteAndFlush(buffer.Live());
        }
    }
    buffer.Reset();
    // True means the buffer was consumed, not that its bytes were delivered.
    return true;
}

void UdpSocket::Update()
{
    // A quick test without the lock. If disposal slips in before the lock is taken, udpSession_ is
    // already empty and nothing runs.
    if (isDisposed()) {
        return;
    }
    Lock lock(connectionLock);
    if (const std::shared_ptr<UdpSession> session = udpSession_) {
        session->Update();
    }
}

void UdpSocket::Disconnect(bool isPurposely)
{
    Lock lock(connectionLock);
    if (isDisposed()) {
        Engine::Log::Warning(fmt::format("{} 已断开连接, 并已释放资源", Prefix()));
        return;
    }
    // Must precede Close, which can run t_OnClosed before it returns; with no cause recorded, that
    // would report a connection reset instead of this disconnect.
    udpException_ = std::make_shared<UdpException>(isPurposely);
    if (const std::shared_ptr<UdpSession> session = udpSession_) {
        session->Close(true);
    }
}

void UdpSocket::HandleException(const std::exception_ptr& error)
{
    Engine::Log::Warning(fmt::format("{} {}", Prefix(), Describe(error)));
    Lock lock(connectionLock);
    if (isDisposed()) {
        return;
    }
    udpException_ = std::make_shared<UdpException>(false, error);
    if (const std::shared_ptr<UdpSession> session = udpSession_) {
        session->Close(true);
    }
}

// Drops the session without calling Close, so disposal itself raises no closed callback.
void UdpSocket::OnDispose()
{
    Lock lock(connectionLock);
    udpSession_.reset();
    remoteEndPoint_.reset();
    udpException_.reset();
    // Completions of the closed socket carry the old generation and are dropped.
    ++socketGeneration_;
    // Errors are ignored because shutdown fails on a socket that never connected, and disposal has
    // to go on to the close.
    boost::system::error_code ignored;
    socket_.shutdown(udp::socket::shutdown_both, ignored);
    socket_.close(ignored);
}

void UdpSocket::t_OnEstablished()
{
    Engine::Log::Info(fmt::format("{} 连接 {} 成功", Prefix(),
                                  remoteEndPoint_ ? EndpointText(*remoteEndPoint_) : std::string()));
    state(EState::Connected);
    PostToMainThread([this] { OnConnectedCallback(); });
}

void UdpSocket::t_OnRead(std::span<const uint8_t> message)
{
    if (isDisposed()) {
        return;
    }
    // The session's bytes are valid only during this call, so they are copied into receiveBuffer
    // before the handlers run.
    receiveBuffer.WriteFrom(message, 0, static_cast<int32_t>(message.size()));
    onRead.Invoke(receiveBuffer);
}

void UdpSocket::Output(std::span<const uint8_t> datagram)
{
    if (isDisposed()) {
        return;
    }
    // Lost datagrams are resent by KCP or by the session's timers.
    boost::system::error_code error;
    // The socket is connected, so no destination is given. A failure is only logged, as this can
    // run inside KCP's flush, where calling back into the session is forbidden.
    socket_.send(boost::asio::buffer(datagram.data(), datagram.size()), 0, error);
    if (error) {
        Engine::Log::Warning(fmt::format("{} {}", Prefix(), SocketException::FromErrorCode(error).what()));
    }
}

void UdpSocket::t_OnConnectTimeout()
{
    // Records the time-out as the cause, then closes the session from within its own callback.
    HandleException(std::make_exception_ptr(SocketException(SocketError::TimedOut)));
}

void UdpSocket::t_OnClosed(bool)
{
    state(EState::Disconnected);
    // Empty when the session closed without Disconnect or HandleException, for instance after
    // silence from the server; such closes are reported as a connection reset.
    if (!udpException_) {
        udpException_ = std::make_shared<UdpException>(
            false, std::make_exception_ptr(SocketException(SocketError::ConnectionReset)));
    }
    OnError(udpException_);
}

std::weak_ptr<UdpSocket> UdpSocket::WeakSelf()
{
    // Needs a shared_ptr that already owns the socket; otherwise shared_from_this throws
    // std::bad_weak_ptr.
    return std::static_pointer_cast<UdpSocket>(shared_from_this());
}

std::string UdpSocket::Prefix() const { return fmt::format("socket id:{}", id()); }

}  // namespace Orvane::Network
