#pragma once
// LoopbackFrameServer: a plain TCP listener on 127.0.0.1 for message
// sessions over real sockets (the session tests and
// bench/network_session.cpp). It answers every frame of its one client
// through a FrameEcho (tests/support/frame_echo/frame_echo.h, re-exported
// here for the tests that answer frames on other servers).
//
// Threads: the server runs its own I/O thread; the destructor closes the
// connection and joins it.

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/write.hpp>

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/frame_echo/frame_echo.h"

namespace Orvane::Network::Testing {

class LoopbackFrameServer {
public:
    explicit LoopbackFrameServer(int16_t replyId)
        : acceptor_(io_, {boost::asio::ip::make_address("127.0.0.1"), 0}), echo_(replyId)
    {
        acceptor_.async_accept([this](const boost::system::error_code& error, boost::asio::ip::tcp::socket socket) {
            if (error) return;
            socket_.emplace(std::move(socket));
            socket_->set_option(boost::asio::ip::tcp::no_delay(true));
            Read();
        });
        thread_ = std::thread([this] { io_.run(); });
    }

    ~LoopbackFrameServer()
    {
        boost::asio::post(io_, [this] {
            boost::system::error_code ignored;
            acceptor_.close(ignored);
            if (socket_) socket_->close(ignored);
        });
        thread_.join();
    }

    LoopbackFrameServer(const LoopbackFrameServer&) = delete;
    LoopbackFrameServer& operator=(const LoopbackFrameServer&) = delete;

    std::string Address() const { return "127.0.0.1:" + std::to_string(acceptor_.local_endpoint().port()); }
    // Frames answered so far.
    uint64_t FramesAnswered() const noexcept { return answered_.load(); }

private:
    void Read()
    {
        socket_->async_read_some(boost::asio::buffer(readBuffer_), [this](const boost::system::error_code& error,
                                                                          size_t count) {
            if (error) return;
            replies_ = echo_.Feed(std::span<const uint8_t>(readBuffer_.data(), count));
            answered_.store(echo_.FramesSeen());
            if (replies_.empty()) {
                Read();
                return;
            }
            boost::asio::async_write(*socket_, boost::asio::buffer(replies_),
                                     [this](const boost::system::error_code& writeError, size_t) {
                                         if (!writeError) Read();
                                     });
        });
    }

    boost::asio::io_context io_;
    boost::asio::ip::tcp::acceptor acceptor_;
    std::optional<boost::asio::ip::tcp::socket> socket_;
    std::array<uint8_t, 65536> readBuffer_{};
    std::vector<uint8_t> replies_;
    FrameEcho echo_;
    std::atomic<uint64_t> answered_{0};
    std::thread thread_;
};

}  // namespace Orvane::Network::Testing
