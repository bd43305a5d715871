#pragma once
// UdpTestServer: our own UDP session server on 127.0.0.1, for the network
// tests and by hand (udp_server). It demultiplexes datagrams by client
// endpoint: a SYN from a new endpoint opens a UdpServerPeer (new ids from
// 1000 up, each with its own token), which answers the handshake, pings and
// close, and echoes messages as its behaviour says. Every datagram that
// arrives is recorded, also those it does not answer.
//
// Threads: one I/O thread of its own runs the socket and a 5 ms tick that
// updates the peers. Every public member may be called from any thread;
// commands run on the server thread, in call order.
// Lifetime: the destructor stops the thread; datagrams still queued are
// dropped.

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/udp.hpp>
#include <boost/asio/steady_timer.hpp>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/udp_server/udp_server_peer.h"

namespace Orvane::Network::Testing {

class UdpTestServer {
public:
    // Binds 127.0.0.1:port (0: an ephemeral port) and starts serving at
    // once, so a client may connect as soon as this returns.
    explicit UdpTestServer(UdpServerBehaviour behaviour = {}, uint16_t port = 0);
    ~UdpTestServer();
    UdpTestServer(const UdpTestServer&) = delete;
    UdpTestServer& operator=(const UdpTestServer&) = delete;

    uint16_t Port() const noexcept { return port_; }
    // "127.0.0.1:<port>".
    std::string Address() const;

    // --- Observations (snapshots)

    // Every datagram received with a whole header, from any endpoint, in
    // arrival order.
    std::vector<ServerDatagram> Received() const;
    int32_t CountReceived(uint8_t cmd) const;
    // Whole messages from every client, in arrival order.
    std::vector<std::vector<uint8_t>> Messages() const;
    // Clients whose handshake completed.
    int32_t EstablishedCount() const;
    // The ids the most recent client was given (0 before any).
    int32_t LastNewId() const;
    int32_t LastToken() const;

    // Waits until the condition holds, re-checking after each datagram the
    // server handles; false when `limit` passes first (a failure guard,
    // not a timing).
    bool WaitUntil(const std::function<bool()>& condition,
                   std::chrono::milliseconds limit = std::chrono::seconds(10)) const;

    // --- Commands (run on the server thread)

    // Sends raw bytes to the most recent client endpoint.
    void SendRaw(std::vector<uint8_t> datagram);
    // One message to every established client.
    void SendMessage(std::vector<uint8_t> message);
    // Starts the server's close handshake with every established client.
    void CloseSessions();

private:
    using Endpoint = boost::asio::ip::udp::endpoint;

    void Receive();
    void OnDatagram(std::size_t length);
    void Tick();
    uint32_t NowMs() const;
    void SendTo(const Endpoint& to, std::span<const uint8_t> datagram);
    void Changed();

    const UdpServerBehaviour behaviour_;
    const std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
    boost::asio::io_context io_;
    boost::asio::ip::udp::socket socket_;
    boost::asio::steady_timer tick_;
    uint16_t port_ = 0;
    std::vector<uint8_t> buffer_;
    Endpoint from_;

    // Guarded by mutex_ (the server thread changes them, any thread reads).
    mutable std::mutex mutex_;
    mutable std::condition_variable changed_;
    uint64_t changes_ = 0;
    std::map<Endpoint, std::unique_ptr<UdpServerPeer>> peers_;
    std::vector<ServerDatagram> received_;
    std::vector<std::vector<uint8_t>> messages_;
    std::optional<Endpoint> lastClient_;
    int32_t nextId_ = 1000;

    std::thread thread_;
};

}  // namespace Orvane::Network::Testing
