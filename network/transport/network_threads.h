#pragma once
// The network library's own threads, shared by every socket:
//   - one I/O thread that runs every operation on an OS socket and every
//     completion (so a TLS session is only ever touched by one thread, and a
//     close can cancel whatever is in flight);
//   - a small pool for the blocking steps of connect and reconnect (name
//     resolution, waiting for the TCP connect and the TLS handshake).
//
// Lifetime: created on first use and never destroyed. The threads end with
// the process, so no exit-time destructor can stop a thread that a socket
// or a queued completion still relies on.
// Thread safety: every member may be used from any thread.

#include <boost/asio/io_context.hpp>
#include <boost/asio/thread_pool.hpp>

#include <functional>
#include <thread>

namespace Orvane::Network {

class NetworkThreads {
public:
    static NetworkThreads& Instance();

    NetworkThreads(const NetworkThreads&) = delete;
    NetworkThreads& operator=(const NetworkThreads&) = delete;

    // The context run by the I/O thread.
    boost::asio::io_context& Io() noexcept { return io_; }
    bool OnIoThread() const noexcept { return std::this_thread::get_id() == ioThread_.get_id(); }

    // Queues a blocking task on the pool. Never wait on the I/O thread for
    // a task: the task may itself wait for the I/O thread.
    void RunBlocking(std::function<void()> task);

private:
    NetworkThreads();
    ~NetworkThreads() = delete;

    boost::asio::io_context io_;
    boost::asio::executor_work_guard<boost::asio::io_context::executor_type> keepRunning_;
    std::thread ioThread_;
    boost::asio::thread_pool blockingPool_;
};

}  // namespace Orvane::Network
