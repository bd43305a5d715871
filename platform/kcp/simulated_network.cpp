#include "platform/kcp/simulated_network.h"

#include <algorithm>
#include <stdexcept>
#include <utility>

namespace Engine::Kcp {

SimulatedNetwork::SimulatedNetwork(uint32_t randomStart, LinkFaults faults) : faults_(faults), random_(randomStart)
{
    // NaN fails both comparisons, so it is rejected too.
    const auto isRate = [](double rate) { return rate >= 0.0 && rate <= 1.0; };
    if (!isRate(faults.lossRate) || !isRate(faults.duplicateRate)) {
        throw std::invalid_argument("SimulatedNetwork rates must be within 0..1");
    }
    if (faults.minDelayMs > faults.maxDelayMs) {
        throw std::invalid_argument("SimulatedNetwork minimum delay exceeds the maximum");
    }
}

void SimulatedNetwork::SetReceiver(Endpoint endpoint, Receiver receiver)
{
    receivers_[static_cast<int>(endpoint)] = std::move(receiver);
}

// The distributions of <random> differ between standard libraries, so the
// raw generator output is mapped by hand.
double SimulatedNetwork::Chance()
{
    // The 32-bit draw over 2^32 is below 1, so rate 0 never fires and rate 1 always does.
    return static_cast<double>(random_()) / 4294967296.0;
}

uint32_t SimulatedNetwork::Delay()
{
    // 64-bit, since the range 0..UINT32_MAX would wrap to a zero divisor. Delays 10..14 give span
    // 5; a draw of 7 yields 12.
    const uint64_t span = uint64_t{faults_.maxDelayMs} - faults_.minDelayMs + 1;
    return faults_.minDelayMs + static_cast<uint32_t>(random_() % span);
}

void SimulatedNetwork::Send(Endpoint from, std::span<const uint8_t> datagram)
{
    ++counters_.sent;
    if (Chance() < faults_.lossRate) {
        ++counters_.dropped;
        return;
    }
    const Endpoint to = from == Endpoint::A ? Endpoint::B : Endpoint::A;
    Schedule(to, datagram);
    if (Chance() < faults_.duplicateRate) {
        ++counters_.duplicated;
        // Draws its own delay, so the duplicate may arrive first.
        Schedule(to, datagram);
    }
}

void SimulatedNetwork::Schedule(Endpoint to, std::span<const uint8_t> datagram)
{
    size_t slot = slots_.size();
    if (freeSlots_.empty()) {
        // Room for datagrams up to the usual MTUs from the start, so that a
        // reused slot does not grow when a large datagram follows a small one.
        slots_.emplace_back().bytes.reserve(SlotCapacity);
    } else {
        slot = freeSlots_.back();
        freeSlots_.pop_back();
    }
    slots_[slot].to = to;
    slots_[slot].bytes.assign(datagram.begin(), datagram.end());
    inTransit_.push_back(Scheduled{now_ + Delay(), nextOrder_++, slot});
    std::push_heap(inTransit_.begin(), inTransit_.end(), LaterFirst{});
}

void SimulatedNetwork::Advance(uint32_t elapsedMs)
{
    now_ += elapsedMs;
    while (!inTransit_.empty() && inTransit_.front().dueAt <= now_) {
        // Taken off the heap before delivery: the receiver may send (and so
        // add slots, which moves them: the receiver gets its own bytes).
        std::pop_heap(inTransit_.begin(), inTransit_.end(), LaterFirst{});
        const size_t slot = inTransit_.back().slot;
        inTransit_.pop_back();
        ++counters_.delivered;
        std::vector<uint8_t> bytes = std::move(slots_[slot].bytes);
        if (const Receiver& receiver = receivers_[static_cast<int>(slots_[slot].to)]) {
            receiver(bytes);
        }
        slots_[slot].bytes = std::move(bytes);
        freeSlots_.push_back(slot);
    }
}

}  // namespace Engine::Kcp
