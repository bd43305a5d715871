#include "demo/client/demo_client.h"

#include <fmt/format.h>

#include <utility>

#include "demo/client/demo_messages.h"
#include "network/session/message_session.h"
#include "network/transport/network_exception.h"
#include "network/stable/stable_connection.h"

namespace Demo {

namespace {

using Protocol::MessageId;

constexpr int32_t kSessionId = 1;
// Stable-connection flag of the handshake; the demo server ignores it.
constexpr int32_t kStableFlag = 1;
// Bytes kept for a resend after a dropped link; the conversation is tiny.
constexpr int32_t kResendBufferLength = 64 * 1024;

constexpr MessageId kReplies[] = {MessageId::Welcome, MessageId::EchoReply, MessageId::Farewell};

}  // namespace

// The session subclass: builds the three replies by id and sends requests.
class DemoClient::DemoSession final : public Orvane::Network::Session {
public:
    explicit DemoSession(int32_t id) : Session(id) {}

    using Session::Add2SendQueue;

    void Listen(const DemoReply::Listener& listener)
    {
        for (const MessageId id : kReplies) (*s2cListener)[static_cast<size_t>(id)] = listener;
    }

protected:
    void InitPtoIdType() override
    {
        // The table is indexed by message id, so the highest id, 6, needs 7 slots. The request ids
        // get no constructor here.
        s2cConstructors.resize(static_cast<size_t>(MessageId::Farewell) + 1);
        for (const MessageId id : kReplies) {
            // One class stands for all three replies, so each constructor captures its own id to
            // tell them apart.
            s2cConstructors[static_cast<size_t>(id)] = [id] { return std::make_shared<DemoReply>(id); };
        }
    }
};

DemoClient::DemoClient(const DemoScript& script, ReplyHandler onReply) : onReply_(std::move(onReply))
{
    requests_.push_back({MessageId::Greeting, script.greeting});
    for (const std::string& echo : script.echoes) requests_.push_back({MessageId::Echo, echo});
    requests_.push_back({MessageId::Goodbye, script.goodbye});
}

// The session's listeners and error callback capture `this`; the session
// dies here, and work it posted holds only weak references to it.
DemoClient::~DemoClient() = default;

void DemoClient::Start(const std::string& address)
{
    session_ = Orvane::Network::Session::Create<DemoSession>(kSessionId);
    session_->Init(Orvane::Network::OrvaneProtocolType::Tcp);
    session_->Listen([this](const DemoReply& reply) { OnReply(reply); });
    session_->client()->onError = [this](const Orvane::Network::NetworkExceptionPtr& error) {
        // A purposeful disconnect reports itself too.
        if (!error->isPurposely) Fail(fmt::format("connection error: {}", error->what()));
    };
    // The cast to a reference throws std::bad_cast when the session's client has no stable
    // connection support, so Start fails before connecting.
    auto& stableSocket = dynamic_cast<Orvane::Network::IStableConnectionSocket&>(*session_->client());
    stableSocket.stableConnection(
        std::make_shared<StableConnection>(Protocol::kTargetServerName, kStableFlag, kResendBufferLength));
    session_->Connect(address);
    SendNext();
}

void DemoClient::Update()
{
    if (session_) session_->Update();
}

void DemoClient::SendNext()
{
    const Request& request = requests_[next_];
    session_->Add2SendQueue(std::make_shared<DemoRequest>(request.id, static_cast<int32_t>(next_), request.text));
}

void DemoClient::OnReply(const DemoReply& reply)
{
    if (failure_ || IsDone()) return;
    const Request& request = requests_[next_];
    // With two echoes the serials run from 0 to 3. Once the welcome is accepted next_ is 1, and
    // only an EchoReply (3 + 1 = 4) with serial 1 passes.
    if (reply.Id() != Protocol::ReplyTo(request.id) || reply.serial != static_cast<int32_t>(next_)) {
        Fail(fmt::format("reply {} (serial {}) does not answer request {} (serial {})",
                         static_cast<int16_t>(reply.Id()), reply.serial, static_cast<int16_t>(request.id), next_));
        return;
    }
    // Advanced before the calls below: IsDone and SendNext need the new index, and onReply_ then
    // gets 1 for the first reply.
    ++next_;
    if (IsDone()) {
        session_->Disconnect(true);
    } else {
        SendNext();
    }
    onReply_(static_cast<int32_t>(next_), ExchangeCount(), reply.text);
}

void DemoClient::Fail(std::string reason)
{
    // Keeps the first reason only, and an error arriving after the farewell cannot turn a finished
    // conversation into a failed one.
    if (!failure_ && !IsDone()) failure_ = std::move(reason);
}

}  // namespace Demo
