/*
 * Serves many UDP clients from one socket on one background thread, giving each endpoint that
 * opens with a SYN its own protocol peer. A receive handler and a timer keep re-arming themselves;
 * they pass datagrams and the clock to the peers, whose output goes straight back to the socket.
 * Commands are posted to that thread, while observers copy state under the mutex both sides share.
 * Each datagram with a whole header raises a change counter that wakes threads blocked in
 * WaitUntil.
 */
#include "tests/support/udp_server/udp_test_server.h"

#include <boost/asio/buffer.hpp>
#include <boost/asio/ip/address_v4.hpp>
#include <boost/asio/post.hpp>

#include <utility>

namespace Orvane::Network::Testing {
namespace {

using boost::asio::ip::udp;

constexpr auto TickInterval = std::chrono::milliseconds(5);
// Larger than the biggest UDP payload over IPv4 (65507 bytes), so a datagram is never cut short.
constexpr size_t MaxDatagram = 65536;

// Tokens that differ from the ids and from one another.
int32_t TokenFor(int32_t id) { return static_cast<int32_t>(static_cast<uint32_t>(id) * 2654435761u); }

}  // namespace

UdpTestServer::UdpTestServer(UdpServerBehaviour behaviour, uint16_t port)
    : behaviour_(std::move(behaviour)),
      socket_(io_, udp::endpoint(boost::asio::ip::address_v4::loopback(), port)),
      tick_(io_),
      port_(socket_.local_endpoint().port()),
      buffer_(MaxDatagram)
{
    // The socket is bound before the constructor returns, so a client's
    // first datagram is never refused.
    Receive();
    Tick();
    // The thread starts last: the pending receive and timer give run() work, without which it
    // would return at once.
    thread_ = std::thread([this] { io_.run(); });
}

UdpTestServer::~UdpTestServer()
{
    // Handlers use this object, so the thread must be joined before any member is destroyed;
    // stop() lets a running handler finish but starts no further ones.
    io_.stop();
    thread_.join();
}

std::string UdpTestServer::Address() const { return "127.0.0.1:" + std::to_string(port_); }

std::vector<ServerDatagram> UdpTestServer::Received() const
{
    std::lock_guard lock(mutex_);
    return received_;
}

int32_t UdpTestServer::CountReceived(uint8_t cmd) const
{
    std::lock_guard lock(mutex_);
    int32_t count = 0;
    for (const ServerDatagram& datagram : received_) {
        count += datagram.cmd == cmd ? 1 : 0;
    }
    return count;
}

std::vector<std::vector<uint8_t>> UdpTestServer::Messages() const
{
    std::lock_guard lock(mutex_);
    return messages_;
}

int32_t UdpTestServer::EstablishedCount() const
{
    std::lock_guard lock(mutex_);
    int32_t count = 0;
    for (const auto& [endpoint, peer] : peers_) {
        // Counts the present state, so a client drops out again once its session starts closing.
        count += peer->state() == UdpServerPeer::State::Established ? 1 : 0;
    }
    return count;
}

int32_t UdpTestServer::LastNewId() const
{
    std::lock_guard lock(mutex_);
    // The lookup cannot fail: lastClient_ is copied from a key of peers_, and peers are not erased
    // while the server runs.
    return lastClient_ ? peers_.at(*lastClient_)->NewId() : 0;
}

int32_t UdpTestServer::LastToken() const
{
    std::lock_guard lock(mutex_);
    return lastClient_ ? peers_.at(*lastClient_)->Token() : 0;
}

bool UdpTestServer::WaitUntil(const std::function<bool()>& condition, std::chrono::milliseconds limit) const
{
    const auto deadline = std::chrono::steady_clock::now() + limit;
    for (;;) {
        std::unique_lock lock(mutex_);
        // The counter is read before the condition is tested, so a datagram arriving in between is
        // not missed: with seen at 7 and the counter now at 8, the wait below returns at once.
        const uint64_t seen = changes_;
        // The condition may call observers such as Messages(), which lock this same non-recursive
        // mutex.
        lock.unlock();
        if (condition()) {
            return true;
        }
        lock.lock();
        if (!changed_.wait_until(lock, deadline, [&] { return changes_ != seen; })) {
            return false;
        }
    }
}

void UdpTestServer::SendRaw(std::vector<uint8_t> datagram)
{
    boost::asio::post(io_, [this, datagram = std::move(datagram)] {
        std::lock_guard lock(mutex_);
        if (lastClient_) {
            SendTo(*lastClient_, datagram);
        }
    });
}

void UdpTestServer::SendMessage(std::vector<uint8_t> message)
{
    boost::asio::post(io_, [this, message = std::move(message)] {
        std::lock_guard lock(mutex_);
        for (const auto& [endpoint, peer] : peers_) {
            peer->Send(message);
        }
    });
}

void UdpTestServer::CloseSessions()
{
    boost::asio::post(io_, [this] {
        std::lock_guard lock(mutex_);
        for (const auto& [endpoint, peer] : peers_) {
            peer->Close(NowMs());
        }
    });
}

void UdpTestServer::Receive()
{
    socket_.async_receive_from(boost::asio::buffer(buffer_), from_,
                               [this](const boost::system::error_code& error, std::size_t length) {
                                   if (error == boost::asio::error::operation_aborted) {
                                       return;
                                   }
                                   // Other errors (an ICMP report about a client
                                   // that went away) only skip a datagram.
                                   if (!error) {
                                       OnDatagram(length);
                                   }
                                   // Re-armed only after OnDatagram is done, because the next
                                   // receive overwrites buffer_ and from_.
                                   Receive();
                               });
}

void UdpTestServer::OnDatagram(std::size_t length)
{
    const std::span<const uint8_t> bytes(buffer_.data(), length);
    ServerDatagram datagram;
    if (!UdpServerPeer::Parse(bytes, datagram)) {
        return;
    }
    {
        std::lock_guard lock(mutex_);
        received_.push_back(datagram);
        auto found = peers_.find(from_);
        if (found == peers_.end() && datagram.cmd == UdpServerPeer::CmdSyn) {
            const int32_t id = nextId_++;
            // The peer's output needs its own copy of the endpoint, since from_ changes with the
            // next datagram.
            const Endpoint client = from_;
            auto peer = std::make_unique<UdpServerPeer>(
                id, TokenFor(id), behaviour_, [this, client](std::span<const uint8_t> out) { SendTo(client, out); });
            found = peers_.emplace(client, std::move(peer)).first;
        }
        if (found != peers_.end()) {
            lastClient_ = found->first;
            UdpServerPeer& peer = *found->second;
            // A peer's message list only grows, so the tail past the old size is what this
            // datagram delivered: going from 3 to 5 appends two.
            const size_t before = peer.Messages().size();
            peer.Input(bytes, NowMs());
            messages_.insert(messages_.end(), peer.Messages().begin() + static_cast<std::ptrdiff_t>(before),
                             peer.Messages().end());
        }
    }
    // Called after the lock is released, because Changed takes the same mutex itself.
    Changed();
}

void UdpTestServer::Tick()
{
    {
        std::lock_guard lock(mutex_);
        for (const auto& [endpoint, peer] : peers_) {
            peer->Update(NowMs());
        }
    }
    // The next tick is armed after the updates, so ticks never overlap; an error on the timer ends
    // the chain.
    tick_.expires_after(TickInterval);
    tick_.async_wait([this](const boost::system::error_code& error) {
        if (!error) {
            Tick();
        }
    });
}

uint32_t UdpTestServer::NowMs() const
{
    // Wraps after about 49 days, which the peer's unsigned time differences tolerate.
    return static_cast<uint32_t>(
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start_).count());
}

// Peers call this from inside Input, Update, Send and Close, which run with mutex_ held, so it
// must not lock that mutex.
void UdpTestServer::SendTo(const Endpoint& to, std::span<const uint8_t> datagram)
{
    // Lost datagrams are resent by KCP or by the client's timers.
    boost::system::error_code ignored;
    socket_.send_to(boost::asio::buffer(datagram.data(), datagram.size()), to, 0, ignored);
}

void UdpTestServer::Changed()
{
    {
        std::lock_guard lock(mutex_);
        // Raised under the mutex so that a waiter cannot miss it between testing its predicate and
        // going to sleep.
        ++changes_;
    }
    changed_.notify_all();
}

}  // namespace Orvane::Network::Testing
