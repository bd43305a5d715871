#include "platform/kcp/session.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>
#include <string>
#include <utility>

namespace Engine::Kcp {
namespace {

constexpr uint32_t RtoMax = 60000;
constexpr uint32_t MinRtoNoDelay = 30;
constexpr uint32_t MinRtoNormal = 100;
constexpr uint32_t IntervalMin = 10;
constexpr uint32_t IntervalMax = 5000;
// A message can be taken only once all its fragments are in the receive queue, so the window must
// hold the longest permitted message.
constexpr uint32_t ReceiveWindowMin = MaxFragments + 1;
constexpr uint32_t WindowMax = 0xFFFF;  // the wire field is 16 bits
// Leaves 26 bytes for data after a 24-byte header.
constexpr uint32_t MtuMin = 50;
constexpr uint32_t MtuMax = 0xFFFF;
constexpr size_t DatagramMax = 0xFFFF;
// A fast resend is tried only while a segment has been sent at most this
// often; beyond that the time-out alone resends it.
constexpr uint32_t FastResendLimit = 5;
// First window probe this long after the peer's window closed; each later
// one waits half as long again, up to the limit.
constexpr uint32_t ProbeInitial = 7000;
constexpr uint32_t ProbeLimit = 120000;
// A clock jump larger than this restarts the flush schedule.
constexpr int32_t ClockJumpMs = 10000;

uint32_t EarlierOf(uint32_t a, uint32_t b) { return WrappingDifference(b, a) < 0 ? b : a; }

}  // namespace

Session::Session(uint32_t conversation, Output output)
    : conversation_(conversation), output_(std::move(output)), packet_(mtu_)
{
    if (!output_) {
        throw std::invalid_argument("Kcp::Session needs an output callback");
    }
    ReserveForTraffic();
}

void Session::ReserveForTraffic()
{
    // What one flush interval and one datagram of ordinary traffic need, so
    // that steady traffic does not grow them: an acknowledgement per segment
    // of the receive window, the segments of a datagram as large as ours.
    pendingAcks_.reserve(receiveWindow_);
    parsed_.reserve(mtu_ / HeaderSize + 1);
    spareBuffers_.reserve(sendWindow_ + receiveWindow_);
}

// The callback runs in the middle of a flush, while packet_ is being viewed and inFlight_ may be
// being iterated. Changing either from inside it would invalidate them.
void Session::RefuseReentry(const char* operation) const
{
    if (inOutput_) {
        throw std::logic_error(std::string("Kcp::Session::") + operation +
                               " called from inside the output callback; call it after the callback returns");
    }
}

// ---------------------------------------------------------------- settings

void Session::SetNoDelay(bool noDelay, uint32_t intervalMs, uint32_t fastResend, bool noCongestionWindow)
{
    noDelay_ = noDelay;
    minRto_ = noDelay ? MinRtoNoDelay : MinRtoNormal;
    interval_ = std::clamp(intervalMs, IntervalMin, IntervalMax);
    fastResend_ = fastResend;
    fastResendDue_ = true;  // skips counted so far may pass the new threshold
    noCongestionWindow_ = noCongestionWindow;
}

void Session::SetWindowSize(uint32_t sendWindow, uint32_t receiveWindow)
{
    if (sendWindow == 0 || receiveWindow == 0) {
        throw std::out_of_range("Kcp::Session window size must be at least 1");
    }
    if (receiveWindow > WindowMax) {
        throw std::out_of_range("Kcp::Session receive window must not exceed 65535");
    }
    sendWindow_ = sendWindow;
    receiveWindow_ = std::max(receiveWindow, ReceiveWindowMin);
    ReserveForTraffic();
}

void Session::SetMtu(uint32_t mtu)
{
    RefuseReentry("SetMtu");
    if (mtu < MtuMin || mtu > MtuMax) {
        throw std::out_of_range("Kcp::Session MTU must be within 50..65535");
    }
    mtu_ = mtu;
    packet_.resize(mtu_);
    ReserveForTraffic();
}

void Session::SetMinRto(uint32_t minRtoMs)
{
    // SampleRoundTrip clamps between the minimum and RtoMax, and std::clamp requires the lower
    // bound not to exceed the upper. The new minimum takes effect with the next round-trip sample,
    // as rto_ is not recomputed here.
    if (minRtoMs > RtoMax) {
        throw std::out_of_range("Kcp::Session minimum RTO must not exceed 60000 ms");
    }
    minRto_ = minRtoMs;
}

size_t Session::WaitingSegments() const
{
    return sendQueue_.size() + inFlight_.size() - acknowledgedInFlight_;
}

std::vector<uint8_t> Session::TakeBuffer(std::span<const uint8_t> bytes)
{
    std::vector<uint8_t> buffer;
    if (spareBuffers_.empty()) {
        buffer.reserve(HeaderSize + bytes.size());
    } else {
        buffer = std::move(spareBuffers_.back());
        spareBuffers_.pop_back();
    }
    buffer.assign(HeaderSize, 0);
    buffer.insert(buffer.end(), bytes.begin(), bytes.end());
    return buffer;
}

void Session::Recycle(std::vector<uint8_t>& buffer)
{
    // Enough spares for full windows on both sides; a burst beyond that
    // (a long send queue) returns its storage.
    if (buffer.capacity() == 0 || spareBuffers_.size() >= sendWindow_ + receiveWindow_) {
        buffer = {};
        return;
    }
    buffer.clear();
    spareBuffers_.push_back(std::move(buffer));
    buffer = {};
}

// ---------------------------------------------------------------- sending

int32_t Session::Send(std::span<const uint8_t> message)
{
    RefuseReentry("Send");
    // An empty message would sit at the head of the peer's queue with size 0
    // and never be taken by a reader that waits for a size above 0.
    if (message.empty()) {
        return SendError::EmptyMessage;
    }
    const size_t mss = Mss();
    const size_t count = (message.size() + mss - 1) / mss;
    if (count > MaxFragments) {
        return SendError::TooManyFragments;
    }
    for (size_t i = 0; i < count; ++i) {
        const auto piece = message.subspan(i * mss, std::min(mss, message.size() - i * mss));
        sendQueue_.push_back(Fragment{static_cast<uint8_t>(count - 1 - i), TakeBuffer(piece)});
    }
    return 0;
}

// ---------------------------------------------------------------- receiving

int32_t Session::Input(std::span<const uint8_t> datagram)
{
    RefuseReentry("Input");
    if (datagram.size() < HeaderSize) {
        return InputError::TooShort;
    }
    if (datagram.size() > DatagramMax) {
        return InputError::TooLong;
    }
    // Decode and check the whole datagram first, so that a malformed one is
    // refused as a unit; then apply the decoded segments.
    if (const int32_t refusal = Parse(datagram); refusal != 0) {
        return refusal;
    }

    const uint32_t unacknowledgedBefore = SendUnacknowledged();
    std::optional<PendingAck> highestAck;
    for (const ParsedSegment& segment : parsed_) {
        const SegmentHeader& header = segment.header;
        remoteWindow_ = header.window;
        AcknowledgeBelow(header.unacknowledged);
        switch (header.command) {
        case Command::Ack:
            if (const int32_t rtt = WrappingDifference(now_, header.timestamp); rtt >= 0) {
                SampleRoundTrip(static_cast<uint32_t>(rtt));
            }
            AcknowledgeOne(header.sequence);
            if (!highestAck || WrappingDifference(header.sequence, highestAck->sequence) > 0) {
                highestAck = PendingAck{header.sequence, header.timestamp};
            }
            break;
        case Command::Push:
            // Anything inside the window is acknowledged, duplicates too: the
            // peer resends because our earlier acknowledgement was lost.
            if (WrappingDifference(header.sequence, receiveNext_ + receiveWindow_) < 0) {
                pendingAcks_.push_back(PendingAck{header.sequence, header.timestamp});
                if (WrappingDifference(header.sequence, receiveNext_) >= 0) {
                    Store(header, datagram.subspan(segment.dataOffset, header.length));
                }
            }
            break;
        case Command::WindowAsk:
            tellWindow_ = true;
            break;
        case Command::WindowTell:
            break;  // the window was taken above
        }
    }

    if (highestAck) {
        CountSkips(*highestAck);
    }
    if (const int32_t advanced = WrappingDifference(SendUnacknowledged(), unacknowledgedBefore); advanced > 0) {
        GrowCongestionWindow(static_cast<uint32_t>(advanced));
    }
    return 0;
}

// Decodes every segment into parsed_ after checking it; stops at the first
// malformed one and returns its InputError, else 0. Trailing bytes too few
// for a header are ignored.
int32_t Session::Parse(std::span<const uint8_t> datagram)
{
    parsed_.clear();
    size_t at = 0;
    while (datagram.size() - at >= HeaderSize) {
        const SegmentHeader header = DecodeHeader(datagram.subspan(at).first<HeaderSize>());
        at += HeaderSize;
        if (header.conversation != conversation_) {
            return InputError::WrongConversation;
        }
        if (header.length > datagram.size() - at) {
            return InputError::LengthBeyondDatagram;
        }
        if (!IsKnownCommand(header.command)) {
            return InputError::UnknownCommand;
        }
        if (header.command == Command::Push && header.fragment >= MaxFragments) {
            return InputError::FragmentOutOfRange;
        }
        parsed_.push_back(ParsedSegment{header, at});
        at += header.length;
    }
    return 0;
}

void Session::AcknowledgeBelow(uint32_t unacknowledged)
{
    const int32_t covered = WrappingDifference(unacknowledged, SendUnacknowledged());
    if (covered <= 0) {
        return;
    }
    const size_t count = std::min(static_cast<size_t>(covered), inFlight_.size());
    for (size_t i = 0; i < count; ++i) {
        InFlight& segment = inFlight_.front();
        acknowledgedInFlight_ -= segment.acknowledged ? 1 : 0;
        Recycle(segment.fragment.storage);
        inFlight_.pop_front();
    }
    ReleaseAcknowledgedHead();
}

void Session::AcknowledgeOne(uint32_t sequence)
{
    const int32_t offset = WrappingDifference(sequence, SendUnacknowledged());
    if (offset < 0 || static_cast<size_t>(offset) >= inFlight_.size()) {
        return;
    }
    InFlight& segment = inFlight_[static_cast<size_t>(offset)];
    if (segment.acknowledged) {
        return;
    }
    segment.acknowledged = true;
    ++acknowledgedInFlight_;
    Recycle(segment.fragment.storage);
    ReleaseAcknowledgedHead();
}

void Session::ReleaseAcknowledgedHead()
{
    while (!inFlight_.empty() && inFlight_.front().acknowledged) {
        inFlight_.pop_front();
        --acknowledgedInFlight_;
    }
}

void Session::CountSkips(const PendingAck& highestAcknowledgement)
{
    // A segment counts a skip only when the acknowledged segment that passes
    // it was sent at or after its own last transmission: an acknowledgement
    // of something sent before a resend says nothing about the resent copy,
    // which on a reordering link is simply still on its way.
    const int32_t below = WrappingDifference(highestAcknowledgement.sequence, SendUnacknowledged());
    if (below <= 0 || WrappingDifference(highestAcknowledgement.sequence, sendNext_) >= 0) {
        return;  // passes nothing in flight, or acknowledges nothing we sent
    }
    const size_t count = std::min(static_cast<size_t>(below), inFlight_.size());
    for (size_t i = 0; i < count; ++i) {
        InFlight& segment = inFlight_[i];
        if (!segment.acknowledged && WrappingDifference(highestAcknowledgement.timestamp, segment.sentAt) >= 0 &&
            ++segment.skippedBy >= FastResendThreshold()) {
            fastResendDue_ = true;
        }
    }
}

void Session::SampleRoundTrip(uint32_t rttMs)
{
    // Smoothed round trip and mean deviation with gains 1/8 and 1/4; 64-bit
    // arithmetic because a peer may echo any timestamp.
    const uint64_t rtt = rttMs;
    if (!hasRttSample_) {
        hasRttSample_ = true;
        smoothedRtt_ = rttMs;
        rttVariation_ = rttMs / 2;
    } else {
        // Subtracts the smaller from the larger because the values are unsigned. Starting from a
        // smoothed 100 and variation 50, a sample of 140 deviates by 40 and gives variation (150 +
        // 40) / 4 = 47, smoothed (700 + 140) / 8 = 105.
        const uint64_t deviation = rtt > smoothedRtt_ ? rtt - smoothedRtt_ : smoothedRtt_ - rtt;
        rttVariation_ = static_cast<uint32_t>((3 * uint64_t{rttVariation_} + deviation) / 4);
        smoothedRtt_ = std::max<uint32_t>(static_cast<uint32_t>((7 * uint64_t{smoothedRtt_} + rtt) / 8), 1);
    }
    // The margin is at least one flush interval, because acknowledgements wait for a flush.
    // Continuing the numbers above with an interval of 100, the RTO is 105 + 188 = 293.
    const uint64_t rto = smoothedRtt_ + std::max<uint64_t>(interval_, 4 * uint64_t{rttVariation_});
    rto_ = static_cast<uint32_t>(std::clamp<uint64_t>(rto, minRto_, RtoMax));
}

void Session::GrowCongestionWindow(uint32_t acknowledged)
{
    // Per newly acknowledged segment: one more below the slow-start
    // threshold (doubling per round trip), above it one more per window's
    // worth (one per round trip).
    for (; acknowledged > 0 && congestionWindow_ < remoteWindow_; --acknowledged) {
        // At a window of 4 with the threshold also 4, four acknowledged segments fill the credit
        // and raise the window to 5. Below the threshold, each one would add 1. Growth stops at
        // the peer's window.
        if (congestionWindow_ < slowStartThreshold_) {
            ++congestionWindow_;
        } else if (++avoidanceCredit_ >= congestionWindow_) {
            avoidanceCredit_ = 0;
            ++congestionWindow_;
        }
    }
}

void Session::Store(const SegmentHeader& header, std::span<const uint8_t> data)
{
    const size_t offset = static_cast<uint32_t>(header.sequence - receiveNext_);
    if (offset == 0 && reordering_.empty() && receiveQueue_.size() < receiveWindow_) {
        // In order with nothing held back: straight to the receive queue.
        AppendReceived(Fragment{header.fragment, TakeBuffer(data)});
        ++receiveNext_;
        return;
    }
    if (reordering_.size() <= offset) {
        reordering_.grow_to(offset + 1);
    }
    std::optional<Fragment>& slot = reordering_[offset];
    if (slot) {
        return;  // duplicate
    }
    slot = Fragment{header.fragment, TakeBuffer(data)};
    DeliverInOrder();
}

void Session::DeliverInOrder()
{
    while (!reordering_.empty() && reordering_.front() && receiveQueue_.size() < receiveWindow_) {
        AppendReceived(std::move(*reordering_.front()));
        reordering_.pop_front();
        ++receiveNext_;
    }
}

void Session::AppendReceived(Fragment&& fragment)
{
    // A message ends at fragment number 0; a malformed run that never counts
    // down to 0 ends after as many segments as its first one announced, so
    // it can neither block the queue nor grow past MaxFragments.
    if (openMessage_.segments == 0) {
        openAnnounced_ = size_t{fragment.number} + 1;
    }
    ++openMessage_.segments;
    openMessage_.bytes += fragment.Data().size();
    const bool ends = fragment.number == 0 || openMessage_.segments == openAnnounced_;
    receiveQueue_.push_back(std::move(fragment));
    if (!ends) {
        return;
    }
    if (openMessage_.bytes == 0) {
        // An empty message (a peer may send one) carries nothing and would
        // hold up every message behind it, since its peek size is 0.
        for (size_t i = 0; i < openMessage_.segments; ++i) {
            receiveQueue_.pop_back();
        }
    } else {
        receivedMessages_.push_back(openMessage_);
    }
    openMessage_ = {};
}

std::optional<Session::MessageExtent> Session::HeadMessage() const
{
    if (receivedMessages_.empty()) {
        return std::nullopt;
    }
    return receivedMessages_.front();
}

int32_t Session::PeekSize() const
{
    const auto head = HeadMessage();
    // An incomplete message is reported as NoMessage here, whereas Recv tells the two cases apart.
    return head ? static_cast<int32_t>(head->bytes) : RecvError::NoMessage;
}

int32_t Session::Recv(std::span<uint8_t> buffer)
{
    RefuseReentry("Recv");
    if (receiveQueue_.empty()) {
        return RecvError::NoMessage;
    }
    const auto head = HeadMessage();
    if (!head) {
        return RecvError::IncompleteMessage;
    }
    if (head->bytes > buffer.size()) {
        return RecvError::BufferTooSmall;
    }
    const bool wasFull = receiveQueue_.size() >= receiveWindow_;
    size_t copied = 0;
    for (size_t i = 0; i < head->segments; ++i) {
        Fragment& fragment = receiveQueue_.front();
        const std::span<const uint8_t> data = fragment.Data();
        if (!data.empty()) {
            std::memcpy(buffer.data() + copied, data.data(), data.size());
        }
        copied += data.size();
        Recycle(fragment.storage);
        receiveQueue_.pop_front();
    }
    receivedMessages_.pop_front();
    DeliverInOrder();
    // The peer stopped at our zero window; tell it at once that room opened
    // instead of leaving it to its slow probe.
    if (wasFull && receiveQueue_.size() < receiveWindow_) {
        tellWindow_ = true;
    }
    return static_cast<int32_t>(copied);
}

uint16_t Session::FreeReceiveWindow() const
{
    const size_t unread = receiveQueue_.size();
    // A queue at or above the window reports 0, which also covers a window made smaller while data
    // was unread. The cast loses nothing, as SetWindowSize keeps the window within 16 bits.
    return static_cast<uint16_t>(unread < receiveWindow_ ? receiveWindow_ - unread : 0);
}

// ---------------------------------------------------------------- clock

void Session::Update(uint32_t nowMs)
{
    RefuseReentry("Update");
    now_ = nowMs;
    // The first call puts the schedule at the current time, so it flushes at once.
    if (!updated_) {
        updated_ = true;
        nextFlush_ = nowMs;
    }
    int32_t lag = WrappingDifference(nowMs, nextFlush_);
    // Tested in both directions. After a backward jump the old schedule would otherwise hold up
    // flushing until the clock caught up.
    if (lag >= ClockJumpMs || lag < -ClockJumpMs) {
        nextFlush_ = nowMs;
        lag = 0;
    }
    if (lag >= 0) {
        nextFlush_ += interval_;
        // Missed intervals are not made up one by one. With an interval of 100, a flush due at
        // 1000 but run at 1250 is followed by one at 1350.
        if (WrappingDifference(nowMs, nextFlush_) >= 0) {
            nextFlush_ = nowMs + interval_;  // fell behind by more than one interval
        }
        FlushPackets();
    }
}

uint32_t Session::Check(uint32_t nowMs) const
{
    if (!updated_) {
        return nowMs;
    }
    const int32_t lag = WrappingDifference(nowMs, nextFlush_);
    if (lag >= 0 || lag < -ClockJumpMs) {
        return nowMs;
    }
    uint32_t wait = std::min(interval_, static_cast<uint32_t>(-lag));
    for (size_t i = 0; i < inFlight_.size(); ++i) {
        const InFlight& segment = inFlight_[i];
        if (segment.acknowledged) {
            continue;
        }
        const int32_t untilResend = WrappingDifference(segment.resendAt, nowMs);
        if (untilResend <= 0) {
            return nowMs;
        }
        wait = std::min(wait, static_cast<uint32_t>(untilResend));
    }
    return nowMs + wait;
}

void Session::Flush()
{
    RefuseReentry("Flush");
    // Flushes outside the schedule without moving it, using the time from the last Update.
    FlushPackets();
}

// ---------------------------------------------------------------- flushing

void Session::FlushPackets()
{
    if (!updated_) {
        return;
    }
    const uint16_t window = FreeReceiveWindow();

    // Order within the packets: acknowledgements, window probe and tell, data.
    SegmentHeader control;
    control.conversation = conversation_;
    control.command = Command::Ack;
    control.window = window;
    control.unacknowledged = receiveNext_;
    for (const PendingAck& ack : pendingAcks_) {
        control.sequence = ack.sequence;
        control.timestamp = ack.timestamp;
        Append(control, {});
    }
    pendingAcks_.clear();

    ScheduleWindowProbe();
    control.sequence = 0;
    control.timestamp = 0;
    if (askWindow_) {
        control.command = Command::WindowAsk;
        Append(control, {});
        askWindow_ = false;
    }
    if (tellWindow_) {
        control.command = Command::WindowTell;
        Append(control, {});
        tellWindow_ = false;
    }

    TransmitDue(window, MoveQueueToFlight());
    EmitPacket();
}

void Session::ScheduleWindowProbe()
{
    if (remoteWindow_ != 0) {
        // Resetting the wait makes the next closure start again from the initial delay.
        probeWait_ = 0;
        return;
    }
    // The first pass only starts the timer and asks nothing. Later waits grow from 7000 to 10500
    // and then 15750 ms, up to the limit.
    if (probeWait_ == 0) {
        probeWait_ = ProbeInitial;
        probeAt_ = now_ + probeWait_;
    } else if (WrappingDifference(now_, probeAt_) >= 0) {
        probeWait_ = std::min(probeWait_ + probeWait_ / 2, ProbeLimit);
        probeAt_ = now_ + probeWait_;
        askWindow_ = true;
    }
}

size_t Session::MoveQueueToFlight()
{
    const size_t before = inFlight_.size();
    uint32_t limit = std::min(sendWindow_, remoteWindow_);
    if (!noCongestionWindow_) {
        limit = std::min(limit, congestionWindow_);
    }
    while (!sendQueue_.empty() && inFlight_.size() < limit) {
        InFlight segment;
        segment.fragment = std::move(sendQueue_.front());
        segment.sequence = sendNext_++;
        inFlight_.push_back(std::move(segment));
        sendQueue_.pop_front();
    }
    return inFlight_.size() - before;
}

void Session::TransmitDue(uint16_t window, size_t fresh)
{
    // Most flushes resend nothing: no segment reached the fast-resend
    // threshold and no time-out is due, so only the fresh segments at the
    // back need their first send.
    const bool resendsDue = fastResendDue_ || WrappingDifference(now_, earliestResendAt_) >= 0;
    const size_t from = resendsDue ? 0 : inFlight_.size() - fresh;
    if (resendsDue) {
        fastResendDue_ = false;
        earliestResendAt_ = now_ + RtoMax;
    }
    const uint32_t skipThreshold = FastResendThreshold();
    // Without no-delay the first time-out gets an eighth of the RTO as slack.
    const uint32_t firstSlack = noDelay_ ? 0 : rto_ / 8;
    bool fastResent = false;
    bool timedOut = false;

    SegmentHeader header;
    header.conversation = conversation_;
    header.command = Command::Push;
    header.window = window;
    header.timestamp = now_;
    header.unacknowledged = receiveNext_;
    for (size_t i = from; i < inFlight_.size(); ++i) {
        InFlight& segment = inFlight_[i];
        if (segment.acknowledged) {
            continue;
        }
        if (segment.transmissions == 0) {
            segment.rto = rto_;
            segment.resendAt = now_ + segment.rto + firstSlack;
        } else if (WrappingDifference(now_, segment.resendAt) >= 0) {
            const uint32_t growth = noDelay_ ? segment.rto / 2 : std::max(segment.rto, rto_);
            segment.rto = std::min(segment.rto + growth, RtoMax);
            segment.resendAt = now_ + segment.rto;
            timedOut = true;
        } else if (segment.skippedBy >= skipThreshold && segment.transmissions <= FastResendLimit) {
            segment.resendAt = now_ + segment.rto;
            fastResent = true;
        } else {
            earliestResendAt_ = EarlierOf(earliestResendAt_, segment.resendAt);
            continue;
        }
        earliestResendAt_ = EarlierOf(earliestResendAt_, segment.resendAt);
        // Skips count against one copy: whatever resends it, the new copy
        // starts from none (a time-out resend is not followed by a fast
        // resend on the old copy's skips).
        ++segment.transmissions;
        segment.skippedBy = 0;
        segment.sentAt = now_;
        header.fragment = segment.fragment.number;
        header.sequence = segment.sequence;
        Transmit(header, segment.fragment);
    }

    if (fastResent) {
        const uint32_t inFlight = sendNext_ - SendUnacknowledged();
        slowStartThreshold_ = std::max<uint32_t>(inFlight / 2, 2);
        congestionWindow_ = slowStartThreshold_ + fastResend_;
        avoidanceCredit_ = 0;
    }
    if (timedOut) {
        slowStartThreshold_ = std::max<uint32_t>(congestionWindow_ / 2, 2);
        congestionWindow_ = 1;
        avoidanceCredit_ = 0;
    }
}

void Session::Transmit(SegmentHeader& header, Fragment& fragment)
{
    const std::span<const uint8_t> data = fragment.Data();
    header.length = static_cast<uint32_t>(data.size());
    if (HeaderSize + data.size() < mtu_) {
        Append(header, data);
        return;
    }
    // Nothing fits beside a segment this large (every segment takes at least
    // a header), so packing would give it a packet of its own anyway: the
    // same bytes leave from its storage instead of a copy.
    EmitPacket();
    EncodeHeader(header, std::span<uint8_t, HeaderSize>(fragment.storage.data(), HeaderSize));
    HandToOutput(fragment.storage);
}

void Session::Append(const SegmentHeader& header, std::span<const uint8_t> data)
{
    const size_t needed = HeaderSize + data.size();
    if (packetSize_ > 0 && packetSize_ + needed > mtu_) {
        EmitPacket();
    }
    // A segment cut before the MTU was lowered goes out alone, above the MTU.
    if (packet_.size() < packetSize_ + needed) {
        packet_.resize(packetSize_ + needed);
    }
    EncodeHeader(header, std::span<uint8_t, HeaderSize>(packet_.data() + packetSize_, HeaderSize));
    if (!data.empty()) {
        std::memcpy(packet_.data() + packetSize_ + HeaderSize, data.data(), data.size());
    }
    packetSize_ += needed;
}

void Session::EmitPacket()
{
    if (packetSize_ == 0) {
        return;
    }
    const size_t size = std::exchange(packetSize_, 0);
    HandToOutput(std::span<const uint8_t>(packet_.data(), size));
}

void Session::HandToOutput(std::span<const uint8_t> packet)
{
    struct OutputScope {
        bool& flag;
        explicit OutputScope(bool& f) : flag(f) { flag = true; }
        ~OutputScope() { flag = false; }
    } scope(inOutput_);
    output_(packet);
}

}  // namespace Engine::Kcp
