#pragma once
// Session: the abstract client session of the network library, one object
// per server connection, derived and driven by the game code. It owns one
// transport socket (TCP, UDP or WebSocket), the send pipeline (writer =
// packer + optional compressor), the receive pipeline (reader = optional
// decompressor + unpacker), the queue of outgoing messages with its send
// thread, the RPC description that assigns message ids by name, the
// factories that build incoming messages by id and the listeners the game
// registers by id. Every sent and received message is dumped to the log
// (isEnabledDump). Design notes: docs/session.md.
//
// A subclass:
//   - implements InitPtoIdType, which sets s2cConstructors (index = message
//     id); the listener table gets that length once and keeps it;
//   - stores listeners in (*s2cListener)[id] (std::any; each message class
//     casts it back in its Execute) and sends through Add2SendQueue;
//   - is made with Session::Create<S>(id, ...), never constructed directly:
//     creation calls the virtual InitPtoIdType after construction, and the
//     session must be owned by the shared_ptr that Create returns.
//
// On the main thread the game calls: Create, Init, optionally
// writer()->AddHandler(compressor) and reader()->AddHandler(decompressor)
// (before the first Connect), UpdateRpc, Connect, Update once per frame,
// Disconnect. It sets what the transport offers on client() (onError,
// time-outs, TLS host, stable connection) after Init and before Connect;
// the session itself never uses the socket's onError.
//
// Threads:
//   - main thread: everything above, OnConnected, Execute and the
//     listeners (in arrival order, one per drain item of the main thread's
//     dispatch context); for WebSocket also Pack, the sends, OnRead and
//     OnUnpack;
//   - send thread (TCP, UDP; one per session, started by OnConnected):
//     TrySend, Pack, the dumper of outgoing messages, client()->Send;
//   - receiving thread (TCP, UDP): OnRead, the reader, OnUnpack, the
//     factories, Unpack, the dumper of incoming messages.
// The description lock serialises UpdateRpc with Pack's id lookup and
// OnUnpack's factory lookup; nothing sends or disconnects under it (lock
// order: a socket's connection lock, then the description lock).
//
// Lifetime: the session owns its socket. Destruction (when the last
// shared_ptr goes) first waits for a delivery in progress and stops further
// ones, then disposes the socket, wakes the send thread and joins it; work
// already posted to the main thread holds a weak reference and does nothing
// once the session is gone. A session serves one connection; a disposed
// socket stays disposed, and CopyAllClientListenerTo hands the listeners to
// the next session.

#include <any>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <type_traits>
#include <utility>
#include <vector>

#include "network/bytes/byte_buffer.h"
#include "network/codec/client2_server.h"
#include "network/transport/orvane_protocol_type.h"
#include "network/codec/packer.h"
#include "network/codec/reader.h"
#include "network/codec/server2_client.h"
#include "network/transport/socket_base.h"
#include "network/codec/unpacker.h"
#include "network/codec/writer.h"
#include "network/rpc/parser.h"
#include "platform/core/dispatch_context.h"
#include "platform/core/manual_reset_event.h"
#include "platform/core/thread_safe_queue.h"

namespace Orvane::Network {

class Session : public std::enable_shared_from_this<Session> {
public:
    // Builds a new incoming message; none counts as no factory.
    using S2CConstructor = std::function<std::shared_ptr<Server2Client>()>;
    // Logs one message; called on the thread that packed or unpacked it.
    using Dumper = std::function<void(Session& session, const RpcProtocolBase& pto)>;
    // Index = message id; an empty std::any is "no listener".
    using ListenerTable = std::vector<std::any>;

    // Constructs S(id, args...) on the main thread, then runs InitPtoIdType
    // and sizes the listener table. S's constructor must be accessible here
    // (public, or Session a friend). Throws InvalidOperationException when
    // the calling thread has no dispatch context.
    template <class S, class... Args>
    static std::shared_ptr<S> Create(int32_t id, Args&&... args);

    virtual ~Session();
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    // WebSocket only: send each message when it is queued (true), or collect
    // the frames and send them at the next Update (false).
    bool websocketSendImmediately = true;
    // Log every sent and received message. On by default; a build with
    // FOUNDATION_NETWORK_DUMP_DEFAULT=OFF (release) starts with it off.
    std::atomic<bool> isEnabledDump;
    // The message logger; Init sets it to Dump when it is empty. Set it
    // before Connect (the send and receiving threads read it). A game that
    // sends secrets installs one that masks those fields.
    Dumper dumper;

    int32_t id() const noexcept { return id_; }
    // None before Init.
    const std::shared_ptr<SocketBase>& client() const noexcept { return client_; }
    // The pipelines and their end stages; none before Init.
    Unpacker* unpacker() const noexcept { return unpacker_.get(); }
    Reader* reader() const noexcept { return reader_.get(); }
    Packer* packer() const noexcept { return packer_.get(); }
    Writer* writer() const noexcept { return writer_.get(); }
    OrvaneProtocolType orvaneProtocolType() const noexcept { return orvaneProtocolType_; }
    // The per-object sequence number that names the session in log lines.
    uint64_t identityNumber() const noexcept { return identityNumber_; }

    // Creates the socket for the transport (once; a second call only warns),
    // the pipelines and, unless Web, the send queue and its event.
    // ArgumentException "Invalid protocol type." for an unknown value.
    void Init(OrvaneProtocolType protocolType = OrvaneProtocolType::Tcp);

    // Completes the receive pipeline (the unpacker goes last) and connects
    // the socket. InvalidOperationException before Init.
    virtual void Connect(const std::string& address);
    // Nothing without a socket or once it is disposed. Otherwise the
    // socket's Disconnect (a purposeful one disposes it on TCP and UDP),
    // then wakes the send thread, which ends when the socket is disposed.
    virtual void Disconnect(bool isPurposely = true);
    // Once per frame: a WebSocket session without immediate sending sends
    // the frames collected since the last call; then the socket's Update,
    // even when that send failed (its error propagates afterwards).
    virtual void Update();

    // Frames one message into the writer's buffer under the id the RPC
    // description gives its class name (else its own ptoId), then dumps it.
    // Runs on the send thread (WebSocket: the main thread). When the
    // message's Pack throws, nothing of its frame remains and the error
    // propagates.
    void Pack(const Client2Server& pto);

    // Replaces the RPC description with the text and rebuilds the factory
    // table from the message classes "Protocols." + function name of the
    // server-to-client functions. moduleName limits the class search to one
    // code module ("" = the app's own libraries); none searches the module
    // that defines this session's class first, then every loaded module in
    // the launcher's search order. A text without functions
    // empties the description and keeps the factory table; a parse error
    // propagates and keeps the factory table. Main thread.
    void UpdateRpc(std::string_view ptoText, const std::optional<std::string>& moduleName = std::nullopt);

    // Makes newSession share this session's listener table (one table, so a
    // listener stored through either is seen by both). Main thread.
    void CopyAllClientListenerTo(Session& newSession) const;

    // The default dumper: "[{socket id}]{message text}" at information level.
    virtual void Dump(Session& session, const RpcProtocolBase& pto);

protected:
    // Captures the calling thread's dispatch context (InvalidOperationException
    // when there is none). Use Create.
    explicit Session(int32_t id);

    // Sets s2cConstructors; called once by Create. The base sets nothing.
    virtual void InitPtoIdType();
    // From the socket's one-shot onConnected (main thread): starts the send
    // thread unless Web.
    virtual void OnConnected();
    // From the socket's onRead: runs the receive pipeline. Framing and
    // decompression errors propagate to the transport, which ends or
    // resumes the connection.
    virtual void OnRead(ByteToolkit::ByteBuffer& buffer);
    // Queues a message (TCP, UDP) or packs and, when immediate, sends it at
    // once (Web). Without a usable socket: a warning, and the message is
    // dropped. The caller must not change the message afterwards.
    virtual void Add2SendQueue(std::shared_ptr<const Client2Server> pto);
    // The send thread's loop: until the socket is disposed, pack every
    // queued message and send them all in one socket write, then wait. An
    // error ends the loop (later messages stay unsent).
    virtual void TrySend();
    // Main thread: hands the message the listener stored at its own ptoId.
    // None does nothing; a listener's error propagates.
    virtual void Execute(const std::shared_ptr<Server2Client>& message);
    // The decoder run for each received frame: builds, unpacks, dumps and
    // dispatches each record. Errors are logged and drop the rest of the
    // frame; none leaves it.
    virtual void OnUnpack();
    // Makes the transport socket for Init: TcpSocket, UdpSocket or WebSocket
    // by protocol type. Subclasses may
    // supply another transport (a test double, a custom transport).
    virtual std::shared_ptr<SocketBase> CreateSocket(OrvaneProtocolType protocolType);

    // Index = message id. Set in InitPtoIdType only; afterwards UpdateRpc
    // replaces it under descriptionLock.
    std::vector<S2CConstructor> s2cConstructors;
    // The RPC description; guarded by descriptionLock.
    Runtime::Rpc::Parser parser;
    // TCP and UDP only: the way from Add2SendQueue to the send thread.
    std::unique_ptr<Engine::ThreadSafeQueue<std::shared_ptr<const Client2Server>>> sendQueue;
    // TCP and UDP only: wakes the send thread (also set from the socket's
    // disposal, on whichever thread ends it).
    std::shared_ptr<Engine::ManualResetEvent> sendPending;
    Engine::DispatchContext* const mainContext;
    // Index = message id; main thread only. Shared by CopyAllClientListenerTo.
    std::shared_ptr<ListenerTable> s2cListener;
    // Serialises UpdateRpc with the id and factory lookups.
    std::mutex descriptionLock;

private:
    class ReceiveGate;

    static void Destroy(Session* session) noexcept;
    void CompleteCreation();
    // Stops deliveries, disposes the socket, ends and joins the send thread.
    void Shutdown() noexcept;
    // The id the description gives the message's class, else its own.
    int16_t SendIdOf(const Client2Server& pto);
    // A new incoming message for the id; throws for an id outside the
    // factory table or without a factory.
    std::shared_ptr<Server2Client> NewMessage(int16_t ptoId);
    // Packs every queued message; whether there was any.
    bool PackQueued();
    void DumpIfEnabled(const RpcProtocolBase& pto);
    // The session class's name without namespace, for warnings.
    std::string ClassName() const;

    const int32_t id_;
    const uint64_t identityNumber_;
    OrvaneProtocolType orvaneProtocolType_ = OrvaneProtocolType::Tcp;
    std::shared_ptr<SocketBase> client_;
    std::shared_ptr<Unpacker> unpacker_;
    std::unique_ptr<Reader> reader_;
    std::shared_ptr<Packer> packer_;
    std::unique_ptr<Writer> writer_;
    std::shared_ptr<ReceiveGate> receiveGate_;
    std::thread sendThread_;
};

template <class S, class... Args>
std::shared_ptr<S> Session::Create(int32_t id, Args&&... args)
{
    static_assert(std::is_base_of_v<Session, S>, "Session::Create makes sessions");
    std::shared_ptr<S> session(new S(id, std::forward<Args>(args)...), [](S* created) { Destroy(created); });
    session->CompleteCreation();
    return session;
}

}  // namespace Orvane::Network
