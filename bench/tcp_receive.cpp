// Receiving one large frame over loopback TCP, 1,024 bytes per read as the
// message session reads, for the same frame sizes:
//   RawTcpReceive     a blocking socket reading the frame into storage
//                     reserved up front, the bound of any receive path;
//   TcpSocketReceive  a fresh TcpSocket per frame (so its receive buffer
//                     starts at its initial 1,024 bytes and must grow to
//                     the frame) with the frame reader cutting the frame.
// Each iteration connects to a peer that writes the frame at once; both
// cases pay the same connect. The figures and their ratio are recorded in
// docs/tcp.md.

#include <benchmark/benchmark.h>

#include <boost/asio/buffer.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/read.hpp>
#include <boost/asio/write.hpp>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <vector>

#include "network/bytes/byte_buffer.h"
#include "network/bytes/byte_primitives.h"
#include "network/codec/const.h"
#include "network/codec/package_context.h"
#include "network/codec/package_pipe.h"
#include "network/codec/reader.h"
#include "network/transport/tcp_socket.h"
#include "platform/core/dispatch_context.h"
#include "platform/core/log.h"

namespace {

namespace asio = boost::asio;
using Tcp = asio::ip::tcp;
using Orvane::Network::Const;

constexpr size_t ReadSize = 1024;

// One frame: the little-endian header, then `payloadLength` bytes.
std::vector<uint8_t> Frame(int32_t payloadLength)
{
    std::vector<uint8_t> frame(static_cast<size_t>(Const::HEADER_SIZE + payloadLength));
    Orvane::ByteToolkit::BytePrimitives::GetBytes(frame, 0, payloadLength);
    for (size_t i = Const::HEADER_SIZE; i < frame.size(); ++i) frame[i] = static_cast<uint8_t>(i * 13);
    return frame;
}

// Accepts one connection on 127.0.0.1, writes the frame, then waits for the
// client to close.
class FramePeer {
public:
    explicit FramePeer(const std::vector<uint8_t>& frame) : acceptor_(io_, {asio::ip::make_address("127.0.0.1"), 0})
    {
        thread_ = std::thread([this, &frame] {
            Tcp::socket socket = acceptor_.accept();
            socket.set_option(Tcp::no_delay(true));
            asio::write(socket, asio::buffer(frame));
            uint8_t byte = 0;
            boost::system::error_code error;
            while (!error) socket.read_some(asio::buffer(&byte, 1), error);
        });
    }
    ~FramePeer() { thread_.join(); }
    Tcp::endpoint Endpoint() const { return acceptor_.local_endpoint(); }

private:
    asio::io_context io_;
    Tcp::acceptor acceptor_;
    std::thread thread_;
};

void RawTcpReceive(benchmark::State& state)
{
    const std::vector<uint8_t> frame = Frame(static_cast<int32_t>(state.range(0)));
    std::vector<uint8_t> received(frame.size());
    asio::io_context io;
    for (auto _ : state) {
        FramePeer peer(frame);
        Tcp::socket socket(io);
        socket.connect(peer.Endpoint());
        size_t got = 0;
        while (got < received.size()) {
            got += socket.read_some(asio::buffer(received.data() + got, std::min(ReadSize, received.size() - got)));
        }
        benchmark::DoNotOptimize(received.data());
    }  // each socket closes at the end of its iteration, ending its peer
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * frame.size()));
}

// The last stage of the reader: records that a frame of the expected
// length was cut.
class FrameArrival final : public Orvane::Network::PackagePipe {
public:
    Orvane::Network::PackageContext& Handle(Orvane::Network::PackageContext& context) override
    {
        {
            std::lock_guard lock(mutex_);
            lastLength_ = context.package->length();
        }
        arrived_.notify_all();
        return PackagePipe::Handle(context);
    }

    // Waits (bounded) for a frame and returns its length, 0 on time-out.
    int32_t Wait()
    {
        std::unique_lock lock(mutex_);
        arrived_.wait_for(lock, std::chrono::seconds(120), [this] { return lastLength_ != 0; });
        return std::exchange(lastLength_, 0);
    }

private:
    std::mutex mutex_;
    std::condition_variable arrived_;
    int32_t lastLength_ = 0;
};

void TcpSocketReceive(benchmark::State& state)
{
    const auto payloadLength = static_cast<int32_t>(state.range(0));
    const std::vector<uint8_t> frame = Frame(payloadLength);
    Engine::Log::SetConsoleEnabled(false);
    Engine::DispatchContext mainContext;
    Engine::DispatchContext::SetCurrent(&mainContext);
    Orvane::Network::Reader reader;
    const auto arrival = std::make_shared<FrameArrival>();
    reader.AddHandler(arrival);
    for (auto _ : state) {
        FramePeer peer(frame);
        const auto socket = std::make_shared<Orvane::Network::TcpSocket>(1);
        socket->SetMaxReceiveOneStep(static_cast<int32_t>(ReadSize));
        socket->onRead.AddListener([&reader](Orvane::ByteToolkit::ByteBuffer& buffer) { reader.TryExecute(buffer); });
        socket->Connect(Orvane::Network::Uri::FromAddress("127.0.0.1:" + std::to_string(peer.Endpoint().port())));
        if (arrival->Wait() != payloadLength) {
            state.SkipWithError("The frame did not arrive whole.");
            break;
        }
        socket->Dispose();
        mainContext.Drain();
    }
    mainContext.Drain();
    Engine::DispatchContext::SetCurrent(nullptr);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * frame.size()));
}

BENCHMARK(RawTcpReceive)->Arg(1 << 20)->Arg(16 << 20)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(TcpSocketReceive)->Arg(1 << 20)->Arg(16 << 20)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
