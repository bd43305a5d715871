/*
 * Runs a WebSocket connection on Boost.Beast without a thread of its own: each network step is
 * asynchronous and completes on io_, which advances only inside Poll, so event handlers run there.
 * The base WsClient keeps the state, the send queue and the handlers. It drives the transport
 * through StartConnect, StartWrite, StartClose and Abort, and the transport answers through
 * OnOpened, OnMessage, OnWritten, OnClosed and Fail. BeastClient supplies that transport as a
 * chain of resolve, TCP connect, optional TLS handshake, upgrade and read loop, in which each
 * completion starts the next step.
 */
#include "network/transport/ws_client.h"

#include <boost/asio/error.hpp>
#include <boost/asio/ip/address.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/ssl/error.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/core/tcp_stream.hpp>
#include <boost/beast/http/field.hpp>
#include <boost/beast/ssl/ssl_stream.hpp>
#include <boost/beast/websocket/rfc6455.hpp>
#include <boost/beast/websocket/ssl.hpp>
#include <boost/beast/websocket/stream.hpp>
#include <boost/system/system_error.hpp>

#include <fmt/format.h>

#include <algorithm>
#include <chrono>
#include <string_view>
#include <type_traits>
#include <utility>

#include "network/transport/socket_error.h"
#include "network/transport/tls_client_context.h"
#include "network/transport/uri.h"
#include "platform/core/exception_text.h"
#include "platform/core/log.h"

namespace Orvane::Network {
namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace websocket = beast::websocket;
namespace http = beast::http;
using Tcp = asio::ip::tcp;
using boost::system::error_code;

// A closing handshake that the peer does not answer is given up after this.
constexpr std::chrono::seconds CloseHandshakeTimeout{5};

// Where an address leads.
struct Target {
    bool secure = false;
    std::string host;
    uint16_t port = 0;
    std::string hostHeader;  // "host" or "host:port" when the port is not the scheme's default
    std::string path;        // the request target: path and query, "/" at least
};

// A request target goes into the request line as it stands, so it must not
// hold blanks or control characters (which could end the line early and
// add header lines of the address's choosing).
bool IsSafeRequestTarget(std::string_view path)
{
    return std::none_of(path.begin(), path.end(), [](char c) {
        // Where char is signed, bytes from 0x80 up would be negative and count as control
        // characters without this cast.
        const auto byte = static_cast<unsigned char>(c);
        return byte <= 0x20 || byte == 0x7F;
    });
}

std::optional<Target> ParseTarget(const std::string& address)
{
    const std::optional<Uri> uri = Uri::TryParse(address);
    if (!uri || (uri->Scheme() != "ws" && uri->Scheme() != "wss") || uri->Host().empty() || uri->Port() <= 0) {
        return std::nullopt;
    }
    Target target;
    target.secure = uri->Scheme() == "wss";
    target.host = uri->Host();
    target.port = static_cast<uint16_t>(uri->Port());
    const uint16_t defaultPort = target.secure ? 443 : 80;
    target.hostHeader = target.port == defaultPort ? target.host : fmt::format("{}:{}", target.host, target.port);

    // The part after the authority, without a fragment.
    const std::string& text = uri->ToString();
    // A host was found, so "//" is present, and its first occurrence is the one behind the scheme,
    // which cannot hold a slash.
    const size_t authority = text.find("//") + 2;
    const size_t rest = text.find_first_of("/?#", authority);
    std::string path = rest == std::string::npos ? std::string() : text.substr(rest);
    path = path.substr(0, path.find('#'));
    if (path.empty() || path.front() == '?') {
        path.insert(0, "/");
    }
    if (!IsSafeRequestTarget(path)) {
        return std::nullopt;
    }
    target.path = std::move(path);
    return target;
}

std::string JoinProtocols(const std::vector<std::string>& protocols)
{
    // {"binary", "base64"} becomes "binary, base64", the list form the sub-protocol header takes.
    std::string joined;
    for (const std::string& protocol : protocols) {
        if (!joined.empty()) {
            joined += ", ";
        }
        joined += protocol;
    }
    return joined;
}

// A socket error in the library's numbering where there is one (refusals,
// resets, resolution), else the library error itself.
std::exception_ptr ErrorOf(const error_code& error)
{
    if (SocketErrorFromErrorCode(error) != SocketError::Unknown) {
        return std::make_exception_ptr(SocketException::FromErrorCode(error));
    }
    return std::make_exception_ptr(boost::system::system_error(error));
}

bool IsIpLiteral(const std::string& host)
{
    error_code error;
    // This overload reports failure through the error code instead of throwing, so a host name is
    // simply no literal.
    asio::ip::make_address(host, error);
    return !error;
}

// The transport steps over one stream type: websocket::stream over a plain
// TCP stream, or over a TLS stream.
template <class NextLayer>
class BeastClient final : public WsClient {
public:
    // Selects the TLS branches at compile time. They call members that a plain TCP stream does not
    // have, so they must be discarded there, not just skipped.
    static constexpr bool IsTls = !std::is_same_v<NextLayer, beast::tcp_stream>;

    BeastClient(std::string address, std::vector<std::string> subProtocols, Options options,
                std::optional<Target> target)
        : WsClient(std::move(address), std::move(subProtocols), std::move(options)),
          target_(std::move(target)),
          resolver_(io_)
    {
    }

    ~BeastClient() override
    {
        // Before the io_context goes: pending steps only complete there.
        ws_.reset();
    }

private:
    std::weak_ptr<BeastClient> Weak()
    {
        return std::static_pointer_cast<BeastClient>(shared_from_this());
    }

    // A step's completion handler taking `Results`: it runs the step on
    // the client while the client lives and is not Closed (what completes
    // after that is an echo of the end).
    template <class... Results, class Step>
    auto Guarded(Step step)
    {
        // The reference is weak, so a pending step does not keep a dropped client alive; locking
        // it holds the client for as long as the step runs.
        return [weak = Weak(), step = std::move(step)](Results... results) {
            if (const std::shared_ptr<BeastClient> self = weak.lock()) {
                if (self->readyState() != ReadyState::Closed) {
                    step(*self, std::move(results)...);
                }
            }
        };
    }

    // Failures found before any I/O are raised by the next Poll, never from
    // inside Connect.
    void FailLater(std::string message, std::exception_ptr exception)
    {
        asio::post(io_, Guarded<>([message = std::move(message), exception](BeastClient& self) {
            self.Fail(message, exception);
        }));
    }

    void StartConnect() override
    {
        if (!target_) {
            FailLater(fmt::format("The address \"{}\" is not a ws:// or wss:// URL.", address_), nullptr);
            return;
        }
        if constexpr (IsTls) {
            try {
                // Throws when the context cannot be set up with the extra roots. The failure then
                // takes the same way as a network error, through the error and close events, and
                // current_exception has to be taken inside the catch block.
                tls_ = std::make_shared<TlsClientContext>(options_.additionalTrustedRoots);
            } catch (const TlsException& error) {
                FailLater(error.what(), std::current_exception());
                return;
            }
            ws_.emplace(io_, tls_->Native());
        } else {
            ws_.emplace(io_);
        }
        // A larger message fails the read with message_too_big, which FailWith turns into its own
        // close code.
        ws_->read_message_max(options_.maxMessageSize);
        ws_->binary(true);
        // One frame per message: the peer reassembles nothing.
        ws_->auto_fragment(false);
        if (!subProtocols_.empty()) {
            // The decorator runs when the upgrade request is built, after this method has
            // returned, so it owns the joined text.
            ws_->set_option(websocket::stream_base::decorator(
                [offer = JoinProtocols(subProtocols_)](websocket::request_type& request) {
                    request.set(http::field::sec_websocket_protocol, offer);
                }));
        }

        // An address literal needs no lookup and goes straight to the TCP step, as a list with one
        // entry.
        if (IsIpLiteral(target_->host)) {
            const Tcp::endpoint endpoint(asio::ip::make_address(target_->host), target_->port);
            ConnectTcp(std::vector<Tcp::endpoint>{endpoint});
            return;
        }
        using Endpoints = Tcp::resolver::results_type;
        resolver_.async_resolve(
            target_->host, std::to_string(target_->port),
            Guarded<error_code, Endpoints>([](BeastClient& self, error_code error, Endpoints found) {
                if (error) {
                    self.FailWith(error);
                    return;
                }
                self.ConnectTcp(found);
            }));
    }

    // Takes the resolver's results as well as the one-entry list. The endpoints are tried in turn
    // until one accepts, so an error here means that none did.
    template <class Endpoints>
    void ConnectTcp(const Endpoints& endpoints)
    {
        beast::get_lowest_layer(*ws_).async_connect(
            endpoints, Guarded<error_code, Tcp::endpoint>([](BeastClient& self, error_code error, Tcp::endpoint) {
                if (error) {
                    self.FailWith(error);
                    return;
                }
                error_code ignored;
                // Small messages go out at once instead of being held back to be merged. A failure
                // costs only latency, so it is ignored.
                beast::get_lowest_layer(*self.ws_).socket().set_option(Tcp::no_delay(true), ignored);
                self.SecureChannel();
            }));
    }

    void SecureChannel()
    {
        if constexpr (IsTls) {
            SSL* ssl = ws_->next_layer().native_handle();
            // The handshake works from the SSL object, so its setup for this host has to be done
            // before the handshake starts.
            TlsClientContext::PrepareConnection(ssl, target_->host);
            ws_->next_layer().async_handshake(
                asio::ssl::stream_base::client, Guarded<error_code>([](BeastClient& self, error_code error) {
                    if (error) {
                        // Taken before Fail, which closes the stream this SSL object belongs to.
                        const std::string failure = TlsClientContext::DescribeFailure(
                            self.ws_->next_layer().native_handle(), self.target_->host, error);
                        self.Fail(failure, std::make_exception_ptr(TlsException(failure)));
                        return;
                    }
                    self.Upgrade();
                }));
        } else {
            Upgrade();
        }
    }

    void Upgrade()
    {
        // Beast fills response_ during the operation, so it is a member and not a local that would
        // be gone by the time the answer arrives.
        ws_->async_handshake(response_, target_->hostHeader, target_->path,
                             Guarded<error_code>([](BeastClient& self, error_code error) {
                                 if (error) {
                                     self.FailWith(error);
                                     return;
                                 }
                                 self.CheckProtocolAndOpen();
                             }));
    }

    void CheckProtocolAndOpen()
    {
        std::string chosen(response_[http::field::sec_websocket_protocol]);
        response_ = {};
        // A server that names no sub-protocol is accepted. One that names something else than what
        // was offered ends the connection before onOpen is raised; the comparison is exact,
        // including case.
        if (!chosen.empty() && std::find(subProtocols_.begin(), subProtocols_.end(), chosen) == subProtocols_.end()) {
            Fail(fmt::format("The server chose the sub-protocol \"{}\", which was not offered.", chosen), nullptr);
            return;
        }
        OnOpened(std::move(chosen));
        // The onOpen handler may have closed the client, or have thrown, which closes it too.
        // Reading starts only if it is still open.
        if (readyState() == ReadyState::Open) {
            Read();
        }
    }

    // Keeps one read pending at a time: each completion handles one whole message and then starts
    // the next read. Beast answers pings and the peer's close frame inside the read, and reports
    // the latter as error::closed.
    void Read()
    {
        ws_->async_read(readBuffer_, Guarded<error_code, size_t>([](BeastClient& self, error_code error, size_t) {
                            if (error == websocket::error::closed) {
                                self.ClosedByHandshake();
                                return;
                            }
                            if (error == asio::error::operation_aborted && self.readyState() == ReadyState::Closing) {
                                return;  // the closing handshake this side started reports the end
                            }
                            if (error) {
                                self.FailWith(error);
                                return;
                            }
                            const auto data = self.readBuffer_.cdata();
                            // The flat buffer holds the message in one piece, so a single span
                            // covers it. The span ends with the consume below, so a handler has to
                            // copy what it wants to keep.
                            self.OnMessage(std::span(static_cast<const uint8_t*>(data.data()), data.size()));
                            self.readBuffer_.consume(self.readBuffer_.size());
                            // Once closing, the closing handshake reads what is left.
                            if (self.readyState() == ReadyState::Open) {
                                self.Read();
                            }
                        }));
    }

    void StartWrite(std::span<const uint8_t> message) override
    {
        // The bytes are not copied here. They stay in the front entry of sendQueue_, which
        // OnWritten removes only after this write has completed.
        ws_->async_write(asio::buffer(message.data(), message.size()),
                         Guarded<error_code, size_t>([](BeastClient& self, error_code error, size_t) {
                             if (error) {
                                 self.FailWith(error);
                                 return;
                             }
                             self.OnWritten();
                         }));
    }

    void StartClose(uint16_t code, const std::string& reason) override
    {
        websocket::stream_base::timeout timeouts{};
        // This limit also covers the closing handshake. If the peer stays silent for 5 seconds,
        // async_close completes with an error, and FailWith ends the client instead of leaving it
        // in Closing.
        timeouts.handshake_timeout = CloseHandshakeTimeout;
        timeouts.idle_timeout = websocket::stream_base::none();
        timeouts.keep_alive_pings = false;
        ws_->set_option(timeouts);
        ws_->async_close(websocket::close_reason(static_cast<websocket::close_code>(code), reason),
                         Guarded<error_code>([](BeastClient& self, error_code error) {
                             if (error) {
                                 self.FailWith(error);
                                 return;
                             }
                             // Reached from the pending read or from this close, whichever sees
                             // the end first; Guarded drops the other, because the state is Closed
                             // by then.
                             self.ClosedByHandshake();
                         }));
    }

    // The callers set Closed first, so the cancelled steps still complete with an error, but
    // Guarded ignores them. It must work at any stage: during the lookup no socket is open yet,
    // and ws_ is empty when the address or the TLS setup failed.
    void Abort() override
    {
        resolver_.cancel();
        if (ws_) {
            beast::get_lowest_layer(*ws_).close();
        }
    }

    void ClosedByHandshake()
    {
        const websocket::close_reason& reason = ws_->reason();
        OnClosed(static_cast<uint16_t>(reason.code), std::string(reason.reason.data(), reason.reason.size()));
    }

    void FailWith(const error_code& error)
    {
        // Beast has sent the peer a close frame with 1009 already.
        const uint16_t code = error == websocket::error::message_too_big ? CloseTooBig : CloseAbnormal;
        // The message goes to onError as text, next to an exception that a caller can examine by
        // type.
        Fail(error.message(), ErrorOf(error), code);
    }

    // Empty for an address that did not parse. StartConnect checks this, and no later step is
    // reached without a target.
    const std::optional<Target> target_;
    // Referenced by the TLS stream: declared before it, so it outlives it.
    std::shared_ptr<TlsClientContext> tls_;
    Tcp::resolver resolver_;
    // Built in StartConnect and not in the constructor, since the TLS variant needs its context
    // first.
    std::optional<websocket::stream<NextLayer>> ws_;
    websocket::response_type response_;
    beast::flat_buffer readBuffer_;
};

using PlainClient = BeastClient<beast::tcp_stream>;
using TlsClient = BeastClient<beast::ssl_stream<beast::tcp_stream>>;

}  // namespace

std::shared_ptr<WsClient> WsClient::Create(std::string address, std::vector<std::string> subProtocols, Options options)
{
    std::optional<Target> target = ParseTarget(address);
    // An address that did not parse also gets a client, the plain one, so Create returns an object
    // in either case and the failure arrives as events.
    if (target && target->secure) {
        return std::make_shared<TlsClient>(std::move(address), std::move(subProtocols), std::move(options),
                                           std::move(target));
    }
    return std::make_shared<PlainClient>(std::move(address), std::move(subProtocols), std::move(options),
                                         std::move(target));
}

WsClient::WsClient(std::string address, std::vector<std::string> subProtocols, Options options)
    : address_(std::move(address)),
      subProtocols_(std::move(subProtocols)),
      options_(std::move(options)),
      handlers_(std::make_shared<const Handlers>())
{
}

WsClient::~WsClient() = default;

void WsClient::Subscribe(Handlers handlers) { handlers_ = std::make_shared<const Handlers>(std::move(handlers)); }

// An empty set takes the place of the old one, so handlers_ is not null and Raise can use it
// unchecked. An event already running keeps the set it began with.
void WsClient::Unsubscribe() { handlers_ = std::make_shared<const Handlers>(); }

void WsClient::Connect()
{
    // A second Connect does nothing, and neither does one after Close, which has already set the
    // state to Closed.
    if (connectStarted_ || readyState_ != ReadyState::Connecting) {
        return;
    }
    connectStarted_ = true;
    StartConnect();
}

bool WsClient::Send(std::span<const uint8_t> message)
{
    if (readyState_ != ReadyState::Open) {
        return false;
    }
    sendQueue_.emplace_back(message.begin(), message.end());
    // Beast allows one write at a time. A size of 1 means that none is running, so this message
    // starts one; otherwise OnWritten reaches it later. Of A, B and C sent in a row, only A starts
    // here, and B follows once A is written.
    if (sendQueue_.size() == 1) {
        StartWrite(sendQueue_.front());
    }
    return true;
}

void WsClient::Close(uint16_t code, std::string reason)
{
    switch (readyState_) {
    case ReadyState::Connecting:
        // Set before Abort, so that the cancelled connect steps are ignored and not reported as
        // failures.
        readyState_ = ReadyState::Closed;
        if (connectStarted_) {
            Abort();
            // Posted without Guarded, which would drop it because the state is Closed. The owner
            // thus gets onClose from the next Poll and not inside its own Close call; a client
            // that never began to connect raises nothing.
            asio::post(io_, [weak = weak_from_this()] {
                if (const std::shared_ptr<WsClient> self = weak.lock()) {
                    self->Raise([](const Handlers& handlers) {
                        if (handlers.onClose) handlers.onClose({CloseAbnormal, {}});
                    });
                }
            });
        }
        return;
    case ReadyState::Open:
        readyState_ = ReadyState::Closing;
        // Messages already accepted by Send go out first. With a write still running, the close
        // waits in pendingClose_ until OnWritten has emptied the queue.
        if (sendQueue_.empty()) {
            StartClose(code, reason);
        } else {
            pendingClose_ = CloseEventArgs{code, std::move(reason)};
        }
        return;
    // A repeated Close changes nothing; its code and reason are dropped.
    case ReadyState::Closing:
    case ReadyState::Closed: return;
    }
}

void WsClient::Poll()
{
    // A handler that calls Poll again returns at once, so events do not nest inside one another.
    if (polling_) {
        return;
    }
    // Dropped by its owner inside an event, the client lives until here and
    // runs nothing more: once this is the last reference, nobody listens.
    const std::shared_ptr<WsClient> keepAlive = shared_from_this();
    polling_ = true;
    // An io_context that runs out of work stops itself and runs nothing more until it is
    // restarted, even if new steps have been started since.
    if (io_.stopped()) {
        io_.restart();
    }
    while (io_.poll_one() > 0 && keepAlive.use_count() > 1) {
    }
    polling_ = false;
}

void WsClient::OnOpened(std::string chosenProtocol)
{
    if (readyState_ != ReadyState::Connecting) {
        return;
    }
    readyState_ = ReadyState::Open;
    protocol_ = std::move(chosenProtocol);
    Raise([](const Handlers& handlers) {
        if (handlers.onOpen) handlers.onOpen();
    });
}

void WsClient::OnMessage(std::span<const uint8_t> message)
{
    // Messages that still arrive while the client is closing are dropped.
    if (readyState_ != ReadyState::Open) {
        return;
    }
    Raise([message](const Handlers& handlers) {
        if (handlers.onMessage) handlers.onMessage(message);
    });
}

void WsClient::OnWritten()
{
    // The finished message is removed only now, because the write was reading from it.
    sendQueue_.pop_front();
    if (!sendQueue_.empty()) {
        StartWrite(sendQueue_.front());
    } else if (pendingClose_) {
        // The exchange empties pendingClose_, so the delayed close starts only once.
        const CloseEventArgs close = *std::exchange(pendingClose_, std::nullopt);
        StartClose(close.code, close.reason);
    }
}

void WsClient::OnClosed(uint16_t code, const std::string& reason)
{
    if (readyState_ == ReadyState::Closed) {
        return;
    }
    // Beast gives code 0 when the peer's close frame carried none.
    Finish({code == 0 ? CloseNoStatus : code, reason});
}

void WsClient::Fail(std::string message, std::exception_ptr exception, uint16_t closeCode)
{
    if (readyState_ == ReadyState::Closed) {
        return;
    }
    // Closed before the handlers run, so a Send from inside them is refused and a Close does
    // nothing.
    readyState_ = ReadyState::Closed;
    Abort();
    Raise([&](const Handlers& handlers) {
        if (handlers.onError) handlers.onError({std::move(message), exception});
    });
    // Raised after onError, an order WebSocket relies on to put both details into one exception.
    // The handlers are looked up again, so an onError handler that unsubscribes gets no close
    // event.
    Raise([closeCode](const Handlers& handlers) {
        if (handlers.onClose) handlers.onClose({closeCode, {}});
    });
}

void WsClient::Finish(CloseEventArgs args)
{
    readyState_ = ReadyState::Closed;
    Abort();
    Raise([&args](const Handlers& handlers) {
        if (handlers.onClose) handlers.onClose(args);
    });
}

// Keeps an exception from a handler out of the io_context and out of Poll. It is logged, and an
// open client is closed with CloseInternalError; in OnError and OnClose events the state is
// already Closed, so only the log entry remains.
template <class Call>
void WsClient::Raise(const Call& call)
{
    // The handlers this event began with, even if it unsubscribes them.
    const std::shared_ptr<const Handlers> handlers = handlers_;
    try {
        call(*handlers);
    } catch (...) {
        Engine::Log::Error(fmt::format("WebSocket {} event handler failed, closing with {}: {}", address_,
                                       CloseInternalError, Engine::DescribeCurrentException()));
        Close(CloseInternalError);
    }
}

}  // namespace Orvane::Network
