#pragma once
// Two KCP sessions with the UDP session's settings, joined by a simulated
// lossy network on a virtual clock, exchanging streams of generated messages
// in both directions. Each receiver checks every message against what the
// sender generated for that position, so loss, corruption, duplication and
// reordering of whole messages all show up as failures.

#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "platform/kcp/session.h"
#include "platform/kcp/simulated_network.h"
#include "tests/platform/kcp/kcp_test_support.h"

namespace Engine::Kcp::Testing {

struct TransferPlan {
    std::string name;
    uint32_t randomStart = 1;
    LinkFaults faults;
    size_t messagesAtoB = 0;
    size_t messagesBtoA = 0;
    size_t maxMessageSize = 100 * 1024;  // 88 fragments at MSS 1176
    uint32_t clockStart = 0;             // session clock at the start; near 2^32 to wrap
    uint32_t readerPauseMs = 0;          // when set, B's reader alternates pauses and reads of this length
    bool congestionWindow = false;       // the UDP session turns it off
    uint64_t virtualTimeLimitMs = 4 * 3600 * 1000;
};

struct TransferOutcome {
    size_t deliveredAtoB = 0;
    size_t deliveredBtoA = 0;
    size_t mismatches = 0;   // messages that differ from the expected one at their position
    size_t inputErrors = 0;  // datagrams a session refused
    uint64_t virtualMs = 0;
    SimulatedNetwork::Counters network;
};

// Size and content of message `index` of a stream: mostly single segments,
// a good share of a few fragments and a tenth of large ones up to the maximum.
class MessageSource {
public:
    MessageSource(uint64_t streamKey, size_t maxSize) : key_(streamKey), maxSize_(maxSize) {}

    Bytes Message(size_t index) const
    {
        const uint64_t h = Mix(key_ ^ (index * 0x9E3779B97F4A7C15ull));
        const uint64_t bucket = h % 100;
        size_t size;
        if (bucket < 60) {
            size = 1 + (h >> 8) % 1176;
        } else if (bucket < 90) {
            size = 1177 + (h >> 8) % (16 * 1024 - 1177);
        } else {
            size = 16 * 1024 + (h >> 8) % (maxSize_ - 16 * 1024 + 1);
        }
        Bytes bytes(size);
        uint32_t x = static_cast<uint32_t>(h >> 32) | 1;
        for (uint8_t& b : bytes) {
            x ^= x << 13;
            x ^= x >> 17;
            x ^= x << 5;
            b = static_cast<uint8_t>(x);
        }
        return bytes;
    }

private:
    static uint64_t Mix(uint64_t z)
    {
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }

    uint64_t key_;
    size_t maxSize_;
};

class TransferScenario {
public:
    explicit TransferScenario(const TransferPlan& plan)
        : plan_(plan),
          network_(plan.randomStart, plan.faults),
          a_(plan.randomStart, [this](std::span<const uint8_t> p) { network_.Send(SimulatedNetwork::Endpoint::A, p); }),
          b_(plan.randomStart, [this](std::span<const uint8_t> p) { network_.Send(SimulatedNetwork::Endpoint::B, p); }),
          toB_{MessageSource(uint64_t{plan.randomStart} << 1, plan.maxMessageSize), plan.messagesAtoB},
          toA_{MessageSource((uint64_t{plan.randomStart} << 1) | 1, plan.maxMessageSize), plan.messagesBtoA}
    {
        for (Session* session : {&a_, &b_}) {
            ConfigureLikeUdpSession(*session);
            if (plan.congestionWindow) {
                session->SetNoDelay(true, 10, 2, false);
            }
        }
        network_.SetReceiver(SimulatedNetwork::Endpoint::A, [this](auto d) { Input(a_, d); });
        network_.SetReceiver(SimulatedNetwork::Endpoint::B, [this](auto d) { Input(b_, d); });
    }

    TransferOutcome Run()
    {
        constexpr uint32_t StepMs = 10;  // one frame
        while (!Done() && network_.Now() < plan_.virtualTimeLimitMs) {
            const uint32_t clock = plan_.clockStart + static_cast<uint32_t>(network_.Now());
            a_.Update(clock);
            b_.Update(clock);
            TopUp(a_, toB_);
            TopUp(b_, toA_);
            Drain(a_, toA_);
            if (ReaderOfBActive()) {
                Drain(b_, toB_);
            }
            network_.Advance(StepMs);
        }
        outcome_.deliveredAtoB = toB_.received;
        outcome_.deliveredBtoA = toA_.received;
        outcome_.virtualMs = network_.Now();
        outcome_.network = network_.Stats();
        return outcome_;
    }

private:
    struct Stream {
        MessageSource source;
        size_t count;
        size_t sent = 0;
        size_t received = 0;
    };

    bool Done() const { return toB_.received == toB_.count && toA_.received == toA_.count; }

    bool ReaderOfBActive() const
    {
        return plan_.readerPauseMs == 0 || (network_.Now() / plan_.readerPauseMs) % 2 == 1;
    }

    void Input(Session& session, std::span<const uint8_t> datagram)
    {
        if (session.Input(datagram) != 0) {
            ++outcome_.inputErrors;
        }
    }

    // Keeps a few windows' worth queued, as a busy sender would.
    static void TopUp(Session& sender, Stream& stream)
    {
        while (stream.sent < stream.count && sender.WaitingSegments() < 256) {
            const Bytes message = stream.source.Message(stream.sent++);
            if (sender.Send(message) != 0) {
                ADD_FAILURE() << "Send refused message " << stream.sent - 1 << " of " << message.size() << " bytes";
            }
        }
    }

    void Drain(Session& receiver, Stream& stream)
    {
        for (int32_t size = receiver.PeekSize(); size > 0; size = receiver.PeekSize()) {
            buffer_.resize(static_cast<size_t>(size));
            if (receiver.Recv(buffer_) != size) {
                ++outcome_.mismatches;
                return;
            }
            if (stream.received == stream.count || stream.source.Message(stream.received++) != buffer_) {
                ++outcome_.mismatches;
            }
        }
    }

    TransferPlan plan_;
    SimulatedNetwork network_;
    Session a_;
    Session b_;
    Stream toB_;
    Stream toA_;
    Bytes buffer_;
    TransferOutcome outcome_;
};

inline void PrintTo(const TransferPlan& plan, std::ostream* out)
{
    *out << plan.name;
}

}  // namespace Engine::Kcp::Testing
