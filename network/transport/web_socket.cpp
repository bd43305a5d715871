/*
 * Turns the events of one current WsClient into socket states, handshake steps and reconnect
 * decisions. Connect creates and subscribes the client, and Update polls it, which is where
 * OnOpen, OnMessage, OnWebError and OnClose run. A close or a time-out leads to TryReconnect,
 * which either waits in the TryReconnect state until ReconnectTimer::Advance asks for Reconnect,
 * or ends in OnError. _webException carries the reason of an outage from the step that notices it
 * to the step that reports it.
 */
#include "network/transport/web_socket.h"

#include <fmt/format.h>

#include <algorithm>
#include <mutex>
#include <utility>

#include "network/transport/reconnect_timer.h"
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

}  // namespace

WebSocket::WebSocket(int32_t socketId)
    : SocketBase(socketId),
      _stopwatch(&Engine::Time::RealTimeSinceStartup),
      frameTime_(&Engine::Time::UnscaledDeltaTime)
{
}

WebSocket::~WebSocket() { Dispose(); }

int32_t WebSocket::id() const { return SocketBase::id(); }

std::string WebSocket::Prefix() const
{
    return fmt::format("{} socket id:{}", Engine::FormatFloat(_stopwatch()), id());
}

void WebSocket::SetStopwatch(std::function<float()> secondsSinceStart) { _stopwatch = std::move(secondsSinceStart); }

void WebSocket::SetFrameTimeSource(std::function<float()> unscaledDeltaSeconds)
{
    frameTime_ = std::move(unscaledDeltaSeconds);
}

std::shared_ptr<StableConnection> WebSocket::stableConnection() const { return stableConnection_; }

void WebSocket::stableConnection(std::shared_ptr<StableConnection> connection)
{
    Lock lock(connectionLock);
    stableConnection_ = std::move(connection);
}

void WebSocket::HandleNetworkException(NetworkExceptionPtr e) { OnError(std::move(e)); }

void WebSocket::OnError(NetworkExceptionPtr e)
{
    // Disposing first means the callback meets a socket whose Connect, Reconnect and Send only
    // warn. The argument holds its own reference, so the exception survives OnDispose clearing
    // _webException.
    Dispose();
    OnErrorCallback(e);
}

// ---- Connect ----------------------------------------------------------------

void WebSocket::Connect(const Uri& uri) { Connect(uri.ToString()); }

void WebSocket::Connect(const std::string& addr)
{
    if (isDisposed()) {
        Engine::Log::Warning(fmt::format("{} fail. socket id:{} is disposed", "Connect", id()));
        return;
    }
    // Comes before address_ is replaced, so a refused call leaves the address that Reconnect uses
    // as it was.
    CheckConnectAllowed("Connect");
    address_ = addr;
    Engine::Log::Info(fmt::format("{} 连接 {} 开始", Prefix(), address_));
    // A client of an earlier connection that is still there is let go of.
    DropClient();

    // An address that is no ws or wss URL does not fail here: the client reports it as an error
    // and a close event in a later poll.
    std::shared_ptr<WsClient> client =
        WsClient::Create(address_, subProtocols, {.additionalTrustedRoots = sslAdditionalTrustedRoots,
                                                  .maxMessageSize = maxMessageSize});
    // The pointer only tells whether the event comes from the current client;
    // it is never followed.
    const auto fromCurrent = [weak = std::weak_ptr(std::static_pointer_cast<WebSocket>(shared_from_this())),
                              source = client.get()](auto handler) {
        return [weak, source, handler](const auto&... args) {
            // The locked pointer also keeps the socket alive until the handler returns, even if
            // the handler makes the owner let go of it.
            if (const std::shared_ptr<WebSocket> self = weak.lock(); self && self->ws_.get() == source) {
                (self.get()->*handler)(args...);
            }
        };
    };
    client->Subscribe({
        .onOpen = fromCurrent(&WebSocket::OnOpen),
        .onMessage = fromCurrent(&WebSocket::OnMessage),
        .onClose = fromCurrent(&WebSocket::OnClose),
        .onError = fromCurrent(&WebSocket::OnWebError),
    });
    // Has to be set before Connect, because fromCurrent passes on only the events of the client
    // held in ws_.
    ws_ = std::move(client);
    state(EState::Connecting);
    // The time-out of this attempt counts from zero, whatever an earlier attempt had used up.
    _connectWaitSec = 0.0f;
    ws_->Connect();
}

void WebSocket::Reconnect()
{
    if (isDisposed()) {
        Engine::Log::Warning(fmt::format("{} fail. socket id:{} is disposed", "Reconnect", id()));
        return;
    }
    // An attempt under way is left to finish or time out. Only Connecting is filtered here; a call
    // while Connected reaches the check inside Connect.
    if (state() == EState::Connecting) {
        Engine::Log::Warning("Reconnect websocket state is connecting");
        return;
    }
    Engine::Log::Info(fmt::format("{} {} 调用重连", Prefix(), address_));
    {
        Lock lock(connectionLock);
        if (stableConnection_ && stableConnection_->IsReconnectable()) {
            stableConnection_->reconnectWaitSec = 0.0f;
        }
    }
    Connect(address_);
}

// ---- Client events ------------------------------------------------------------

void WebSocket::OnOpen()
{
    Engine::Log::Info(fmt::format("{} 连接 {} 成功", Prefix(), address_));
    // OnClose and OnWebError fill this only when it is empty, so the reason of the last outage
    // would otherwise be reported again for the next one.
    _webException.reset();
    Lock lock(connectionLock);
    StableConnection* stable = stableConnection_.get();
    // Without a stable connection the open WebSocket is all that is needed. With one, the state
    // stays Connecting until the server's reply arrives, and that is how OnMessage tells a
    // handshake reply from stream data.
    if (stable == nullptr) {
        state(EState::Connected);
        PostToMainThread([this] { OnConnectedCallback(); });
        return;
    }
    // The id is 0 until a first handshake has succeeded; any other id asks the server to resume
    // that connection.
    const bool isReconnect = stable->id() != 0;
    Engine::Log::Info(fmt::format("{} {} scp id:{} {}", Prefix(), address_, stable->id(),
                                  isReconnect ? "发送重连握手" : "发送握手"));
    ByteBuffer request(HandshakeBufferCapacity, Endianness::Little);
    if (isReconnect) {
        stable->WriteReconnectHandshakeData(request);
    } else {
        stable->WriteConnectHandshakeData(request);
    }
    SendMessage(request.Live());
}

void WebSocket::OnMessage(std::span<const uint8_t> message)
{
    _receiveWaitSec.store(0.0f);
    // The outcome is collected under the lock and acted on after it is released, since OnError and
    // onRead run code from outside this class.
    std::function<void()> callback;
    NetworkExceptionPtr refusal;
    bool readable = false;
    {
        Lock lock(connectionLock);
        StableConnection* stable = stableConnection_.get();
        auto count = static_cast<int32_t>(message.size());
        if (state() == EState::Connecting && stable != nullptr) {
            // A reply that does not parse, or a resend larger than the
            // buffer, throws: the client closes with 1011 and the close
            // event ends or resumes the connection.
            if (!AcceptReply(*stable, message, count, callback, refusal)) {
                // After a refusal the count still holds the size of the whole message, because
                // AcceptReply sets it only on success. Zero keeps the bytes from being decrypted
                // and announced as stream data.
                count = 0;
            }
        } else {
            receiveBuffer.WriteFrom(message, 0, count);
        }
        if (count > 0) {
            if (stable != nullptr) {
                // Covers just the bytes appended by this message; those before them were decrypted
                // when they came in. With tail at 300 and a count of 40, it is the range from 260
                // to 299.
                stable->DecryptIncoming(std::span(receiveBuffer.array.Data() + receiveBuffer.tail - count, count));
            }
            readable = true;
        }
    }
    if (refusal) {
        OnError(refusal);
        return;
    }
    // Posted rather than called, so stream bytes that came in the same message reach onRead before
    // this callback runs.
    if (callback) {
        PostToMainThread(std::move(callback));
    }
    if (readable) {
        onRead.Invoke(receiveBuffer);
    }
}

// Picks the parser by the request that OnOpen sent last, and leaves the Connecting state only once
// the reply is accepted. It works under the caller's lock and hands the callback and the refusal
// back instead of acting on them.
bool WebSocket::AcceptReply(StableConnection& stable, std::span<const uint8_t> message, int32_t& streamBytes,
                            std::function<void()>& callback, NetworkExceptionPtr& refusal)
{
    ByteBuffer reply(HandshakeBufferCapacity, Endianness::Little);
    reply.WriteFrom(message, 0, static_cast<int32_t>(message.size()));
    if (stable.lastRequest() == StableConnection::HandshakeRequest::Reconnect) {
        const StableConnection::ReconnectResponse response = stable.ReadReconnectHandshakeData(reply);
        if (response.status != StableConnection::ReconnectStatus::OK) {
            Engine::Log::Warning(fmt::format("{} {} scp id:{} 重连握手失败", Prefix(), address_, stable.id()));
            // Returning with the state still Connecting is enough here, since OnMessage passes the
            // refusal to OnError, which disposes the socket.
            refusal = ReconnectTimer::OutageCause(&stable, _webException);
            return false;
        }
        const std::string prefix = fmt::format("{} {}", Prefix(), address_);
        Engine::Log::Info(fmt::format("{} scp id:{} 重连握手成功", prefix, stable.id()));
        const std::vector<uint8_t> missed = ReconnectTimer::MissedBytes(stable, response.serverUnreceived, prefix);
        if (!missed.empty()) {
            // Already encrypted; sent before any byte of a later Send.
            SendMessage(missed);
        }
        stable.MarkReconnected();
        // Send transmits only in the Connected state, so the state changes after the missed bytes
        // are in the client's queue.
        state(EState::Connected);
        callback = ReconnectedCallback();
    } else {
        // Also clears disconnectException and reconnectTotalTimes.
        stable.ReadConnectHandshakeData(reply);
        Engine::Log::Info(fmt::format("{} {} scp id:{} 握手成功", Prefix(), address_, stable.id()));
        state(EState::Connected);
        callback = [this] { OnConnectedCallback(); };
    }
    // What the parser did not consume is already stream data. If 20 bytes of a 60-byte message are
    // the reply, 40 are moved to receiveBuffer, and OnMessage decrypts those 40.
    streamBytes = reply.length();
    if (streamBytes > 0) {
        receiveBuffer.WriteFrom(reply, streamBytes);
    }
    return true;
}

void WebSocket::OnClose(const CloseEventArgs& args)
{
    state(EState::Disconnected);
    // After a transport error OnWebError has already stored an exception, as the client raises the
    // error before the close. The close details are then added to that same object.
    if (!_webException) {
        _webException = std::make_shared<WebException>(false);
    }
    _webException->closeArgs(args);
    Engine::Log::Warning(fmt::format("{} {} closed. StatusCode: {}, Reason: {} {}", Prefix(), address_, args.code,
                                     args.reason, Engine::FormatBool(_webException->isPurposely)));
    TryReconnect();
}

void WebSocket::OnWebError(const ErrorEventArgs& args)
{
    Engine::Log::Warning(args.message);
    // Changes no state: the close event that follows an error does that. An exception stored
    // earlier is kept as the first cause.
    if (!_webException) {
        _webException = std::make_shared<WebException>(false);
        _webException->errorArgs(args);
    }
}

// ---- Send -------------------------------------------------------------------

bool WebSocket::Send(ByteBuffer& buffer)
{
    if (isDisposed()) {
        Engine::Log::Warning(fmt::format("socket id:{} {} 已不可用，不可发送", id(), address_));
        buffer.Reset();
        return false;
    }
    if (buffer.length() == 0) {
        Engine::Log::Warning(fmt::format("socket id:{} {} 要发送的数据长度为 0", id(), address_));
        return false;
    }
    Lock lock(connectionLock);
    StableConnection* stable = stableConnection_.get();
    // There is no session yet that a resend could belong to, so the bytes are dropped instead of
    // kept.
    if (stable != nullptr && stable->id() <= 0) {
        Engine::Log::Warning(fmt::format("socket id:{} {} scp 从未握手成功，不可发送", id(), address_));
        buffer.Reset();
        return false;
    }
    // Read once, so that what EncryptOutgoing is told and whether the message is sent cannot
    // differ.
    const bool connected = state() == EState::Connected;
    const std::span<uint8_t> bytes = buffer.Live();
    if (stable != nullptr) {
        // Works in place on the buffer's own bytes, so the span sent below already holds the
        // encrypted form.
        stable->EncryptOutgoing(bytes, connected);
    }
    if (connected) {
        SendMessage(bytes);
    }
    buffer.Reset();
    // Also true when nothing went out because the socket was not Connected; the result does not
    // confirm a transmission.
    return true;
}

void WebSocket::Send(std::span<const uint8_t> data, int32_t index, int32_t length)
{
    // The negative cases are tested first, and the sum is formed as size_t, so two large int32_t
    // values cannot overflow. With 10 bytes of data, index 8 and length 3 give 11 and are refused,
    // naming "length".
    if (index < 0 || length < 0 || static_cast<size_t>(index) + static_cast<size_t>(length) > data.size()) {
        throw Engine::ArgumentOutOfRangeException("Specified argument was out of the range of valid values.",
                                                  index < 0 ? "index" : "length");
    }
    SendMessage(data.subspan(static_cast<size_t>(index), static_cast<size_t>(length)));
}

void WebSocket::SendMessage(std::span<const uint8_t> message)
{
    // The client copies the bytes into its queue, so the caller may reuse its buffer as soon as
    // this returns. A client that is not open refuses the message, and that result is not passed
    // on.
    if (ws_) {
        ws_->Send(message);
    }
}

// ---- Outages ----------------------------------------------------------------

void WebSocket::Update()
{
    // An event may drop the owner's last reference to this socket.
    const std::shared_ptr<SocketBase> keepAlive = shared_from_this();
    // Polling comes before the time-outs, so a message that arrived since the last frame resets
    // the receive wait before it is judged. It also comes before the dispose check, because
    // closing clients still need it after a dispose.
    PollClients();
    if (isDisposed()) {
        return;
    }
    const float frameSeconds = frameTime_();
    ReconnectTimer::Step step;
    {
        Lock lock(connectionLock);
        step = ReconnectTimer::Advance(frameSeconds, state(),
                                       {_connectWaitSec, _connectTimeoutSec, _receiveWaitSec, _receiveTimeoutSec},
                                       stableConnection_.get());
    }
    switch (step.action) {
    case ReconnectTimer::Action::None: break;
    case ReconnectTimer::Action::FrameSkipped:
        Engine::Log::Warning(ReconnectTimer::Describe(step, Prefix()));
        break;
    case ReconnectTimer::Action::ConnectTimedOut:
    case ReconnectTimer::Action::ReceiveTimedOut:
        Engine::Log::Warning(ReconnectTimer::Describe(step, Prefix()));
        // DropClient inside Disconnect unsubscribes the client, so no close event will follow, and
        // TryReconnect has to be called by hand. An empty _webException is replaced there with one
        // that is not purposeful.
        Disconnect(_webException);
        TryReconnect();
        break;
    case ReconnectTimer::Action::Reconnect:
        Engine::Log::Info(ReconnectTimer::Describe(step, Prefix()));
        Reconnect();
        break;
    case ReconnectTimer::Action::GiveUp: {
        Engine::Log::Warning(ReconnectTimer::Describe(step, Prefix()));
        NetworkExceptionPtr cause;
        {
            Lock lock(connectionLock);
            cause = ReconnectTimer::OutageCause(stableConnection_.get(), _webException);
        }
        OnError(cause);
        break;
    }
    }
}

void WebSocket::Disconnect(bool isPurposely) { Disconnect(std::make_shared<WebException>(isPurposely)); }

void WebSocket::Disconnect(std::shared_ptr<WebException> webException)
{
    if (isDisposed()) {
        Engine::Log::Warning(fmt::format("{} fail. socket id:{} is disposed", "Disconnect", id()));
        return;
    }
    if (!ws_) {
        Engine::Log::Warning("Disconnect fail. ws == null");
        return;
    }
    if (!webException) {
        webException = std::make_shared<WebException>(false);
    }
    _webException = std::move(webException);
    Engine::Log::Info(fmt::format("{} {} 调用关闭连接", Prefix(), address_));
    // Set here because the client is unsubscribed next and OnClose will not run for it.
    state(EState::Disconnected);
    DropClient();
}

void WebSocket::TryReconnect()
{
    if (isDisposed()) {
        Engine::Log::Warning(fmt::format("{} fail. socket id:{} is disposed", "TryReconnect", id()));
        return;
    }
    NetworkExceptionPtr finalError;
    {
        Lock lock(connectionLock);
        StableConnection* stable = stableConnection_.get();
        const NetworkExceptionPtr cause = ReconnectTimer::OutageCause(stable, _webException);
        // True means the outage is waited out, and the branch then relies on a stable connection
        // being there. Otherwise the outage is final and goes to OnError after the lock is
        // released.
        if (ReconnectTimer::BeginWait(stable, cause)) {
            state(EState::TryReconnect);
            Engine::Log::Info(ReconnectTimer::WaitMessage(*stable, Prefix()));
            // The notice goes out only for a connection that was once established; retries of a
            // first connect are just logged.
            if (stable->id() != 0) {
                PostTryReconnect(cause);
            }
            return;
        }
        finalError = cause;
    }
    OnError(finalError);
}

std::function<void()> WebSocket::ReconnectedCallback()
{
    // Holds the stable connection that was resumed, so the callback still belongs to it if another
    // one is set before the posted work runs.
    return [this, stable = stableConnection_] {
        decltype(stable->onReconnected) callback;
        {
            Lock lock(connectionLock);
            // Copied under the lock and called without it, so the callback may replace itself or
            // the connection.
            callback = stable->onReconnected;
        }
        if (callback) {
            callback(*this);
        }
    };
}

void WebSocket::PostTryReconnect(const NetworkExceptionPtr& cause)
{
    PostToMainThread(ReconnectTimer::TryReconnectNotice(*this, connectionLock, stableConnection_, cause));
}

// ---- Clients ------------------------------------------------------------------

void WebSocket::DropClient()
{
    if (!ws_) {
        return;
    }
    // Comes first, so that nothing the closing client still raises reaches this socket.
    ws_->Unsubscribe();
    if (ws_->readyState() != WsClient::ReadyState::Closed) {
        ws_->Close();
        // The list holds the reference that lets the closing handshake go on after ws_ is cleared.
        // A client closed while still connecting is Closed at once and leaves the list at the end
        // of the next poll.
        closingClients_.push_back(ws_);
    }
    ws_.reset();
}

void WebSocket::PollClients()
{
    // Events may replace or drop ws_ meanwhile; the poll keeps its client.
    if (const std::shared_ptr<WsClient> current = ws_) {
        current->Poll();
    }
    // Unsubscribed: their polls raise nothing here.
    for (const std::shared_ptr<WsClient>& client : closingClients_) {
        // Because no handler runs, DropClient cannot add to closingClients_ while this loop walks
        // it.
        client->Poll();
    }
    std::erase_if(closingClients_, [](const std::shared_ptr<WsClient>& client) {
        return client->readyState() == WsClient::ReadyState::Closed;
    });
}

void WebSocket::OnDispose()
{
    DropClient();
    state(EState::Disconnected);
    _webException.reset();
}

}  // namespace Orvane::Network
