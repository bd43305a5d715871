#pragma once
// An in-memory datagram network between two endpoints, the headless twin of a
// UDP path for tests and benchmarks of protocols that do no I/O. Each
// datagram is dropped, delayed (uniformly within a range, so a spread
// reorders) and possibly duplicated, drawn from a generator started from a
// fixed random start value; delivery happens on the network's own virtual clock.
// Deterministic: the same random start value, faults and calls deliver the same datagrams
// at the same virtual times on every machine.
//
// Threading: single-threaded. Receivers run only from inside Advance; they
// may call Send (what they send is delivered by this or a later Advance).

#include <cstdint>
#include <functional>
#include <random>
#include <span>
#include <vector>

namespace Engine::Kcp {

struct LinkFaults {
    double lossRate = 0.0;       // chance in 0..1 that a datagram is dropped
    double duplicateRate = 0.0;  // chance that a datagram that gets through arrives twice
    uint32_t minDelayMs = 0;     // one-way delay, uniform in [minDelayMs, maxDelayMs]
    uint32_t maxDelayMs = 0;
};

class SimulatedNetwork {
public:
    enum class Endpoint { A = 0, B = 1 };
    using Receiver = std::function<void(std::span<const uint8_t> datagram)>;

    struct Counters {
        uint64_t sent = 0;
        uint64_t dropped = 0;
        uint64_t duplicated = 0;
        uint64_t delivered = 0;
    };

    // Throws std::invalid_argument for rates outside 0..1 or minDelayMs above maxDelayMs.
    SimulatedNetwork(uint32_t randomStart, LinkFaults faults);

    // The receiver of an endpoint; datagrams for an endpoint without one are discarded.
    void SetReceiver(Endpoint endpoint, Receiver receiver);
    // Puts a copy of the datagram on the way to the other endpoint.
    void Send(Endpoint from, std::span<const uint8_t> datagram);
    // Moves the clock on and delivers every datagram due by then, in order of
    // due time, then of sending.
    void Advance(uint32_t elapsedMs);

    uint64_t Now() const { return now_; }
    size_t InTransit() const { return inTransit_.size(); }
    const Counters& Stats() const { return counters_; }

private:
    // The heap orders small keys; the bytes stay in their slot.
    struct Scheduled {
        uint64_t dueAt;
        uint64_t order;
        size_t slot;
    };
    struct LaterFirst {
        bool operator()(const Scheduled& a, const Scheduled& b) const
        {
            return a.dueAt != b.dueAt ? a.dueAt > b.dueAt : a.order > b.order;
        }
    };
    struct Slot {
        Endpoint to = Endpoint::A;
        std::vector<uint8_t> bytes;  // capacity kept for later datagrams
    };

    double Chance();
    uint32_t Delay();
    void Schedule(Endpoint to, std::span<const uint8_t> datagram);

    LinkFaults faults_;
    std::mt19937 random_;  // its output sequence is fixed by the standard
    Receiver receivers_[2];
    static constexpr size_t SlotCapacity = 1500;

    std::vector<Scheduled> inTransit_;  // a heap, earliest due on top
    // Every datagram's bytes; slots of delivered ones are reused, so that
    // steady traffic allocates nothing.
    std::vector<Slot> slots_;
    std::vector<size_t> freeSlots_;
    uint64_t now_ = 0;
    uint64_t nextOrder_ = 0;
    Counters counters_;
};

}  // namespace Engine::Kcp
