/*
 * Runs the server side of the stable connection on one I/O thread. Accept wraps each socket in a
 * Link, ReadRequest reads its handshake text, OnRequest answers it as a connect or a reconnect,
 * and ReadStream and OnStreamBytes then alternate until a read fails and OnLinkClosed removes the
 * link. A Session outlives its links: it keeps the ciphers, byte counts and resend buffer, so that
 * a reconnect can attach a new link and continue the stream. The mutex guards sessions and links,
 * while socket work is dispatched to the I/O thread.
 */
#include "demo/stable_server/stable_server.h"

#include <boost/asio/buffer.hpp>
#include <boost/asio/dispatch.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/read.hpp>
#include <boost/asio/ssl/stream.hpp>
#include <boost/asio/write.hpp>

#include <fmt/format.h>

#include <algorithm>
#include <deque>
#include <stdexcept>

#include "network/bytes/byte_buffer.h"
#include "network/stable/dh64.h"
#include "network/stable/handshake_text.h"
#include "network/stable/loop_buffer.h"
#include "network/stable/rc4.h"
#include "network/stable/stable_connection.h"

namespace Orvane::Network::Testing {
namespace {

namespace asio = boost::asio;
using boost::system::error_code;
using Tcp = asio::ip::tcp;
using Status = StableConnection::ReconnectStatus;

// Upper bound of one stream read; a longer burst arrives in several OnStreamBytes calls.
constexpr size_t StreamReadSize = 64 * 1024;
constexpr uint32_t OverReportedBytes = 1000;

// Builds one handshake reply with its length prefix. The two extra bytes of capacity match the
// prefix size that ReadRequest expects from the client, and copying from head to tail takes just
// the bytes written.
std::vector<uint8_t> Framed(std::string_view text)
{
    Orvane::ByteToolkit::ByteBuffer buffer(static_cast<int32_t>(text.size()) + 2,
                                           Orvane::ByteToolkit::Endianness::Little);
    StableConnection::WriteString(buffer, text);
    return {buffer.array.Data() + buffer.head, buffer.array.Data() + buffer.tail};
}

std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    for (std::string_view line : HandshakeText::SplitLines(text)) {
        lines.emplace_back(line);
    }
    return lines;
}

// Tests by parsing and dropping the value. OnRequest uses it to tell a reconnect, whose second
// line is an index, from a connect, whose second line is a key.
bool IsNumber(const std::string& text)
{
    try {
        HandshakeText::ParseInt32(text);
        return true;
    } catch (const std::runtime_error&) {
        return false;
    }
}

}  // namespace

// One client connection. Reads and writes run on the server's I/O thread;
// writes go out whole and in the order queued.
class StableServer::Link : public std::enable_shared_from_this<Link> {
public:
    using ReadHandler = std::function<void(const error_code&, std::span<uint8_t>)>;

    virtual ~Link() = default;
    // The TLS server handshake; done(error) at once for plain TCP.
    virtual void Start(std::function<void(const error_code&)> done) = 0;
    // Both reads share one buffer, so a link may have one read in flight at a time, and the span
    // given to the handler is valid only until the next read starts.
    virtual void ReadExactly(size_t count, ReadHandler handler) = 0;
    virtual void ReadSome(ReadHandler handler) = 0;
    virtual void Write(std::vector<uint8_t> bytes) = 0;
    virtual void Close() = 0;

    int32_t sessionId = 0;  // guarded by the server's mutex
};

// One implementation for the plain socket and the TLS stream. Each pending operation captures a
// shared pointer to the link, which keeps the stream and its buffers alive until the completion
// handler has run.
template <class Stream>
class StableServer::AsioLink final : public Link {
public:
    template <class... Args>
    explicit AsioLink(Args&&... args) : stream_(std::forward<Args>(args)...)
    {
    }

    void Start(std::function<void(const error_code&)> done) override
    {
        if constexpr (std::is_same_v<Stream, Tcp::socket>) {
            done(error_code());
        } else {
            stream_.async_handshake(asio::ssl::stream_base::server,
                                    [self = shared_from_this(), done](const error_code& error) { done(error); });
        }
    }

    void ReadExactly(size_t count, ReadHandler handler) override
    {
        buffer_.resize(count);
        asio::async_read(stream_, asio::buffer(buffer_),
                         [self = Self(), handler](const error_code& error, size_t n) {
                             handler(error, std::span(self->buffer_.data(), n));
                         });
    }

    void ReadSome(ReadHandler handler) override
    {
        buffer_.resize(StreamReadSize);
        stream_.async_read_some(asio::buffer(buffer_), [self = Self(), handler](const error_code& error, size_t n) {
            handler(error, std::span(self->buffer_.data(), n));
        });
    }

    void Write(std::vector<uint8_t> bytes) override
    {
        // Runs inline on the I/O thread and is posted from other threads, so writes_ and
        // socketClosed_ are touched by that one thread and need no lock.
        asio::dispatch(stream_.get_executor(), [self = Self(), bytes = std::move(bytes)]() mutable {
            if (self->socketClosed_) {
                return;
            }
            self->writes_.push_back(std::move(bytes));
            // A size of one means nothing was in flight, so the write starts here. Otherwise the
            // completion of the current write picks up the next entry; two overlapping async_write
            // calls on one stream could mix their bytes.
            if (self->writes_.size() == 1) {
                self->WriteFront();
            }
        });
    }

    void Close() override
    {
        // Closing aborts the pending read, whose handler then reaches OnLinkClosed. That calls
        // Close again, so the flag makes repeated calls harmless.
        asio::dispatch(stream_.get_executor(), [self = Self()] {
            if (self->socketClosed_) {
                return;
            }
            self->socketClosed_ = true;
            error_code ignored;
            // lowest_layer() is the TCP socket for both stream types; a TLS connection ends
            // without a TLS shutdown exchange.
            self->stream_.lowest_layer().shutdown(Tcp::socket::shutdown_both, ignored);
            self->stream_.lowest_layer().close(ignored);
        });
    }

private:
    std::shared_ptr<AsioLink> Self() { return std::static_pointer_cast<AsioLink>(shared_from_this()); }

    void WriteFront()
    {
        // The front entry stays in the deque until completion because async_write reads its
        // memory. Appending to a deque does not move existing elements, so Write may queue more
        // meanwhile.
        asio::async_write(stream_, asio::buffer(writes_.front()), [self = Self()](const error_code& error, size_t) {
            self->writes_.pop_front();
            if (error) {
                // Nothing more can go out on this connection. Stream bytes dropped here are also
                // in the session's resend buffer, from which a reconnect can replay them.
                self->writes_.clear();
            } else if (!self->writes_.empty()) {
                self->WriteFront();
            }
        });
    }

    Stream stream_;
    std::vector<uint8_t> buffer_;
    std::deque<std::vector<uint8_t>> writes_;  // the front one is being written
    bool socketClosed_ = false;
};

// What survives a lost connection. The ciphers and the two lengths must advance together, once per
// stream byte, or the client and server keystreams no longer line up after a reconnect.
struct StableServer::Session {
    explicit Session(int32_t bufferLength) : resend(bufferLength) {}

    int32_t id = 0;
    uint64_t secret = 0;
    std::optional<RC4> fromClient;
    std::optional<RC4> toClient;
    uint32_t receivedLength = 0;
    uint32_t sentLength = 0;
    LoopBuffer resend;
    // Starts at 0, so the first reconnect needs an index of at least 1.
    int32_t lastReconnectIndex = 0;
    // Null while the client is away; Send then only buffers and counts.
    std::shared_ptr<Link> link;
};

StableServer::StableServer(StableServerOptions options)
    : options_(std::move(options)), acceptor_(io_)
{
    if (!options_.certificateChainFile.empty() && !options_.privateKeyFile.empty()) {
        tls_.emplace(asio::ssl::context::tls_server);
        tls_->use_certificate_chain_file(options_.certificateChainFile);
        tls_->use_private_key_file(options_.privateKeyFile, asio::ssl::context::pem);
    }
    const Tcp::endpoint endpoint(asio::ip::make_address("127.0.0.1"), options_.port);
    acceptor_.open(endpoint.protocol());
    acceptor_.set_option(Tcp::acceptor::reuse_address(true));
    acceptor_.bind(endpoint);
    acceptor_.listen();
    // Read back after bind, since a requested port of 0 is replaced by the one the system chose.
    port_ = acceptor_.local_endpoint().port();
    // Queued before the thread starts: run() returns at once when the context has no work.
    Accept();
    thread_ = std::thread([this] { io_.run(); });
}

StableServer::~StableServer()
{
    asio::post(io_, [this] {
        error_code ignored;
        acceptor_.close(ignored);
        std::lock_guard lock(mutex_);
        // Close runs inline here, but the aborted reads complete later, outside this loop.
        // OnLinkClosed therefore neither waits on the lock held here nor changes links_ during the
        // iteration.
        for (const std::shared_ptr<Link>& link : links_) {
            link->Close();
        }
    });
    // run() returns once the aborted operations have completed.
    thread_.join();
}

std::string StableServer::Address() const { return fmt::format("127.0.0.1:{}", port_); }

void StableServer::SetStreamHandler(StreamHandler handler)
{
    std::lock_guard lock(mutex_);
    handler_ = std::move(handler);
}

void StableServer::Send(int32_t sessionId, std::span<const uint8_t> bytes)
{
    std::lock_guard lock(mutex_);
    const auto found = sessions_.find(sessionId);
    if (found == sessions_.end() || bytes.empty()) {
        return;
    }
    Session& session = *found->second;
    // A copy, because Process encrypts in place. The resend buffer keeps the encrypted form:
    // encrypting again for a replay would use a later part of the keystream, which the client
    // could not decrypt.
    std::vector<uint8_t> encrypted(bytes.begin(), bytes.end());
    session.toClient->Process(encrypted);
    session.resend.Write(encrypted);
    // Counts bytes even without a connection. After 100 sent bytes, a 10-byte Send while the
    // client is away gives 110, and the reconnect works out the missing 10 from that.
    session.sentLength += static_cast<uint32_t>(encrypted.size());
    if (session.link) {
        session.link->Write(std::move(encrypted));
    }
}

void StableServer::DropConnections()
{
    std::lock_guard lock(mutex_);
    for (const std::shared_ptr<Link>& link : links_) {
        link->Close();
    }
}

void StableServer::DropAfterReceiving(uint32_t bytes)
{
    std::lock_guard lock(mutex_);
    // One budget for the whole server, used up by the stream bytes of whichever sessions send
    // next. Zero is raised to 1, so the drop still waits for a byte.
    dropBudget_ = std::max(bytes, 1u);
}

int32_t StableServer::LiveConnections() const
{
    std::lock_guard lock(mutex_);
    // A link counts from accept until OnLinkClosed, so connections still in their handshake are
    // included.
    return static_cast<int32_t>(links_.size());
}

uint32_t StableServer::ReceivedLength(int32_t sessionId) const
{
    std::lock_guard lock(mutex_);
    const auto found = sessions_.find(sessionId);
    return found == sessions_.end() ? 0 : found->second->receivedLength;
}

uint32_t StableServer::SentLength(int32_t sessionId) const
{
    std::lock_guard lock(mutex_);
    const auto found = sessions_.find(sessionId);
    return found == sessions_.end() ? 0 : found->second->sentLength;
}

std::vector<int32_t> StableServer::SessionIds() const
{
    std::lock_guard lock(mutex_);
    std::vector<int32_t> ids;
    for (const auto& entry : sessions_) {
        ids.push_back(entry.first);
    }
    return ids;
}

void StableServer::Accept()
{
    acceptor_.async_accept([this](const error_code& error, Tcp::socket socket) {
        if (error) {
            return;  // closed
        }
        OnAccepted(std::move(socket));
        // Queues the next accept; one is outstanding at a time, and an error ends the chain.
        Accept();
    });
}

void StableServer::OnAccepted(Tcp::socket socket)
{
    ++accepted_;
    // Small handshake and game messages go out at once instead of waiting
    // for the peer's delayed ACK.
    error_code ignored;
    socket.set_option(Tcp::no_delay(true), ignored);
    std::shared_ptr<Link> link;
    if (tls_) {
        link = std::make_shared<AsioLink<asio::ssl::stream<Tcp::socket>>>(std::move(socket), *tls_);
    } else {
        link = std::make_shared<AsioLink<Tcp::socket>>(std::move(socket));
    }
    {
        // Registered before Start, so DropConnections and the destructor can also close a link
        // during its TLS handshake.
        std::lock_guard lock(mutex_);
        links_.push_back(link);
    }
    link->Start([this, link](const error_code& error) {
        if (error) {
            OnLinkClosed(link);
        } else {
            ReadRequest(link);
        }
    });
}

void StableServer::ReadRequest(const std::shared_ptr<Link>& link)
{
    link->ReadExactly(2, [this, link](const error_code& error, std::span<uint8_t> count) {
        if (error) {
            OnLinkClosed(link);
            return;
        }
        // The length is big-endian: bytes 1 and 44 give 300. It is computed before the next read,
        // which reuses the buffer behind count.
        const size_t length = (size_t{count[0]} << 8) | count[1];
        if (length == 0) {
            OnLinkClosed(link);
            return;
        }
        link->ReadExactly(length, [this, link](const error_code& error, std::span<uint8_t> text) {
            if (error) {
                OnLinkClosed(link);
                return;
            }
            OnRequest(link, std::string(text.begin(), text.end()));
        });
    });
}

void StableServer::OnRequest(const std::shared_ptr<Link>& link, const std::string& text)
{
    ++requests_;
    if (options_.fault == HandshakeFault::NeverAnswer) {
        ReadStream(link);  // notices the close
        return;
    }
    if (options_.fault == HandshakeFault::Garbage) {
        link->Write(Framed("garbage\n!"));
        ReadStream(link);
        return;
    }
    const std::vector<std::string> lines = Lines(text);
    try {
        // Connect and reconnect requests carry no type tag; the second line decides. Anything that
        // is not a number there is tried as a connect.
        if (lines.size() >= 2 && IsNumber(lines[1])) {
            AnswerReconnect(link, text, lines);
        } else {
            AnswerConnect(link, lines);
        }
    } catch (const std::exception&) {
        link->Write(Framed(fmt::format("0\n{}", static_cast<int32_t>(Status::MalformedRequest))));
    }
    // Reading goes on after a refusal too, so that the client's close is noticed. Such a link
    // belongs to no session and its bytes are ignored.
    ReadStream(link);
}

void StableServer::AnswerConnect(const std::shared_ptr<Link>& link,
                                                 const std::vector<std::string>& lines)
{
    if (lines.size() != 4) {
        throw std::runtime_error("A connect request has four lines.");
    }
    const uint64_t clientKey = HandshakeText::DecodeKey(lines[1]);
    const uint64_t privateKey = DH64::PrivateKey();
    auto session = std::make_unique<Session>(options_.resendBufferLength);
    session->secret = DH64::Secret(privateKey, clientKey);
    // Both directions use the same key but separate cipher objects, so each keeps its own
    // keystream position.
    const std::array<uint8_t, 32> key = StableConnection::GenerateRC4Key(session->secret);
    session->fromClient.emplace(key);
    session->toClient.emplace(key);
    session->link = link;

    std::lock_guard lock(mutex_);
    session->id = nextSessionId_++;
    link->sessionId = session->id;
    // An override changes only what the client is told. The session secret above still comes from
    // the real private key, so a client using another public key derives a different secret.
    const uint64_t publicKey = options_.publicKeyOverride.value_or(DH64::PublicKey(privateKey));
    const std::string reply = fmt::format("{}\n{}", session->id, HandshakeText::EncodeKey(publicKey));
    // The reply text and the link's id are set first, because the move leaves session empty.
    sessions_[session->id] = std::move(session);
    ++connects_;
    // Queued under the lock, so no Send of the new session can go first.
    link->Write(Framed(reply));
}

void StableServer::AnswerReconnect(const std::shared_ptr<Link>& link, const std::string& text,
                                                   const std::vector<std::string>& lines)
{
    if (lines.size() != 4) {
        throw std::runtime_error("A reconnect request has four lines.");
    }
    const int32_t id = HandshakeText::ParseInt32(lines[0]);
    const int32_t index = HandshakeText::ParseInt32(lines[1]);
    const uint32_t clientReceived = HandshakeText::ParseUInt32(lines[2]);
    const uint64_t mac = HandshakeText::DecodeKey(lines[3]);
    // The MAC covers all text before the last line, including the newline: for "7\n2\n500\nMAC"
    // that is "7\n2\n500\n".
    const std::string signedLines = text.substr(0, text.size() - lines[3].size());

    std::lock_guard lock(mutex_);
    const auto refuse = [&link](Status status) {
        link->Write(Framed(fmt::format("0\n{}", static_cast<int32_t>(status))));
    };
    const auto found = sessions_.find(id);
    if (found == sessions_.end()) {
        return refuse(Status::UserNotFound);
    }
    Session& session = *found->second;
    // Checked before any session state changes, so a request with a wrong MAC can neither use up
    // an index nor displace the current connection.
    if (StableConnection::ReconnectMac(signedLines, session.secret) != mac) {
        return refuse(Status::Unauthorized);
    }
    // Indexes must rise: after 3, another 3 is refused and 4 is accepted.
    if (index <= session.lastReconnectIndex) {
        return refuse(Status::IndexExpired);
    }
    // With 1000 sent and 900 received, 100 bytes are missing. A client claiming 1001 wraps the
    // unsigned result to 4294967295, which exceeds any buffer length and is refused below.
    const uint32_t missed = session.sentLength - clientReceived;
    if (missed > static_cast<uint32_t>(session.resend.Len())) {
        return refuse(Status::NotAcceptable);
    }
    session.lastReconnectIndex = index;
    // The old link's OnLinkClosed comes later, finds another link in the session and leaves it
    // attached.
    if (session.link && session.link != link) {
        session.link->Close();
    }
    session.link = link;
    link->sessionId = session.id;
    ++reconnects_;
    const uint32_t reported =
        options_.fault == HandshakeFault::OverReportReceived ? session.receivedLength + OverReportedBytes
                                                              : session.receivedLength;
    const int32_t status = options_.reconnectStatusOverride.value_or(static_cast<int32_t>(Status::OK));
    std::vector<uint8_t> reply = Framed(fmt::format("{}\n{}", reported, status));
    if (status == static_cast<int32_t>(Status::OK)) {
        // The client's first stream bytes after the reply continue exactly
        // where it stopped receiving.
        const std::vector<uint8_t> tail = session.resend.ReadLastBytes(missed);
        // The tail follows the framed reply without a frame of its own. It is already encrypted
        // and counted, so neither the cipher nor sentLength moves.
        reply.insert(reply.end(), tail.begin(), tail.end());
    }
    // Queued under the lock: the reply and the tail go before any later Send.
    link->Write(std::move(reply));
}

void StableServer::ReadStream(const std::shared_ptr<Link>& link)
{
    link->ReadSome([this, link](const error_code& error, std::span<uint8_t> bytes) {
        if (error) {
            OnLinkClosed(link);
            return;
        }
        OnStreamBytes(link, bytes);
    });
}

void StableServer::OnStreamBytes(const std::shared_ptr<Link>& link, std::span<uint8_t> bytes)
{
    StreamHandler handler;
    int32_t sessionId = 0;
    bool drop = false;
    {
        std::lock_guard lock(mutex_);
        const auto found = sessions_.find(link->sessionId);
        // Session ids start at 1, so a link whose handshake failed still has id 0 and finds
        // nothing.
        if (found == sessions_.end() || found->second->link != link) {
            // Not (or no longer) the connection of a session: ignore it.
            ReadStream(link);
            return;
        }
        Session& session = *found->second;
        // With a budget of 10, a 4-byte read leaves 6; of a following 20-byte read, 6 bytes are
        // processed and 14 discarded. Those 14 are neither decrypted nor counted, so the length
        // reported at reconnect makes the client send them again.
        if (dropBudget_) {
            if (*dropBudget_ <= bytes.size()) {
                bytes = bytes.first(*dropBudget_);
                dropBudget_.reset();
                drop = true;
            } else {
                *dropBudget_ -= static_cast<uint32_t>(bytes.size());
            }
        }
        session.fromClient->Process(bytes);
        session.receivedLength += static_cast<uint32_t>(bytes.size());
        handler = handler_;
        sessionId = session.id;
    }
    // Called after the lock is released, since Send takes the same non-recursive mutex. The span
    // points into the link's read buffer, which stays untouched until ReadStream below.
    if (handler) {
        handler(sessionId, bytes);
    }
    if (drop) {
        link->Close();
    }
    // Also needed after a drop: the read on the closed socket fails and leads to OnLinkClosed,
    // which removes the link.
    ReadStream(link);
}

void StableServer::OnLinkClosed(const std::shared_ptr<Link>& link)
{
    link->Close();
    std::lock_guard lock(mutex_);
    links_.erase(std::remove(links_.begin(), links_.end(), link), links_.end());
    const auto found = sessions_.find(link->sessionId);
    // Clears the session's link only if it is still this one; the session itself stays for a later
    // reconnect.
    if (found != sessions_.end() && found->second->link == link) {
        found->second->link.reset();
    }
}

}  // namespace Orvane::Network::Testing
