/*
 * Runs a WebSocket server on one I/O thread. An accept loop wraps each socket in a plain or TLS
 * connection, which moves through handshake, upgrade request and accept into a read loop that
 * passes messages to the hooks or echoes them. Outgoing messages and the close share one queue per
 * connection, so they leave in order, one at a time. Public commands are posted to the I/O thread,
 * which alone touches the connection map; a mutex covers the hooks and the recorded lists, and the
 * counters are atomic. A connection that fails or closes goes through End, which reports it once.
 */
#include "tests/support/ws_server/ws_test_server.h"

#include <boost/asio/error.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/ssl/stream_base.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/core/tcp_stream.hpp>
#include <boost/beast/http/read.hpp>
#include <boost/beast/http/string_body.hpp>
#include <boost/beast/ssl/ssl_stream.hpp>
#include <boost/beast/websocket/rfc6455.hpp>
#include <boost/beast/websocket/ssl.hpp>
#include <boost/beast/websocket/stream.hpp>

#include <fmt/format.h>

#include <deque>
#include <type_traits>
#include <utility>

namespace Orvane::Network::Testing {
namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
namespace websocket = beast::websocket;
using boost::system::error_code;
using Tcp = asio::ip::tcp;

}  // namespace

// One client connection; every member runs on the server's I/O thread.
class WsTestServer::Connection : public std::enable_shared_from_this<Connection> {
public:
    explicit Connection(int32_t id) : id(id) {}
    virtual ~Connection() = default;

    // The TLS handshake (wss://), the HTTP upgrade request, the WebSocket
    // accept, then the read loop.
    virtual void Start() = 0;
    virtual void Send(std::vector<uint8_t> message) = 0;
    virtual void Close(uint16_t code, std::string reason) = 0;
    virtual void Drop() = 0;

    const int32_t id;
    // Turns true after the WebSocket accept. Until then Queue discards output, and a connection
    // that ends without it gets no onClosed hook.
    bool opened = false;
};

template <class Stream>
class WsTestServer::BasicConnection final : public Connection {
public:
    static constexpr bool IsTls = !std::is_same_v<Stream, beast::tcp_stream>;

    template <class... StreamArgs>
    BasicConnection(WsTestServer& server, int32_t id, StreamArgs&&... streamArgs)
        : Connection(id), server_(server), ws_(std::forward<StreamArgs>(streamArgs)...)
    {
    }

    void Start() override
    {
        // The constexpr is required: a plain tcp_stream has no async_handshake, so this branch
        // must not be instantiated for it.
        if constexpr (IsTls) {
            ws_.next_layer().async_handshake(asio::ssl::stream_base::server, [self = Self()](const error_code& error) {
                if (error) {
                    self->End(std::nullopt);
                } else {
                    self->ReadRequest();
                }
            });
        } else {
            ReadRequest();
        }
    }

    void Send(std::vector<uint8_t> message) override { Queue({std::move(message), std::nullopt}); }

    void Close(uint16_t code, std::string reason) override
    {
        if (!closeQueued_) {
            closeQueued_ = true;
            Queue({{}, websocket::close_reason(static_cast<websocket::close_code>(code), reason)});
        }
    }

    // Closes just the TCP socket. The pending handshake, read or close then fails, and its handler
    // calls End, which does the bookkeeping.
    void Drop() override { beast::get_lowest_layer(ws_).close(); }

private:
    // One queue entry: a data message, or a closing handshake when close is set, in which case
    // message is not used.
    struct Outgoing {
        std::vector<uint8_t> message;
        std::optional<websocket::close_reason> close;
    };

    std::shared_ptr<BasicConnection> Self() { return std::static_pointer_cast<BasicConnection>(shared_from_this()); }

    void ReadRequest()
    {
        // The request is read as HTTP below the WebSocket layer, so its headers can be recorded
        // before the accept. Anything other than an upgrade request ends the connection with no
        // HTTP reply.
        http::async_read(ws_.next_layer(), requestBuffer_, request_, [self = Self()](const error_code& error, size_t) {
            if (error || !websocket::is_upgrade(self->request_)) {
                self->End(std::nullopt);
                return;
            }
            self->Accept();
        });
    }

    void Accept()
    {
        const WsServerOptions& options = server_.options_;
        ws_.set_option(websocket::stream_base::decorator(
            [answer = options.subProtocolAnswer](websocket::response_type& response) {
                if (answer) response.set(http::field::sec_websocket_protocol, *answer);
            }));
        ws_.read_message_max(options.maxMessageSize);
        ws_.binary(true);
        ws_.auto_fragment(false);
        // A request without the header is recorded as an empty string, which keeps one entry per
        // upgrade request.
        server_.OnUpgradeRequest(std::string(request_[http::field::sec_websocket_protocol]));
        ws_.async_accept(request_, [self = Self()](const error_code& error) {
            if (error) {
                self->End(std::nullopt);
                return;
            }
            self->opened = true;
            // The first read starts after this call, so a hook sees the open before any message of
            // the connection.
            self->server_.OnOpened(self);
            self->Read();
        });
    }

    void Read()
    {
        ws_.async_read(messageBuffer_, [self = Self()](const error_code& error, size_t) {
            // This error means the client's close frame has arrived, so reason() holds its code.
            // Other failures, a dropped socket among them, pass no code on.
            if (error == websocket::error::closed) {
                self->End(static_cast<uint16_t>(self->ws_.reason().code));
                return;
            }
            if (error == asio::error::operation_aborted && self->closeStarted_) {
                return;  // the closing handshake ends the connection
            }
            if (error) {
                self->End(std::nullopt);
                return;
            }
            const auto data = self->messageBuffer_.cdata();
            // The span points into messageBuffer_, so a hook must copy what it wants to keep.
            // Without the consume below, the next message would be appended to this one.
            self->server_.OnMessage(self, std::span(static_cast<const uint8_t*>(data.data()), data.size()));
            self->messageBuffer_.consume(self->messageBuffer_.size());
            self->Read();
        });
    }

    void Queue(Outgoing outgoing)
    {
        if (ended_ || !opened) {
            return;
        }
        writes_.push_back(std::move(outgoing));
        // Size 1 means the queue was idle. With more entries a write is already running and its
        // handler continues the queue, as the stream allows one write at a time.
        if (writes_.size() == 1) {
            WriteFront();
        }
    }

    void WriteFront()
    {
        Outgoing& front = writes_.front();
        if (front.close) {
            // Set before the close starts, because the close can make the pending read report
            // operation_aborted, which Read then leaves to the handler below. The close entry is
            // never popped, so anything queued behind it is not sent.
            closeStarted_ = true;
            ws_.async_close(*front.close, [self = Self()](const error_code& error) {
                if (error) {
                    self->End(std::nullopt);
                } else {
                    self->End(static_cast<uint16_t>(self->ws_.reason().code));
                }
            });
            return;
        }
        ws_.async_write(asio::buffer(front.message), [self = Self()](const error_code& error, size_t) {
            if (error) {
                return;  // the read loop ends the connection
            }
            self->writes_.pop_front();
            if (!self->writes_.empty()) {
                self->WriteFront();
            }
        });
    }

    void End(std::optional<uint16_t> clientCloseCode)
    {
        // The read loop and a closing handshake can both report the end. Only the first report
        // counts, so live_ falls once and onClosed runs at most once.
        if (ended_) {
            return;
        }
        ended_ = true;
        Drop();
        server_.OnEnded(Self(), clientCloseCode);
    }

    WsTestServer& server_;
    websocket::stream<Stream> ws_;
    beast::flat_buffer requestBuffer_;
    http::request<http::string_body> request_;
    beast::flat_buffer messageBuffer_;
    std::deque<Outgoing> writes_;  // the front one is being written
    bool closeQueued_ = false;
    bool closeStarted_ = false;
    bool ended_ = false;
};

WsTestServer::WsTestServer(WsServerOptions options)
    : options_(std::move(options)), acceptor_(io_), hooks_(std::make_shared<const Hooks>())
{
    // With just one of the two files set, the server speaks plain ws.
    if (!options_.certificateChainFile.empty() && !options_.privateKeyFile.empty()) {
        tls_.emplace(asio::ssl::context::tls_server);
        tls_->use_certificate_chain_file(options_.certificateChainFile);
        tls_->use_private_key_file(options_.privateKeyFile, asio::ssl::context::pem);
    }
    const Tcp::endpoint endpoint(asio::ip::make_address(options_.bindAddress), options_.port);
    acceptor_.open(endpoint.protocol());
    acceptor_.set_option(Tcp::acceptor::reuse_address(true));
    acceptor_.bind(endpoint);
    acceptor_.listen();
    // Asked after the bind, since with port 0 the system picks the number then.
    port_ = acceptor_.local_endpoint().port();
    // An accept must be pending before the thread starts: run() returns at once when the context
    // has no work.
    Accept();
    thread_ = std::thread([this] { io_.run(); });
}

WsTestServer::~WsTestServer()
{
    // Posted because the acceptor and the connections are used on the I/O thread. Closing the
    // acceptor fails the pending accept, whose handler then starts no other.
    asio::post(io_, [this] {
        error_code ignored;
        acceptor_.close(ignored);
        for (const auto& [id, connection] : std::map(connections_)) {
            connection->Drop();
        }
    });
    // run() returns once every connection has ended.
    thread_.join();
}

std::string WsTestServer::Url() const { return Url(options_.bindAddress); }

std::string WsTestServer::Url(const std::string& host) const
{
    return fmt::format("{}://{}:{}/", tls_ ? "wss" : "ws", host, port_);
}

void WsTestServer::SetHooks(Hooks hooks)
{
    std::lock_guard lock(mutex_);
    // A new set replaces the old one instead of changing it, so a running hook keeps the set it
    // was taken from.
    hooks_ = std::make_shared<const Hooks>(std::move(hooks));
}

void WsTestServer::Send(int32_t connectionId, std::vector<uint8_t> message)
{
    // The id is looked up when the task runs, so a connection that has ended by then is skipped.
    // The lambda is mutable so that the message can be moved on.
    asio::post(io_, [this, connectionId, message = std::move(message)]() mutable {
        WithConnection(connectionId, [&message](Connection& connection) { connection.Send(std::move(message)); });
    });
}

void WsTestServer::CloseAll(uint16_t code, std::string reason)
{
    asio::post(io_, [this, code, reason = std::move(reason)] {
        for (const auto& [id, connection] : connections_) {
            connection->Close(code, reason);
        }
    });
}

void WsTestServer::Drop(int32_t connectionId)
{
    asio::post(io_, [this, connectionId] {
        WithConnection(connectionId, [](Connection& connection) { connection.Drop(); });
    });
}

void WsTestServer::DropConnections()
{
    asio::post(io_, [this] {
        // Drop only closes sockets. The entries are erased later, by the handlers, so the map does
        // not change during this loop.
        for (const auto& [id, connection] : connections_) {
            connection->Drop();
        }
    });
}

std::vector<std::string> WsTestServer::OfferedSubProtocols() const
{
    std::lock_guard lock(mutex_);
    return offeredProtocols_;
}

std::vector<uint16_t> WsTestServer::ClientCloseCodes() const
{
    std::lock_guard lock(mutex_);
    return clientCloseCodes_;
}

void WsTestServer::Accept()
{
    acceptor_.async_accept([this](const error_code& error, Tcp::socket socket) {
        if (error) {
            return;  // closed
        }
        OnAccepted(std::move(socket));
        Accept();
    });
}

void WsTestServer::OnAccepted(Tcp::socket socket)
{
    // Counted at the TCP level: live_ falls again in OnEnded even if the upgrade fails, while
    // opened_ rises only after a successful accept.
    ++accepted_;
    ++live_;
    error_code ignored;
    socket.set_option(Tcp::no_delay(true), ignored);
    const int32_t id = nextConnectionId_++;
    std::shared_ptr<Connection> connection;
    if (tls_) {
        using TlsConnection = BasicConnection<beast::ssl_stream<beast::tcp_stream>>;
        connection = std::make_shared<TlsConnection>(*this, id, std::move(socket), *tls_);
    } else {
        connection = std::make_shared<BasicConnection<beast::tcp_stream>>(*this, id, std::move(socket));
    }
    connections_[id] = connection;
    connection->Start();
}

void WsTestServer::OnUpgradeRequest(std::string offeredProtocols)
{
    std::lock_guard lock(mutex_);
    offeredProtocols_.push_back(std::move(offeredProtocols));
}

void WsTestServer::OnOpened(const std::shared_ptr<Connection>& connection)
{
    ++opened_;
    const std::shared_ptr<const Hooks> hooks = CurrentHooks();
    if (hooks->onOpen) {
        hooks->onOpen(connection->id);
    }
}

void WsTestServer::OnMessage(const std::shared_ptr<Connection>& connection, std::span<const uint8_t> message)
{
    ++messages_;
    const std::shared_ptr<const Hooks> hooks = CurrentHooks();
    if (hooks->onMessage) {
        hooks->onMessage(connection->id, message);
    } else {
        // Already on the I/O thread, so nothing is posted. The bytes are copied because the read
        // buffer is emptied while the write may still be running.
        connection->Send({message.begin(), message.end()});
    }
}

void WsTestServer::OnEnded(const std::shared_ptr<Connection>& connection, std::optional<uint16_t> clientCloseCode)
{
    // The caller's shared_ptr keeps the connection alive past this erase. Later commands for the
    // id find nothing.
    connections_.erase(connection->id);
    --live_;
    if (clientCloseCode) {
        std::lock_guard lock(mutex_);
        clientCloseCodes_.push_back(*clientCloseCode);
    }
    const std::shared_ptr<const Hooks> hooks = CurrentHooks();
    if (connection->opened && hooks->onClosed) {
        hooks->onClosed(connection->id);
    }
}

std::shared_ptr<const WsTestServer::Hooks> WsTestServer::CurrentHooks() const
{
    // Returning a shared_ptr copy releases the lock before the hook runs, so a hook can call the
    // methods that lock mutex_.
    std::lock_guard lock(mutex_);
    return hooks_;
}

void WsTestServer::WithConnection(int32_t connectionId, const std::function<void(Connection&)>& action)
{
    const auto found = connections_.find(connectionId);
    if (found != connections_.end()) {
        action(*found->second);
    }
}

}  // namespace Orvane::Network::Testing
