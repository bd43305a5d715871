#pragma once
// One end of a KCP conversation: a reliable, ordered message channel over an
// unreliable datagram path. Messages are split into at most 127 fragments;
// lost segments are resent selectively, after a retransmission time-out
// estimated from measured round trips or after skipping acknowledgements
// (fast resend); flow control follows the peer's advertised receive window,
// which is probed while it is zero. Wire format, timers and window rules are
// described in docs/kcp.md.
//
// No I/O and no clock inside: received datagrams come in through Input;
// every packet to send leaves through the output callback, and only from
// inside Update or Flush (never from Input, Send or Recv); the caller passes
// its millisecond clock to Update and Check. Nothing is sent before the
// first Update, and a segment carries the clock of the last Update.
//
// Threading: not thread-safe; the owner serialises every call. The output
// callback runs on the thread that called Update or Flush and must not call
// back into the same session: such a call throws std::logic_error. An
// exception thrown by the output callback propagates; the packet counts as
// lost and is resent like any other.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <vector>

#include "platform/kcp/ring_queue.h"
#include "platform/kcp/segment.h"

namespace Engine::Kcp {

// A message needs at most this many fragments (fragment numbers 126..0).
inline constexpr uint32_t MaxFragments = 127;

// Negative results of Send. The values are stable: callers log them.
namespace SendError {
inline constexpr int32_t EmptyMessage = -1;
inline constexpr int32_t TooManyFragments = -2;  // 128 or more fragments at the current MSS
}  // namespace SendError

// Negative results of Input; a refused datagram changes nothing.
namespace InputError {
inline constexpr int32_t TooShort = -1;              // below one segment header
inline constexpr int32_t LengthBeyondDatagram = -2;  // a segment's data run past the end
inline constexpr int32_t UnknownCommand = -3;
inline constexpr int32_t WrongConversation = -4;
inline constexpr int32_t FragmentOutOfRange = -5;  // a push claiming 128 or more fragments
inline constexpr int32_t TooLong = -6;             // above 65535 bytes, more than any datagram
}  // namespace InputError

// Negative results of PeekSize and Recv.
namespace RecvError {
inline constexpr int32_t NoMessage = -1;          // nothing received (PeekSize: no whole message)
inline constexpr int32_t IncompleteMessage = -2;  // the next message still lacks fragments
inline constexpr int32_t BufferTooSmall = -3;
}  // namespace RecvError

class Session {
public:
    // Receives one packet (one or more segments, at most MTU bytes) to send.
    // The bytes are valid only during the call.
    using Output = std::function<void(std::span<const uint8_t> packet)>;

    // Standard defaults: windows 32/128, MTU 1400, interval 100 ms, no-delay
    // off (minimum RTO 100 ms), no fast resend, congestion window on.
    // Throws std::invalid_argument when output is empty.
    Session(uint32_t conversation, Output output);
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    // --- Settings; call before the conversation starts.

    // noDelay: minimum RTO 30 ms (instead of 100), no extra slack on the
    // first time-out, and each time-out grows a segment's RTO by half
    // instead of doubling it. intervalMs: how often Update flushes, clamped
    // to 10..5000. fastResend: resend a segment once this many later
    // segments were acknowledged (0: never). noCongestionWindow: send as
    // much as the send and remote windows allow.
    void SetNoDelay(bool noDelay, uint32_t intervalMs, uint32_t fastResend, bool noCongestionWindow);
    // Send and receive windows in segments. The receive window is raised to
    // 128 so that a message of 127 fragments always fits. Throws
    // std::out_of_range for 0 or a receive window above 65535.
    void SetWindowSize(uint32_t sendWindow, uint32_t receiveWindow);
    // Largest packet handed to the output; segments carry MTU - 24 data
    // bytes. Applies to messages sent afterwards. Throws std::out_of_range
    // outside 50..65535.
    void SetMtu(uint32_t mtu);
    // Lower bound of the retransmission time-out. SetNoDelay sets it too.
    // Throws std::out_of_range above 60000.
    void SetMinRto(uint32_t minRtoMs);

    // --- Traffic

    // Queues one message; it leaves at the next flush the windows allow.
    // Returns 0, or a SendError value (the message is then not queued).
    int32_t Send(std::span<const uint8_t> message);
    // Takes one received datagram. Returns 0, or an InputError value when any
    // segment in it is malformed (nothing of it is then applied).
    // Acknowledgements are queued for the next flush.
    int32_t Input(std::span<const uint8_t> datagram);
    // Size of the next whole message, or RecvError::NoMessage.
    int32_t PeekSize() const;
    // Moves the next whole message into the buffer and returns its size, or
    // a RecvError value (nothing is then taken).
    int32_t Recv(std::span<uint8_t> buffer);

    // --- Clock

    // Advances the clock and flushes when the interval has passed. Call it
    // regularly (every interval, or at the time Check answers).
    void Update(uint32_t nowMs);
    // The time at which Update next has work to do (nowMs when it is due);
    // a scheduling hint that changes nothing.
    uint32_t Check(uint32_t nowMs) const;
    // Sends what is due now: queued acknowledgements, window probes, new
    // segments the windows allow, due retransmissions. Does nothing before
    // the first Update.
    void Flush();

    // --- Observers

    uint32_t Conversation() const { return conversation_; }
    uint32_t Mtu() const { return mtu_; }
    uint32_t Mss() const { return mtu_ - static_cast<uint32_t>(HeaderSize); }
    uint32_t Interval() const { return interval_; }
    // Current retransmission time-out estimate in milliseconds.
    uint32_t Rto() const { return rto_; }
    // The peer's free receive window as last advertised, in segments.
    uint32_t RemoteWindow() const { return remoteWindow_; }
    // Segments queued or in flight and not yet acknowledged (segments
    // acknowledged above a gap do not count).
    size_t WaitingSegments() const;

private:
    struct Fragment {
        uint8_t number = 0;  // fragments of the message after this one
        // Room for a segment header, then the data: a segment that fills a
        // packet alone gets its header written in front of its data and
        // leaves from here without a copy.
        std::vector<uint8_t> storage;

        std::span<const uint8_t> Data() const { return std::span<const uint8_t>(storage).subspan(HeaderSize); }
    };
    struct InFlight {
        Fragment fragment;
        uint32_t sequence = 0;
        uint32_t sentAt = 0;  // the ts of its last transmission
        uint32_t resendAt = 0;
        uint32_t rto = 0;
        uint32_t skippedBy = 0;  // later segments acknowledged, sent no earlier than this, since its last send
        uint32_t transmissions = 0;
        bool acknowledged = false;
    };
    struct PendingAck {
        uint32_t sequence;
        uint32_t timestamp;
    };
    struct MessageExtent {
        size_t segments = 0;
        size_t bytes = 0;
    };
    struct ParsedSegment {
        SegmentHeader header;
        size_t dataOffset;  // in the datagram
    };

    void RefuseReentry(const char* operation) const;
    void ReserveForTraffic();

    // Fragment storage (header room, then a copy of the bytes), recycled so
    // that steady traffic allocates none.
    std::vector<uint8_t> TakeBuffer(std::span<const uint8_t> bytes);
    void Recycle(std::vector<uint8_t>& buffer);

    // Input
    int32_t Parse(std::span<const uint8_t> datagram);
    void AcknowledgeBelow(uint32_t unacknowledged);
    void AcknowledgeOne(uint32_t sequence);
    void ReleaseAcknowledgedHead();
    void CountSkips(const PendingAck& highestAcknowledgement);
    void SampleRoundTrip(uint32_t rttMs);
    void GrowCongestionWindow(uint32_t acknowledged);
    void Store(const SegmentHeader& header, std::span<const uint8_t> data);
    void DeliverInOrder();
    void AppendReceived(Fragment&& fragment);
    std::optional<MessageExtent> HeadMessage() const;

    // Flush
    void FlushPackets();
    void ScheduleWindowProbe();
    // Returns how many segments entered the flight (at its back).
    size_t MoveQueueToFlight();
    // Sends the `fresh` segments at the back of the flight and every resend due.
    void TransmitDue(uint16_t window, size_t fresh);
    uint32_t FastResendThreshold() const { return fastResend_ > 0 ? fastResend_ : UINT32_MAX; }
    // Sends one PUSH: packed into the packet being assembled, or straight
    // from its storage when it fills a packet alone.
    void Transmit(SegmentHeader& header, Fragment& fragment);
    // header.length must already be data.size().
    void Append(const SegmentHeader& header, std::span<const uint8_t> data);
    void EmitPacket();
    void HandToOutput(std::span<const uint8_t> packet);

    uint32_t SendUnacknowledged() const { return sendNext_ - static_cast<uint32_t>(inFlight_.size()); }
    uint16_t FreeReceiveWindow() const;

    const uint32_t conversation_;
    Output output_;

    uint32_t mtu_ = 1400;
    uint32_t interval_ = 100;
    bool noDelay_ = false;
    uint32_t fastResend_ = 0;
    bool noCongestionWindow_ = false;

    uint32_t sendWindow_ = 32;
    uint32_t receiveWindow_ = 128;
    uint32_t remoteWindow_ = 128;
    uint32_t congestionWindow_ = 1;
    uint32_t slowStartThreshold_ = 2;
    uint32_t avoidanceCredit_ = 0;  // segments acknowledged since the last avoidance step

    bool hasRttSample_ = false;
    uint32_t smoothedRtt_ = 0;
    uint32_t rttVariation_ = 0;
    uint32_t rto_ = 200;
    uint32_t minRto_ = 100;

    bool updated_ = false;
    uint32_t now_ = 0;
    uint32_t nextFlush_ = 0;

    uint32_t probeWait_ = 0;  // 0 while the remote window is open
    uint32_t probeAt_ = 0;
    bool askWindow_ = false;
    bool tellWindow_ = false;

    uint32_t sendNext_ = 0;     // sequence number of the next new segment
    uint32_t receiveNext_ = 0;  // next sequence number to deliver in order
    RingQueue<Fragment> sendQueue_;                   // waiting for the window
    RingQueue<InFlight> inFlight_;                    // sequences SendUnacknowledged() + index
    size_t acknowledgedInFlight_ = 0;                 // of inFlight_, acknowledged above a gap
    RingQueue<std::optional<Fragment>> reordering_;   // sequences receiveNext_ + index, holes empty
    RingQueue<Fragment> receiveQueue_;                // in order, waiting for Recv
    RingQueue<MessageExtent> receivedMessages_;       // the whole messages at the front of receiveQueue_
    MessageExtent openMessage_;                       // the fragments behind them, of a message not yet whole
    size_t openAnnounced_ = 0;                        // segments the open message's first fragment announced
    std::vector<PendingAck> pendingAcks_;
    std::vector<ParsedSegment> parsed_;               // the datagram being taken; capacity kept
    std::vector<std::vector<uint8_t>> spareBuffers_;  // emptied segment data, capacity kept

    // Resends are looked for among all segments in flight only once one of
    // them reached the fast-resend threshold, or at the earliest resend time.
    bool fastResendDue_ = false;
    uint32_t earliestResendAt_ = 0;

    std::vector<uint8_t> packet_;  // the packet being assembled; capacity kept
    size_t packetSize_ = 0;
    bool inOutput_ = false;
};

}  // namespace Engine::Kcp
