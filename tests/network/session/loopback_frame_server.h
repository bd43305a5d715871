#pragma once
// Loopback peers for message sessions over real sockets (the session tests
// and bench/network_session.cpp):
//
//   FrameEcho            turns the client's outgoing frames into incoming
//                        ones: each frame (sequence byte, id, fields) comes
//                        back as one record (reply id, the same fields);
//   LoopbackFrameServer  a plain TCP listener on 127.0.0.1 that answers
//                        every frame of its one client through a FrameEcho.
//
// Threads: the server runs its own I/O thread; the destructor closes the
// connection and joins it. FrameEcho belongs to one thread at a time.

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

namespace Orvane::Network::Testing {

class FrameEcho {
public:
    explicit FrameEcho(int16_t replyId) : replyId_(replyId) {}

    // Takes the next stream bytes; returns the replies to the frames they
    // completed, back to back.
    std::vector<uint8_t> Feed(std::span<const uint8_t> bytes)
    {
        pending_.insert(pending_.end(), bytes.begin(), bytes.end());
        std::vector<uint8_t> replies;
        size_t at = 0;
        while (pending_.size() - at >= 4) {
            const uint32_t header = pending_[at] | (pending_[at + 1] << 8) | (pending_[at + 2] << 16) |
                                    (uint32_t{pending_[at + 3]} << 24);
            const size_t length = header & 0x3FFFFFFFu;
            if (pending_.size() - at - 4 < length) break;
            // Payload: sequence byte, int16 id, fields.
            const size_t fieldsAt = at + 4 + 3;
            const size_t fieldsLength = length >= 3 ? length - 3 : 0;
            const auto replyLength = static_cast<uint32_t>(2 + fieldsLength);
            for (int shift = 0; shift < 32; shift += 8) replies.push_back(static_cast<uint8_t>(replyLength >> shift));
            replies.push_back(static_cast<uint8_t>(replyId_));
            replies.push_back(static_cast<uint8_t>(static_cast<uint16_t>(replyId_) >> 8));
            replies.insert(replies.end(), pending_.begin() + static_cast<std::ptrdiff_t>(fieldsAt),
                           pending_.begin() + static_cast<std::ptrdiff_t>(fieldsAt + fieldsLength));
            at += 4 + length;
            ++framesSeen_;
        }
        pending_.erase(pending_.begin(), pending_.begin() + static_cast<std::ptrdiff_t>(at));
        return replies;
    }

    uint64_t FramesSeen() const noexcept { return framesSeen_; }

private:
    const int16_t replyId_;
    std::vector<uint8_t> pending_;
    uint64_t framesSeen_ = 0;
};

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
