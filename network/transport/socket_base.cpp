/*
 * Provides what the transports share: listener handling, the connect check, one-time disposal and
 * delivery to the main thread. An error disposes the socket first and then posts its callback, so
 * the handler sees a socket that is already disposed. Posted work is tied to the socket's shared
 * ownership and is dropped when that has ended.
 */
#include "network/transport/socket_base.h"

#include <fmt/format.h>

#include <algorithm>
#include <utility>

#include "platform/core/exception_text.h"
#include "platform/core/exceptions.h"
#include "platform/core/log.h"

namespace Orvane::Network {

void ReadEvent::AddListener(Listener listener)
{
    if (listener) {
        listeners_.push_back(std::move(listener));
    }
}

bool ReadEvent::RemoveListener(const Listener& listener)
{
    // Searched backwards so that the newest duplicate goes. For A, B, A, removing A finds index 2;
    // a reverse iterator's base() lies one element further on, hence the std::next before erasing.
    const auto found = std::find(listeners_.rbegin(), listeners_.rend(), listener);
    if (found == listeners_.rend()) {
        return false;
    }
    listeners_.erase(std::next(found).base());
    return true;
}

void ReadEvent::Invoke(Orvane::ByteToolkit::ByteBuffer& buffer) const
{
    // A listener must not add or remove listeners here, as that could invalidate the running
    // iteration.
    for (const Listener& listener : listeners_) {
        listener(buffer);
    }
}

SocketBase::SocketBase(int32_t socketId)
    : receiveBuffer(ReceiveBufferCapacity, Orvane::ByteToolkit::Endianness::Little),
      mainContext(&Engine::DispatchContext::RequireCurrent()),
      id_(socketId)
{
}

int32_t SocketBase::id() const { return id_; }

SocketBase::EState SocketBase::state() const { return state_.load(); }

void SocketBase::state(EState value) { state_.store(value); }

void SocketBase::SetMaxReceiveOneStep(int32_t max) { maxReceiveOneStep = max; }

void SocketBase::Connect(const std::string& address)
{
    CheckConnectAllowed("Connect");
    Engine::Log::Info(fmt::format("socket:{} address:{} 开始解析主机名和端口", id_, address));
    Connect(Uri::FromAddress(address));
}

void SocketBase::SetConnectTimeout(float timeout) { _connectTimeoutSec = timeout; }

float SocketBase::GetConnectTimeout() const { return _connectTimeoutSec; }

void SocketBase::SetReceiveTimeout(float timeout) { _receiveTimeoutSec = timeout; }

float SocketBase::GetReceiveTimeout() const { return _receiveTimeoutSec; }

void SocketBase::OnError(NetworkExceptionPtr e)
{
    Dispose();
    PostToMainThread([this, e = std::move(e)] { OnErrorCallback(e); });
}

void SocketBase::Dispose()
{
    Engine::Log::Info(fmt::format("socket dispose id:{}", id_));
    // The atomic exchange lets one caller through even when two threads dispose at once.
    if (isDisposed_.exchange(true)) {
        return;
    }
    try {
        // Caught separately, so a failing OnDispose can't keep onDisposed from running.
        OnDispose();
    } catch (...) {
        Engine::Log::CurrentException();
    }
    try {
        Engine::InvokeIfSet(onDisposed);
    } catch (...) {
        Engine::Log::CurrentException();
    }
}

std::string SocketBase::StateName(EState state) { return Engine::EnumName(state); }

void SocketBase::OnConnectedCallback()
{
    // Emptied before the call, so a listener added by a handler stays registered for the next
    // connect.
    const Engine::Event<> taken = std::exchange(onConnected, Engine::Event<>());
    taken.Invoke();
}

void SocketBase::OnErrorCallback(const NetworkExceptionPtr& e)
{
    const std::function<void(const NetworkExceptionPtr&)> taken = std::exchange(onError, nullptr);
    if (taken) {
        taken(e);
    }
}

void SocketBase::PostToMainThread(std::function<void()> work)
{
    mainContext->Post([self = weak_from_this(), work = std::move(work)] {
        // The locked pointer keeps the socket alive until the work returns.
        if (const std::shared_ptr<SocketBase> alive = self.lock()) {
            work();
        }
    });
}

void SocketBase::CheckConnectAllowed(std::string_view operation) const
{
    const EState current = state();
    // Relies on the numeric order of EState: Connecting and Connected must stay above
    // TryReconnect.
    if (current > EState::TryReconnect) {
        throw Engine::InvalidOperationException(
            fmt::format("非法操作 {} {} {} state is {}", TypeName(), id_, operation, StateName(current)));
    }
}

std::string SocketBase::TypeName() const
{
    std::string name = Engine::DemangledName(typeid(*this));
    // "Orvane::Network::TcpSocket" has its last separator at 15, so the name starts at 17.
    const size_t separator = name.rfind("::");
    return separator == std::string::npos ? name : name.substr(separator + 2);
}

}  // namespace Orvane::Network
