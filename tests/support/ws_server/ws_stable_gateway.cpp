/*
 * Couples each opened WebSocket connection of the front server to a TCP connection of its own on
 * the backend. The front's hooks create, feed and close one Relay per connection id: client
 * messages are queued and written in order, and backend bytes return through a read loop that
 * holds the first ones until the reply is whole. Relay sockets use the front's io_context, so
 * hooks and socket handlers share one thread and need no lock. The map and the pending handlers
 * own a relay together.
 */
#include "tests/support/ws_server/ws_stable_gateway.h"

#include <boost/asio/buffer.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/write.hpp>

#include <array>
#include <deque>
#include <vector>

namespace Orvane::Network::Testing {
namespace {

namespace asio = boost::asio;
using boost::system::error_code;
using Tcp = asio::ip::tcp;

// Upper bound of one read, and so of one message once the reply has gone out: 100,000 bytes from
// the backend reach the client as at least two messages.
constexpr size_t ReadSize = 64 * 1024;

// A handshake message: a big-endian uint16 byte count, then the text.
constexpr size_t HandshakeCountSize = 2;

}  // namespace

// One WebSocket connection's link to the stable server. Front I/O thread.
class WsStableGateway::Relay : public std::enable_shared_from_this<Relay> {
public:
    Relay(WsTestServer& front, int32_t connectionId)
        : front_(front), connectionId_(connectionId), socket_(front.Io())
    {
    }

    void Start(uint16_t backendPort)
    {
        socket_.async_connect({asio::ip::make_address("127.0.0.1"), backendPort},
                              [self = shared_from_this()](const error_code& error) {
                                  if (error) {
                                      self->EndFront();
                                      return;
                                  }
                                  error_code ignored;
                                  self->socket_.set_option(Tcp::no_delay(true), ignored);
                                  self->connected_ = true;
                                  // ToBackend starts no write before connected_ is set, so
                                  // messages that came in during the connect are still queued.
                                  // This writes the first, and its handler goes on with the rest.
                                  self->WriteNext();
                                  self->Read();
                              });
    }

    void ToBackend(std::span<const uint8_t> message)
    {
        // Copied because the span points into the front's read buffer, which is emptied after the
        // hook. Size 1 after the insert means no write is running; otherwise the running write's
        // handler takes the next entry, so two writes never overlap.
        toBackend_.emplace_back(message.begin(), message.end());
        if (connected_ && toBackend_.size() == 1) {
            WriteNext();
        }
    }

    // The WebSocket side ended.
    void Close()
    {
        // Set before the socket closes: the aborted read still reaches EndFront, which then leaves
        // the already ended front connection alone.
        closed_ = true;
        error_code ignored;
        socket_.close(ignored);
    }

private:
    void WriteNext()
    {
        if (toBackend_.empty()) {
            return;
        }
        asio::async_write(socket_, asio::buffer(toBackend_.front()),
                          [self = shared_from_this()](const error_code& error, size_t) {
                              if (error) {
                                  return;  // the read fails too and ends the front
                              }
                              // Removed only after its write, since the buffer points into the
                              // entry. After an error it stays, so ToBackend never sees size 1
                              // again and starts no more writes.
                              self->toBackend_.pop_front();
                              self->WriteNext();
                          });
    }

    void Read()
    {
        socket_.async_read_some(asio::buffer(readBuffer_),
                                [self = shared_from_this()](const error_code& error, size_t n) {
                                    if (error) {
                                        self->EndFront();
                                        return;
                                    }
                                    self->Forward(std::span(self->readBuffer_.data(), n));
                                    self->Read();
                                });
    }

    void Forward(std::span<const uint8_t> bytes)
    {
        if (replyForwarded_) {
            front_.Send(connectionId_, {bytes.begin(), bytes.end()});
            return;
        }
        reply_.insert(reply_.end(), bytes.begin(), bytes.end());
        if (reply_.size() < HandshakeCountSize) {
            return;
        }
        // Bytes 0x01 0x02 give 258, so the reply is whole at 260 bytes. If 300 have been collected
        // by then, all 300 go out as one message.
        const size_t count = (size_t{reply_[0]} << 8) | reply_[1];
        if (reply_.size() >= HandshakeCountSize + count) {
            replyForwarded_ = true;
            front_.Send(connectionId_, std::exchange(reply_, {}));
        }
    }

    // The stable server dropped this connection: so does the front, without
    // a closing handshake.
    void EndFront()
    {
        if (!closed_) {
            front_.Drop(connectionId_);
        }
    }

    WsTestServer& front_;
    const int32_t connectionId_;
    Tcp::socket socket_;
    bool connected_ = false;
    bool closed_ = false;
    std::deque<std::vector<uint8_t>> toBackend_;  // the front one is being written
    std::array<uint8_t, ReadSize> readBuffer_{};
    std::vector<uint8_t> reply_;
    bool replyForwarded_ = false;
};

WsStableGateway::WsStableGateway(WsServerOptions front, StableServerOptions backend)
    : backend_(std::move(backend)), front_(std::make_unique<WsTestServer>(std::move(front)))
{
    // The server is captured, not read from front_: while it is being
    // destroyed, front_ is already empty.
    front_->SetHooks({
        .onOpen = [this, server = front_.get()](int32_t connectionId) { OnOpen(*server, connectionId); },
        .onMessage = [this](int32_t connectionId, std::span<const uint8_t> bytes) { OnMessage(connectionId, bytes); },
        .onClosed = [this](int32_t connectionId) { OnClosed(connectionId); },
    });
}

// The join also waits for the relays' aborted handlers, as their sockets share the front's
// io_context.
WsStableGateway::~WsStableGateway()
{
    // Ends every connection (and its relay) and joins the front's thread
    // while the relays can still be reached.
    front_.reset();
}

void WsStableGateway::OnOpen(WsTestServer& front, int32_t connectionId)
{
    auto relay = std::make_shared<Relay>(front, connectionId);
    relays_[connectionId] = relay;
    relay->Start(backend_.Port());
}

void WsStableGateway::OnMessage(int32_t connectionId, std::span<const uint8_t> message)
{
    const auto found = relays_.find(connectionId);
    if (found != relays_.end()) {
        found->second->ToBackend(message);
    }
}

void WsStableGateway::OnClosed(int32_t connectionId)
{
    const auto found = relays_.find(connectionId);
    if (found != relays_.end()) {
        // Closing makes the pending operations fail. Their handlers still hold the relay, so
        // erasing the entry does not free it under them.
        found->second->Close();
        relays_.erase(found);
    }
}

}  // namespace Orvane::Network::Testing
