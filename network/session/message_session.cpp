#include "network/session/message_session.h"

#include <unistd.h>

#include "network/transport/tcp_socket.h"
#include "network/transport/udp_socket.h"
#include "network/transport/web_socket.h"
#include "network/pipeline/i_pipe.h"
#include "network/rpc/rpc_parse_config.h"
#include "platform/core/exception_text.h"
#include "platform/core/exceptions.h"
#include "platform/core/log.h"
#include "platform/core/text_format.h"
#include "platform/code/module.h"
#include "platform/engine/type.h"

// Release builds set FOUNDATION_NETWORK_DUMP_DEFAULT=OFF (giving
// ORVANE_NETWORK_DUMP_DEFAULT=0), so that message fields, login secrets
// included, are not logged unless a game asks for it.
#ifndef ORVANE_NETWORK_DUMP_DEFAULT
#define ORVANE_NETWORK_DUMP_DEFAULT 1
#endif

namespace Orvane::Network {

namespace {

constexpr int32_t kTcpReadSize = 1024;
constexpr int32_t kUdpDatagramSize = 65536;

uint64_t NextIdentityNumber()
{
    static std::atomic<uint64_t> last{0};
    return last.fetch_add(1, std::memory_order_relaxed) + 1;
}

// The incoming message class registered under that full name. With a
// module name, only that module's classes count ("" = the libraries built
// into the app). Without one: the module that defines the session's own
// class first, then every loaded module in the launcher's search order, then
// any registration (classes of libraries that declare no module).
const Engine::Type* FindMessageType(const std::string& fullName, const std::optional<std::string>& moduleName,
                                    const void* sessionAddress)
{
    if (moduleName) {
        const Engine::Type* type = Engine::Type::Find(fullName);
        return type != nullptr && type->ModuleName() == *moduleName ? type : nullptr;
    }
    if (const Engine::Code::Module* own = Engine::Code::ModuleOf(sessionAddress)) {
        if (const Engine::Type* type = own->FindType(fullName)) return type;
    }
    for (const Engine::Code::Module* module : Engine::Code::ModulesInSearchOrder()) {
        if (const Engine::Type* type = module->FindType(fullName)) return type;
    }
    return Engine::Type::Find(fullName);
}

// A factory for the class; none when there is no such class, it is not a
// Server2Client, or it cannot be created.
Session::S2CConstructor MessageFactory(const Engine::Type* type)
{
    if (type == nullptr || !type->IsA(Engine::TypeOf<Server2Client>()) || !type->CanCreate()) return nullptr;
    return [type] { return type->CreateShared<Server2Client>(); };
}

// The two parts of a decoder error's log line. C++ keeps no stack with an
// exception, so the error's type stands where a stack trace would.
struct ErrorText {
    std::string text;
    std::string type;
};

ErrorText DescribeCurrentError()
{
    try {
        throw;
    } catch (const std::exception& error) {
        return {error.what(), Engine::DemangledName(typeid(error))};
    } catch (...) {
        return {"unknown exception", "unknown exception type"};
    }
}

}  // namespace

// Stands between the socket's onRead and the session: the socket may
// deliver on its receiving thread while the session is being destroyed, so
// every delivery runs under this lock and Close waits for the one in
// progress. The socket holds the gate, not the session: no strong
// reference is ever taken on a receiving thread, so a session is never
// destroyed there (its destructor joins the send thread, which may wait
// for that very thread).
class Session::ReceiveGate {
public:
    explicit ReceiveGate(Session* session) : session_(session) {}

    void Deliver(ByteToolkit::ByteBuffer& buffer)
    {
        // WebSocket deliveries run on the main thread, where a listener may
        // drop the game's last reference: keep the session for the call.
        // Declared before the lock so that it is released after it.
        std::shared_ptr<Session> keepAlive;
        std::lock_guard lock(mutex_);
        if (session_ == nullptr) return;
        if (session_->orvaneProtocolType() == OrvaneProtocolType::Web) {
            keepAlive = session_->weak_from_this().lock();
            if (!keepAlive) return;
        }
        session_->OnRead(buffer);
    }

    void Close()
    {
        std::lock_guard lock(mutex_);
        session_ = nullptr;
    }

private:
    std::mutex mutex_;
    Session* session_;  // guarded by mutex_
};

Session::Session(int32_t id)
    : isEnabledDump(ORVANE_NETWORK_DUMP_DEFAULT != 0),
      mainContext(&Engine::DispatchContext::RequireCurrent()),
      s2cListener(std::make_shared<ListenerTable>()),
      id_(id),
      identityNumber_(NextIdentityNumber()),
      receiveGate_(std::make_shared<ReceiveGate>(this))
{
}

Session::~Session() = default;

void Session::Destroy(Session* session) noexcept
{
    // Before any subclass part is destroyed: no delivery or send pass may
    // still be running in it.
    session->Shutdown();
    delete session;
}

void Session::CompleteCreation()
{
    InitPtoIdType();
    if (s2cConstructors.empty()) {
        Engine::Log::Warning(Engine::Format(
            "Session {0} InitPtoIdType set no message factories; its listener table is empty. socketId:{1}",
            identityNumber_, id_));
    }
    s2cListener->assign(s2cConstructors.size(), std::any());
}

void Session::Shutdown() noexcept
{
    receiveGate_->Close();
    if (client_) client_->Dispose();
    if (sendPending) sendPending->Set();
    if (sendThread_.joinable()) {
        // Never join a thread from itself; the send thread holds no
        // reference to the session, so this only happens if the game's own
        // code there dropped the last one.
        if (sendThread_.get_id() == std::this_thread::get_id()) {
            sendThread_.detach();
        } else {
            sendThread_.join();
        }
    }
}

void Session::InitPtoIdType() {}

void Session::Init(OrvaneProtocolType protocolType)
{
    Engine::Log::Info(Engine::Format("Session {0} initialize. socketId:{1} protocolType:{2}", identityNumber_, id_,
                                     protocolType));
    if (client_) {
        Engine::Log::Warning(Engine::Format("Session {0} already initialized. socketId:{1} protocolType:{2}",
                                            identityNumber_, client_->id(), orvaneProtocolType_));
        return;
    }
    if (weak_from_this().expired()) {
        throw Engine::InvalidOperationException("Sessions are made with Session::Create.");
    }

    orvaneProtocolType_ = protocolType;
    switch (protocolType) {
    case OrvaneProtocolType::Tcp:
    case OrvaneProtocolType::Udp:
    case OrvaneProtocolType::Web: break;
    default: throw Engine::ArgumentException("Invalid protocol type.", "protocolType");
    }
    std::shared_ptr<SocketBase> socket = CreateSocket(protocolType);
    if (protocolType == OrvaneProtocolType::Udp) {
        socket->SetMaxReceiveOneStep(kUdpDatagramSize);
    } else if (protocolType == OrvaneProtocolType::Tcp) {
        socket->SetMaxReceiveOneStep(kTcpReadSize);
    }

    socket->onConnected.AddListener([weak = weak_from_this()] {
        if (const std::shared_ptr<Session> self = weak.lock()) self->OnConnected();
    });
    socket->onRead.AddListener([gate = receiveGate_](ByteToolkit::ByteBuffer& buffer) { gate->Deliver(buffer); });

    unpacker_ = std::make_shared<Unpacker>();
    reader_ = std::make_unique<Reader>();
    packer_ = std::make_shared<Packer>();
    writer_ = std::make_unique<Writer>();
    writer_->AddHandler(packer_);

    if (protocolType != OrvaneProtocolType::Web) {
        sendQueue = std::make_unique<Engine::ThreadSafeQueue<std::shared_ptr<const Client2Server>>>();
        sendPending = std::make_shared<Engine::ManualResetEvent>();
        // A final error disposes the socket on whichever thread meets it;
        // the send thread must wake then too, to see it and end.
        socket->onDisposed = [pending = sendPending] { pending->Set(); };
    }
    if (!dumper) {
        dumper = [this](Session& session, const RpcProtocolBase& pto) { Dump(session, pto); };
    }
    client_ = std::move(socket);
}

std::shared_ptr<SocketBase> Session::CreateSocket(OrvaneProtocolType protocolType)
{
    switch (protocolType) {
    case OrvaneProtocolType::Tcp: return std::make_shared<TcpSocket>(id_);
    case OrvaneProtocolType::Udp: return std::make_shared<UdpSocket>(id_);
    case OrvaneProtocolType::Web: return std::make_shared<WebSocket>(id_);
    }
    throw Engine::InvalidOperationException(
        Engine::Format("The {0} transport is not part of this build.", protocolType));
}

void Session::Connect(const std::string& address)
{
    if (!client_) {
        throw Engine::InvalidOperationException("Session is not initialized: call Init before Connect.");
    }
    if (reader_->AddHandler(unpacker_)) {
        unpacker_->onUnpack([this] { OnUnpack(); });
    }
    client_->Connect(address);
}

void Session::Disconnect(bool isPurposely)
{
    if (!client_ || client_->isDisposed()) return;
    client_->Disconnect(isPurposely);
    if (sendPending) sendPending->Set();
}

void Session::Update()
{
    if (!client_) return;
    std::exception_ptr sendError;
    if (orvaneProtocolType_ == OrvaneProtocolType::Web && !websocketSendImmediately) {
        try {
            ByteToolkit::ByteBuffer* frames = writer_->GetBuffer();
            if (frames != nullptr && frames->length() > 0) client_->Send(*frames);
        } catch (...) {
            sendError = std::current_exception();
        }
    }
    client_->Update();
    if (sendError) std::rethrow_exception(sendError);
}

void Session::OnConnected()
{
    if (orvaneProtocolType_ == OrvaneProtocolType::Web || sendThread_.joinable()) return;
    // The thread uses `this` without owning it: destruction joins it first.
    sendThread_ = std::thread([this] { TrySend(); });
}

void Session::OnRead(ByteToolkit::ByteBuffer& buffer) { reader_->TryExecute(buffer); }

void Session::Add2SendQueue(std::shared_ptr<const Client2Server> pto)
{
    if (!pto) throw Engine::ArgumentNullException("Value cannot be null.", "pto");
    if (!client_ || client_->isDisposed()) {
        Engine::Log::Warning(ClassName() + " Add2SendQueue client 不可用");
        return;
    }
    if (orvaneProtocolType_ == OrvaneProtocolType::Web) {
        Pack(*pto);
        if (websocketSendImmediately) client_->Send(*writer_->GetBuffer());
        return;
    }
    sendQueue->Enqueue(std::move(pto));
    sendPending->Set();
}

int16_t Session::SendIdOf(const Client2Server& pto)
{
    const std::string name = pto.ClassName();
    std::lock_guard lock(descriptionLock);
    const Runtime::Rpc::Parser::FuncConfigPtr* function = parser.rpcConfigByName().Find(name);
    return function != nullptr ? (*function)->id : pto.ptoId();
}

void Session::Pack(const Client2Server& pto)
{
    packer_->BeginPack(SendIdOf(pto));
    try {
        pto.Pack(*packer_);
    } catch (...) {
        packer_->CancelPack();
        throw;
    }
    packer_->EndPack();
    writer_->Execute();
    DumpIfEnabled(pto);
}

bool Session::PackQueued()
{
    bool packed = false;
    std::shared_ptr<const Client2Server> pto;
    while (sendQueue->TryDequeue(pto)) {
        Pack(*pto);
        packed = true;
    }
    return packed;
}

void Session::TrySend()
{
    const pid_t threadId = ::gettid();
    Engine::Log::Info(Engine::Format("TrySend 线程 {0} 开始执行", threadId));
    try {
        while (!client_->isDisposed()) {
            // Reset before draining: a message queued at any moment from here
            // on is taken in this pass or signals the next.
            sendPending->Reset();
            if (PackQueued()) client_->Send(*writer_->GetBuffer());
            sendPending->WaitOne();
        }
    } catch (...) {
        Engine::Log::CurrentException();
    }
    Engine::Log::Info(Engine::Format("TrySend 线程 {0} 结束执行", threadId));
}

std::shared_ptr<Server2Client> Session::NewMessage(int16_t ptoId)
{
    S2CConstructor constructor;
    {
        std::lock_guard lock(descriptionLock);
        const auto count = static_cast<int64_t>(s2cConstructors.size());
        if (ptoId < 0 || ptoId >= count) {
            throw Engine::ArgumentOutOfRangeException(
                Engine::Format("ptoId:{0} 超出范围, 最大值:{1}", ptoId, count - 1), "ptoId");
        }
        constructor = s2cConstructors[static_cast<size_t>(ptoId)];
    }
    std::shared_ptr<Server2Client> message = constructor ? constructor() : nullptr;
    if (!message) throw Engine::InvalidOperationException(Engine::Format("ptoId:{0} 没有对应的协议类", ptoId));
    return message;
}

void Session::OnUnpack()
{
    int16_t ptoId = Unpacker::DEFAULT_PTO_ID;
    std::optional<std::string> name;
    try {
        while (unpacker_->TryGetPtoId(ptoId)) {
            name.reset();
            std::shared_ptr<Server2Client> message = NewMessage(ptoId);
            name = message->ClassName();
            message->Unpack(*unpacker_);
            DumpIfEnabled(*message);
            if (orvaneProtocolType_ == OrvaneProtocolType::Web) {
                Execute(message);
            } else {
                mainContext->Post([weak = weak_from_this(), message = std::move(message)] {
                    if (const std::shared_ptr<Session> self = weak.lock()) self->Execute(message);
                });
            }
        }
    } catch (...) {
        const ErrorText error = DescribeCurrentError();
        Engine::Log::Error(name ? Engine::Format("ptoId:{0} name:{1} error:{2} \n {3}", ptoId, *name, error.text,
                                                 error.type)
                                : Engine::Format("ptoId:{0} error:{1} \n {2}", ptoId, error.text, error.type));
    }
}

void Session::Execute(const std::shared_ptr<Server2Client>& message)
{
    if (!message) return;
    const int16_t ptoId = message->ptoId();
    const ListenerTable& listeners = *s2cListener;
    if (ptoId < 0 || static_cast<size_t>(ptoId) >= listeners.size()) {
        const std::string error =
            Engine::Format("Index {0} is outside the listener table of {1} entries.", ptoId, listeners.size());
        Engine::Log::Warning("获取协议监听业务逻辑失败:" + error);
        return;
    }
    const std::any& listener = listeners[static_cast<size_t>(ptoId)];
    if (listener.has_value()) message->Execute(listener);
}

void Session::DumpIfEnabled(const RpcProtocolBase& pto)
{
    if (isEnabledDump.load() && dumper) dumper(*this, pto);
}

void Session::Dump(Session& session, const RpcProtocolBase& pto)
{
    Engine::Log::Info(Engine::Format("[{0}]{1}", session.id(), pto.ToString()));
}

void Session::UpdateRpc(std::string_view ptoText, const std::optional<std::string>& moduleName)
{
    const Engine::Ref<RpcParseConfig> parseConfig = RpcParseConfig::GetInstance();
    std::lock_guard lock(descriptionLock);
    if (!parser.Parse(ptoText, parseConfig ? parseConfig.Get() : nullptr)) return;

    // The session's concrete class lives in the module that holds its type_info.
    const void* sessionAddress = &typeid(*this);
    std::vector<S2CConstructor> table(static_cast<size_t>(parser.maxPtoId() + 1));
    for (const auto& [ptoId, function] : parser.rpcConfigById()) {
        if (function->IsC2S()) continue;
        table[static_cast<size_t>(ptoId)] =
            MessageFactory(FindMessageType("Protocols." + function->name, moduleName, sessionAddress));
    }
    s2cConstructors = std::move(table);
}

void Session::CopyAllClientListenerTo(Session& newSession) const { newSession.s2cListener = s2cListener; }

std::string Session::ClassName() const { return Pipeline::SimpleTypeName(typeid(*this)); }

}  // namespace Orvane::Network
