/*
 * Runs one TCP connection, plain or TLS, from connect through receive and send to time-out,
 * reconnect and disposal. Connect and ReconnectLocked each start a new generation and a pool task,
 * which attaches a stream, connects it and hands it to OnStreamReady; after that OnReceive keeps
 * the read loop going. With a stable connection the state stays Connecting until the handshake
 * reply is read. Time-outs, stream failures and failed reconnects meet in TryReconnectLocked,
 * which enters the waiting state that Update drives or returns a final error for OnError.
 */
#include "network/transport/tcp_socket.h"

#include <boost/asio/error.hpp>
#include <boost/asio/ip/tcp.hpp>

#include <fmt/format.h>

#include <algorithm>
#include <chrono>
#include <mutex>
#include <utility>

#include "network/transport/network_threads.h"
#include "network/transport/reconnect_timer.h"
#include "network/transport/socket_error.h"
#include "network/transport/tls_client_context.h"
#include "network/stable/stable_connection.h"
#include "platform/core/exceptions.h"
#include "platform/core/log.h"
#include "platform/core/text_format.h"
#include "platform/engine/time.h"

namespace Orvane::Network {
namespace {

using Orvane::ByteToolkit::ByteBuffer;
using Orvane::ByteToolkit::Endianness;
using EState = SocketBase::EState;
using Lock = std::lock_guard<std::recursive_mutex>;

constexpr int32_t HandshakeBufferCapacity = 1024;

std::function<float()> StartStopwatch()
{
    // Captured by value, so each returned function measures from its own start. A steady clock
    // does not jump when the system time is changed.
    const auto start = std::chrono::steady_clock::now();
    return [start] { return std::chrono::duration<float>(std::chrono::steady_clock::now() - start).count(); };
}

std::shared_ptr<TcpException> SocketErrorCause(bool isPurposely, SocketError error)
{
    return std::make_shared<TcpException>(isPurposely, std::make_exception_ptr(SocketException(error)));
}

std::string FormatEndpoint(const TcpStream::Endpoint& endpoint)
{
    const auto address = endpoint.address();
    return address.is_v6() ? fmt::format("[{}]:{}", address.to_string(), endpoint.port())
                           : fmt::format("{}:{}", address.to_string(), endpoint.port());
}

std::vector<TcpStream::Endpoint> Resolve(const std::string& host, int32_t port)
{
    // The synchronous resolve below blocks its caller, so this belongs on a pool task. The
    // exception it throws is caught in RunConnect.
    boost::asio::ip::tcp::resolver resolver(NetworkThreads::Instance().Io());
    boost::system::error_code error;
    const auto results = resolver.resolve(host, std::to_string(port), error);
    if (error) {
        throw SocketException::FromErrorCode(error);
    }
    std::vector<TcpStream::Endpoint> endpoints;
    for (const auto& entry : results) {
        endpoints.push_back(entry.endpoint());
    }
    return endpoints;
}

}  // namespace

TcpSocket::TcpSocket(int32_t socketId)
    : SocketBase(socketId), _stopwatch(StartStopwatch()), frameTime_(&Engine::Time::UnscaledDeltaTime)
{
}

// Dispose is called here because virtual calls made from a base destructor no longer reach this
// class's OnDispose. No shared owner is left by now, so OnDispose must not use WeakSelf.
TcpSocket::~TcpSocket() { Dispose(); }

int32_t TcpSocket::id() const { return SocketBase::id(); }

std::weak_ptr<TcpSocket> TcpSocket::WeakSelf()
{
    // Needs a live shared_ptr owner; without one shared_from_this throws, so Connect fails on a
    // socket that was built on the stack.
    return std::static_pointer_cast<TcpSocket>(shared_from_this());
}

std::string TcpSocket::Prefix() const
{
    return fmt::format("{} socket id:{}", Engine::FormatFloat(GetTimeSinceStartup()), id());
}

std::unique_lock<std::recursive_mutex> TcpSocket::LockConnection() const
{
    return std::unique_lock(const_cast<std::recursive_mutex&>(connectionLock));
}

std::string TcpSocket::EndpointText() const
{
    // Callers such as CompleteConnect already hold this lock when they build a log line; the
    // recursive mutex lets them take it again.
    const auto lock = LockConnection();
    return remoteEndPoint_ ? FormatEndpoint(*remoteEndPoint_) : std::string();
}

float TcpSocket::GetTimeSinceStartup() const { return _stopwatch(); }

void TcpSocket::SetStopwatch(std::function<float()> secondsSinceStart) { _stopwatch = std::move(secondsSinceStart); }

void TcpSocket::SetFrameTimeSource(std::function<float()> unscaledDeltaSeconds)
{
    frameTime_ = std::move(unscaledDeltaSeconds);
}

std::shared_ptr<StableConnection> TcpSocket::stableConnection() const
{
    const auto lock = LockConnection();
    return stableConnection_;
}

void TcpSocket::stableConnection(std::shared_ptr<StableConnection> connection)
{
    Lock lock(connectionLock);
    stableConnection_ = std::move(connection);
}

void TcpSocket::HandleNetworkException(NetworkExceptionPtr e) { OnError(std::move(e)); }

// ---- Connect and reconnect ----------------------------------------------

void TcpSocket::Connect(const Uri& uri)
{
    // Checked before anything is changed, so a refused call leaves a running connection as it was.
    CheckConnectAllowed("Connect");
    const std::string host = uri.Host();
    const int32_t port = uri.Port();
    Engine::Log::Info(fmt::format("{} 连接 {}:{} 开始", Prefix(), host, port));
    uint64_t generation;
    {
        Lock lock(connectionLock);
        state(EState::Connecting);
        _connectWaitSec = 0.0f;
        // The public settings are copied under the lock, so a later change to them does not reach
        // the reconnects of this Connect. Dropping the old context makes AttachStream build one
        // from the new roots.
        tlsTargetHost_ = sslTargetHost;
        tlsTrustedRoots_ = sslAdditionalTrustedRoots;
        tlsContext_.reset();
        // Also closes a stream left from an earlier attempt. The number returned is what each
        // later step compares with generation_ to learn whether it is still wanted.
        generation = RetireStream();
    }
    NetworkThreads::Instance().RunBlocking(
        [weak = WeakSelf(), generation, host, port] { RunConnect(weak, generation, host, port); });
}

void TcpSocket::RunConnect(const std::weak_ptr<TcpSocket>& weak, uint64_t generation, const std::string& host,
                           int32_t port)
{
    try {
        // Name resolution happens before a stream exists, so closing the socket cannot interrupt
        // it. A result that comes too late is dropped by the generation check in AttachStream.
        const std::vector<Endpoint> endpoints = Resolve(host, port);
        const std::shared_ptr<TcpStream> stream = AttachStream(weak, generation, nullptr);
        if (!stream) {
            return;
        }
        const Endpoint endpoint = stream->Connect(endpoints);
        if (const std::shared_ptr<TcpSocket> self = weak.lock()) {
            Lock lock(self->connectionLock);
            // The socket may have moved on while the connect blocked; a stale task must not
            // overwrite the endpoint that reconnects use.
            if (generation != self->generation_) {
                return;
            }
            // Stored before the TLS handshake, so the endpoint is known even if that handshake
            // then fails or times out.
            self->remoteEndPoint_ = endpoint;
            Engine::Log::Info(fmt::format("{} 连接 {} 成功", self->Prefix(), FormatEndpoint(endpoint)));
        }
        // Blocks, and therefore runs without the lock and without a strong reference: the owner
        // can still release the socket during the handshake.
        stream->Authenticate();
        if (const std::shared_ptr<TcpSocket> self = weak.lock()) {
            self->OnStreamReady(generation, stream, false);
        }
    } catch (...) {
        if (const std::shared_ptr<TcpSocket> self = weak.lock()) {
            // A failed first connect goes to OnError without another attempt, unlike RunReconnect,
            // whose failures pass through TryReconnectWithException.
            self->HandleException(generation, std::current_exception());
        }
    }
}

void TcpSocket::RunReconnect(const std::weak_ptr<TcpSocket>& weak, uint64_t generation)
{
    try {
        std::optional<Endpoint> endpoint;
        const std::shared_ptr<TcpStream> stream = AttachStream(weak, generation, &endpoint);
        if (!stream) {
            return;
        }
        // The endpoint was copied under the same lock that registered the stream. The exception
        // lands in the catch below and is treated like any other failed attempt.
        if (!endpoint) {
            throw Engine::InvalidOperationException("No endpoint to reconnect to: the first connect never succeeded.");
        }
        // Connects to the single stored address without resolving the name again, so a reconnect
        // does not drift to another of the host's addresses.
        stream->Connect({*endpoint});
        if (const std::shared_ptr<TcpSocket> self = weak.lock()) {
            Engine::Log::Info(fmt::format("socket id:{} 重新连接 {} 成功", self->id(), FormatEndpoint(*endpoint)));
        }
        stream->Authenticate();
        if (const std::shared_ptr<TcpSocket> self = weak.lock()) {
            self->OnStreamReady(generation, stream, true);
        }
    } catch (...) {
        if (const std::shared_ptr<TcpSocket> self = weak.lock()) {
            self->TryReconnectWithException(generation, std::current_exception());
        }
    }
}

std::shared_ptr<TcpStream> TcpSocket::AttachStream(const std::weak_ptr<TcpSocket>& weak, uint64_t generation,
                                                   std::optional<Endpoint>* reconnectEndpoint)
{
    std::shared_ptr<TlsClientContext> tlsContext;
    std::string tlsHost;
    std::vector<std::string> trustedRoots;
    // First of two locked sections: it copies the settings so that the slow context build can run
    // unlocked. The socket may change in between, which is why the second section checks the
    // generation again.
    if (const std::shared_ptr<TcpSocket> self = weak.lock()) {
        Lock lock(self->connectionLock);
        tlsHost = self->tlsTargetHost_;
        tlsContext = self->tlsContext_;
        trustedRoots = self->tlsTrustedRoots_;
    }
    if (!tlsHost.empty() && !tlsContext) {
        // Built outside the lock, once per Connect (it loads the system
        // roots), and kept for the reconnects.
        tlsContext = std::make_shared<TlsClientContext>(trustedRoots);
    }
    std::shared_ptr<TcpStream> stream =
        tlsHost.empty() ? TcpStream::CreatePlain() : TcpStream::CreateTls(tlsContext, tlsHost);
    const std::shared_ptr<TcpSocket> self = weak.lock();
    // A null result tells the pool task to stop quietly; the local stream is released without
    // having been connected.
    if (!self) {
        return nullptr;
    }
    Lock lock(self->connectionLock);
    if (self->isDisposed() || generation != self->generation_) {
        return nullptr;
    }
    // From here CloseStream can reach the stream, so a disconnect or time-out can cut short the
    // blocking steps that follow.
    self->stream_ = stream;
    if (tlsContext) {
        // Stored after the generation check, so a context built for an older Connect cannot
        // replace the one of a newer Connect.
        self->tlsContext_ = tlsContext;
    }
    if (reconnectEndpoint != nullptr) {
        *reconnectEndpoint = self->remoteEndPoint_;
    }
    return stream;
}

void TcpSocket::OnStreamReady(uint64_t generation, const std::shared_ptr<TcpStream>& stream, bool isReconnect)
{
    // Held until the handshake request is handed to the stream. OnReceive needs the same lock, so
    // no reply can be processed before its request has been made.
    Lock lock(connectionLock);
    if (isDisposed() || generation != generation_) {
        return;
    }
    // The receive loop runs before anything is sent.
    Receive(generation, stream);
    // An open TCP stream is not yet Connected here: CompleteConnect or CompleteReconnect makes
    // that change once the reply has been read. Without a stable connection there is no reply to
    // wait for, so the last branch does it at once.
    if (stableConnection_) {
        WriteHandshakeRequest(generation, *stableConnection_, isReconnect);
    } else if (isReconnect) {
        throw Engine::InvalidOperationException("The stable connection was removed during the reconnect.");
    } else {
        state(EState::Connected);
        PostToMainThread([this] { OnConnectedCallback(); });
    }
}

void TcpSocket::WriteHandshakeRequest(uint64_t generation, StableConnection& stable, bool isReconnect)
{
    Engine::Log::Info(fmt::format("{} {} scp id:{} {}", Prefix(), EndpointText(), stable.id(),
                                  isReconnect ? "发送重连握手" : "发送握手"));
    ByteBuffer request(HandshakeBufferCapacity, Endianness::Little);
    if (isReconnect) {
        stable.WriteReconnectHandshakeData(request);
    } else {
        stable.WriteConnectHandshakeData(request);
    }
    // Not waited for: a failure arrives through the write's completion.
    SocketSend(generation, request.Live());
}

void TcpSocket::HandleException(uint64_t generation, const std::exception_ptr& error)
{
    {
        // Guards the check alone; the block ends before OnError, which must not run game callbacks
        // under the lock.
        Lock lock(connectionLock);
        if (isDisposed() || generation != generation_) {
            return;
        }
    }
    Engine::Log::Warning(fmt::format("{} {}", Prefix(), DescribeInnerException(error)));
    OnError(std::make_shared<TcpException>(false, error));
}

void TcpSocket::Reconnect()
{
    Lock lock(connectionLock);
    ReconnectLocked();
}

void TcpSocket::ReconnectLocked()
{
    if (isDisposed()) {
        Engine::Log::Warning(fmt::format("{} fail. socket id:{} is disposed", "Reconnect", id()));
        return;
    }
    // An attempt is already running, and going on would retire its stream and start over.
    if (state() == EState::Connecting) {
        return;
    }
    StableConnection* stable = stableConnection_.get();
    if (stable == nullptr) {
        Engine::Log::Warning(fmt::format("{} {} 没有稳定连接，不能重连", Prefix(), EndpointText()));
        return;
    }
    Engine::Log::Info(fmt::format("{} {} 调用重连", Prefix(), EndpointText()));
    // Set before the task is queued, so a second call finds Connecting and returns, and the first
    // read on the new stream is taken as a handshake reply.
    state(EState::Connecting);
    _connectWaitSec = 0.0f;
    if (stable->IsReconnectable()) {
        stable->reconnectWaitSec = 0.0f;
    }
    // Also closes a connection that is still up (a reconnect asked for while
    // Connected): its late completions belong to the old generation.
    const uint64_t generation = RetireStream();
    NetworkThreads::Instance().RunBlocking([weak = WeakSelf(), generation] { RunReconnect(weak, generation); });
}

// ---- Receive --------------------------------------------------------------

void TcpSocket::Receive(uint64_t generation, const std::shared_ptr<TcpStream>& stream)
{
    if (isDisposed()) {
        return;
    }
    // The lower bound of 1 guards the cast: a setting of 0 would ask for an empty read, and -1
    // would turn into the largest size_t. Both become one-byte reads.
    stream->ReadSome(static_cast<size_t>(std::max(maxReceiveOneStep, 1)),
                     [weak = WeakSelf(), generation](const boost::system::error_code& error,
                                                     std::span<const uint8_t> bytes) {
                         if (const std::shared_ptr<TcpSocket> self = weak.lock()) {
                             self->OnReceive(generation, error, bytes);
                         }
                     });
}

void TcpSocket::OnReceive(uint64_t generation, const boost::system::error_code& error, std::span<const uint8_t> bytes)
{
    if (isDisposed()) {
        return;
    }
    try {
        if (error) {
            OnStreamFailed(generation, error);
            return;
        }
        NetworkExceptionPtr refusal;
        bool readable;
        std::shared_ptr<TcpStream> stream;
        {
            Lock lock(connectionLock);
            if (generation != generation_) {
                return;
            }
            // Reset for any successful read, the handshake reply included, so the receive time-out
            // measures silence rather than missing messages.
            _receiveWaitSec.store(0.0f);
            readable = AcceptReceivedBytes(generation, bytes, refusal);
            if (generation == generation_) {
                stream = stream_;  // else a failed resend ended this connection
            }
        }
        // Raised here because the lock is now released. No new read is started: a refused
        // reconnect ends the socket instead of leading to another attempt.
        if (refusal) {
            OnError(refusal);
            return;
        }
        if (readable) {
            // Runs on the I/O thread without the lock. A handler must not call Send from here,
            // since Send waits for a write completion that this same thread delivers.
            onRead.Invoke(receiveBuffer);
        }
        if (stream) {
            // The next read starts after onRead has returned, so one completion at a time uses
            // receiveBuffer and the bytes stay in stream order.
            Receive(generation, stream);
        }
    } catch (...) {
        // A failed read, a reply that does not parse, a resend larger than
        // the buffer, or a reader that threw: the connection is lost.
        TryReconnectWithException(generation, std::current_exception());
    }
}

bool TcpSocket::AcceptReceivedBytes(uint64_t generation, std::span<const uint8_t> bytes, NetworkExceptionPtr& refusal)
{
    StableConnection* stable = stableConnection_.get();
    auto count = static_cast<int32_t>(bytes.size());
    // In this state the first bytes are a handshake reply; in the other cases they are stream data
    // and go straight into receiveBuffer.
    if (state() == EState::Connecting && stable != nullptr) {
        // The reply to the request this connection sent; it must lie whole
        // inside this read, and what follows it is the first stream data.
        ByteBuffer reply(HandshakeBufferCapacity, Endianness::Little);
        reply.WriteFrom(bytes, 0, count);
        if (stable->lastRequest() == StableConnection::HandshakeRequest::Reconnect) {
            if (!CompleteReconnect(generation, *stable, reply, refusal)) {
                return false;
            }
        } else {
            CompleteConnect(*stable, reply);
        }
        // Reading the reply consumed its part, so the length left is stream data that came in the
        // same read. If 40 bytes arrived and the reply took 16, count drops from 40 to 24.
        count = reply.length();
        if (count <= 0) {
            // Nothing for the reader yet; OnReceive skips onRead but still starts the next read.
            return false;
        }
        receiveBuffer.WriteFrom(reply, count);
    } else {
        receiveBuffer.WriteFrom(bytes, 0, count);
    }
    if (stable != nullptr) {
        // Decrypts just the count bytes appended above, from tail - count to tail. Earlier bytes
        // that the reader left in the buffer are plain already, and a second pass would garble
        // them.
        stable->DecryptIncoming(std::span(receiveBuffer.array.Data() + receiveBuffer.tail - count, count));
    }
    return true;
}

bool TcpSocket::CompleteReconnect(uint64_t generation, StableConnection& stable, ByteBuffer& reply,
                                  NetworkExceptionPtr& refusal)
{
    const StableConnection::ReconnectResponse response = stable.ReadReconnectHandshakeData(reply);
    if (response.status != StableConnection::ReconnectStatus::OK) {
        Engine::Log::Warning(fmt::format("{} {} scp id:{} 重连握手失败", Prefix(), EndpointText(), stable.id()));
        // Handed back instead of raised, because this runs under the lock; OnReceive passes it to
        // OnError later.
        refusal = ReconnectTimer::OutageCause(&stable, _tcpException);
        return false;
    }
    const std::string prefix = fmt::format("{} {}", Prefix(), EndpointText());
    Engine::Log::Info(fmt::format("{} scp id:{} 重连握手成功", prefix, stable.id()));
    // Throws when the server asks for more than the buffer holds (an
    // over-reporting server included): a failed attempt.
    const std::vector<uint8_t> missed = ReconnectTimer::MissedBytes(stable, response.serverUnreceived, prefix);
    if (!missed.empty()) {
        // Already encrypted; written before any byte a later Send can write.
        SocketSend(generation, missed);
        // A write that fails at once runs its completion inside SocketSend, on this thread and
        // through the recursive lock. TryReconnectWithException has then already raised
        // generation_, and setting Connected below would undo the state it chose.
        if (generation != generation_) {
            return false;  // the resend failed: this attempt is over
        }
    }
    // Follows the resend under the same lock. A Send waiting for the lock sees Connected only now,
    // so its bytes go out behind the missed ones.
    state(EState::Connected);
    stable.MarkReconnected();
    PostReconnected();
    return true;
}

void TcpSocket::CompleteConnect(StableConnection& stable, ByteBuffer& reply)
{
    // Also clears disconnectException and reconnectTotalTimes.
    stable.ReadConnectHandshakeData(reply);
    Engine::Log::Info(fmt::format("{} {} scp id:{} 握手成功", Prefix(), EndpointText(), stable.id()));
    // Not reached when the reply fails to parse: the exception leaves the state at Connecting and
    // OnReceive turns it into an outage.
    state(EState::Connected);
    PostToMainThread([this] { OnConnectedCallback(); });
}

// ---- Send -----------------------------------------------------------------

bool TcpSocket::Send(ByteBuffer& buffer)
{
    if (isDisposed()) {
        Engine::Log::Warning(fmt::format("socket id:{} {} 已不可用，不可发送", id(), EndpointText()));
        buffer.Reset();
        return false;
    }
    if (buffer.length() == 0) {
        Engine::Log::Warning(fmt::format("socket id:{} {} 要发送的数据长度为 0", id(), EndpointText()));
        return false;
    }
    std::future<void> written;
    {
        Lock lock(connectionLock);
        StableConnection* stable = stableConnection_.get();
        if (stable != nullptr && stable->id() <= 0) {
            Engine::Log::Warning(fmt::format("socket id:{} {} scp 从未握手成功，不可发送", id(), EndpointText()));
            buffer.Reset();
            return false;
        }
        // Read once under the lock, so encryption and the write decision below cannot disagree if
        // the state changes on another thread.
        const bool connected = state() == EState::Connected;
        const std::span<uint8_t> bytes = buffer.Live();
        if (stable != nullptr) {
            // Also done while not connected: the cipher and the resend buffer must take the bytes
            // in stream order, and CompleteReconnect later sends what the server missed. The bytes
            // are encrypted in place, so the caller's plain text is gone afterwards.
            stable->EncryptOutgoing(bytes, connected);
        }
        if (connected) {
            written = SocketSend(generation_, bytes);
        }
        buffer.Reset();
    }
    // Waited for outside the lock: the write completes on the I/O thread,
    // which needs the lock to process received bytes meanwhile.
    if (written.valid()) {
        // Skipped when nothing was written, since waiting on a default-constructed future is
        // undefined. A failed write does not show here; its completion has already reported it to
        // OnStreamFailed.
        written.wait();
    }
    // True means the bytes were accepted, not that they arrived: it is also returned after a
    // failed write and while disconnected.
    return true;
}

std::future<void> TcpSocket::SocketSend(uint64_t generation, std::span<const uint8_t> bytes)
{
    // Shared because a std::promise cannot be copied, while the completion handler that captures
    // it may have to be.
    auto written = std::make_shared<std::promise<void>>();
    std::future<void> result = written->get_future();
    if (!stream_) {
        // With no stream there will be no completion, so the future is made ready now; otherwise
        // Send would wait forever.
        written->set_value();
        return result;
    }
    stream_->Write(bytes, [weak = WeakSelf(), generation, written](const boost::system::error_code& error) {
        if (error) {
            if (const std::shared_ptr<TcpSocket> self = weak.lock()) {
                self->OnStreamFailed(generation, error);
            }
        }
        // Set on success and failure, and even when the socket is gone, so a waiting Send is
        // released. Coming after OnStreamFailed, it lets Send return once the outage has been
        // dealt with.
        written->set_value();
    });
    return result;
}

// ---- Outages --------------------------------------------------------------

void TcpSocket::Update()
{
    if (isDisposed()) {
        return;
    }
    const float frameSeconds = frameTime_();
    // Filled under the lock and raised after it is released.
    NetworkExceptionPtr finalError;
    {
        Lock lock(connectionLock);
        StableConnection* stable = stableConnection_.get();
        // Advance chooses the step from the frame time, the state and the limits; the switch below
        // carries it out while the lock is still held, so the state cannot change in between.
        const ReconnectTimer::Step step = ReconnectTimer::Advance(
            frameSeconds, state(), {_connectWaitSec, _connectTimeoutSec, _receiveWaitSec, _receiveTimeoutSec}, stable);
        switch (step.action) {
        case ReconnectTimer::Action::None: break;
        case ReconnectTimer::Action::FrameSkipped:
            Engine::Log::Warning(ReconnectTimer::Describe(step, Prefix()));
            break;
        case ReconnectTimer::Action::ConnectTimedOut:
        case ReconnectTimer::Action::ReceiveTimedOut:
            Engine::Log::Warning(ReconnectTimer::Describe(step, Prefix()));
            // A cause recorded earlier is kept, so the error reported names what began the outage;
            // the time-out error fills in when there is none.
            DisconnectLocked(_tcpException ? _tcpException : SocketErrorCause(false, SocketError::TimedOut));
            finalError = TryReconnectLocked();
            // What the closed connection still reports belongs to this outage.
            RetireStream();
            break;
        case ReconnectTimer::Action::Reconnect:
            Engine::Log::Info(ReconnectTimer::Describe(step, Prefix()));
            // The variant for callers that already hold the lock.
            ReconnectLocked();
            break;
        case ReconnectTimer::Action::GiveUp:
            Engine::Log::Warning(ReconnectTimer::Describe(step, Prefix()));
            finalError = ReconnectTimer::OutageCause(stable, _tcpException);
            break;
        }
    }
    if (finalError) {
        OnError(finalError);
    }
}

void TcpSocket::Disconnect(bool isPurposely)
{
    Disconnect(SocketErrorCause(isPurposely, isPurposely ? SocketError::Success : SocketError::ConnectionReset));
}

void TcpSocket::Disconnect(std::shared_ptr<TcpException> tcpException)
{
    if (isDisposed()) {
        Engine::Log::Warning(fmt::format("{} fail. socket id:{} is disposed", "Disconnect", id()));
        return;
    }
    if (!tcpException) {
        tcpException = SocketErrorCause(false, SocketError::TimedOut);
    }
    {
        Lock lock(connectionLock);
        DisconnectLocked(tcpException);
    }
    // A purposeful disconnect left the stream open in DisconnectLocked, and OnError ends the
    // socket. For other causes nothing is raised here, because the pending read fails and
    // continues through OnStreamFailed.
    if (tcpException->isPurposely) {
        OnError(tcpException);
    }
}

void TcpSocket::DisconnectLocked(const std::shared_ptr<TcpException>& cause)
{
    // Recorded before the stream is closed: the aborted read that follows looks up this cause in
    // OnStreamFailed.
    _tcpException = cause;
    Engine::Log::Info(fmt::format("{} {} 调用关闭连接", Prefix(), EndpointText()));
    state(EState::Disconnected);
    if (!cause->isPurposely) {
        // The socket object stays usable for a reconnect; the pending read
        // fails next and decides what follows.
        CloseStream();
    }
}

void TcpSocket::TryReconnectWithException(uint64_t generation, const std::exception_ptr& error)
{
    NetworkExceptionPtr finalError;
    {
        Lock lock(connectionLock);
        // OnStreamFailed ended its own locked block before calling, so the check is repeated. It
        // also merges double failures: if the read and the write of generation 3 both fail, the
        // first moves generation_ to 4 and the second returns here.
        if (isDisposed() || generation != generation_) {
            return;
        }
        // The cause is never purposeful here, so this already closes the stream; RetireStream
        // below then has just the generation left to raise.
        DisconnectLocked(std::make_shared<TcpException>(false, error));
        finalError = TryReconnectLocked();
        // The closed connection's other completions are echoes of this
        // failure, not a second outage.
        RetireStream();
    }
    if (finalError) {
        OnError(finalError);
    }
}

void TcpSocket::OnStreamFailed(uint64_t generation, const boost::system::error_code& error)
{
    std::exception_ptr cause;
    {
        Lock lock(connectionLock);
        if (isDisposed() || generation != generation_) {
            return;
        }
        // Aborted by a Disconnect of this socket: the cause recorded there
        // (10054 for Disconnect(false)) says more than the abort. The end of
        // the stream maps to 10054 as well.
        cause = error == boost::asio::error::operation_aborted && _tcpException
                    ? _tcpException->innerException
                    : std::make_exception_ptr(SocketException::FromErrorCode(error));
    }
    // Called after the block above, with the generation passed along, so the callee can tell
    // whether another failure got there first.
    TryReconnectWithException(generation, cause);
}

NetworkExceptionPtr TcpSocket::TryReconnectLocked()
{
    if (isDisposed()) {
        Engine::Log::Warning(fmt::format("{} fail. socket id:{} is disposed", "TryReconnect", id()));
        return nullptr;
    }
    StableConnection* stable = stableConnection_.get();
    const NetworkExceptionPtr cause = ReconnectTimer::OutageCause(stable, _tcpException);
    // A false result means no further attempt: the cause goes back to the caller, and the state
    // stays as DisconnectLocked left it.
    if (!ReconnectTimer::BeginWait(stable, cause)) {
        return cause;
    }
    state(EState::TryReconnect);
    Engine::Log::Info(ReconnectTimer::WaitMessage(*stable, Prefix()));
    // An id of 0 means no handshake has completed yet, so there is no established connection whose
    // loss could be announced.
    if (stable->id() != 0) {
        PostTryReconnect(cause);
    }
    return nullptr;
}

void TcpSocket::PostTryReconnect(const NetworkExceptionPtr& cause)
{
    PostToMainThread(ReconnectTimer::TryReconnectNotice(*this, connectionLock, stableConnection_, cause));
}

void TcpSocket::PostReconnected()
{
    PostToMainThread(ReconnectTimer::ReconnectedNotice(*this, connectionLock, stableConnection_));
}

// ---- OS connection ----------------------------------------------------------

uint64_t TcpSocket::RetireStream()
{
    CloseStream();
    // Incremented before it is returned, so the first Connect of a new socket gets 1. Callers hold
    // the lock, and a completion waiting for it finds the new number and gives up.
    return ++generation_;
}

void TcpSocket::CloseStream()
{
    if (stream_) {
        stream_->Close();
        // Cleared so that a repeated close does nothing and SocketSend sees that there is no
        // stream.
        stream_.reset();
    }
}

void TcpSocket::OnDispose()
{
    Lock lock(connectionLock);
    // Besides closing the stream, the new generation turns away pool tasks and completions that
    // are still under way.
    RetireStream();
    state(EState::Disconnected);
}

}  // namespace Orvane::Network
