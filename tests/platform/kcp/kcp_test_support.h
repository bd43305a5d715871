#pragma once
// Helpers for driving one KCP session by hand: capturing its packets,
// building datagrams a peer would send and reading segments back.

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/kcp/segment.h"
#include "platform/kcp/session.h"

namespace Engine::Kcp::Testing {

using Bytes = std::vector<uint8_t>;

// The settings the UDP session applies at establishment.
inline void ConfigureLikeUdpSession(Session& session)
{
    session.SetWindowSize(32, 128);
    session.SetNoDelay(true, 10, 2, true);
    session.SetMinRto(30);
    session.SetMtu(1200);
}

inline Bytes BytesOf(std::string_view text)
{
    return {text.begin(), text.end()};
}

inline Bytes FromHex(std::string_view hex)
{
    Bytes bytes;
    std::string digits;
    for (char c : hex) {
        if (c != ' ') {
            digits += c;
        }
    }
    for (size_t i = 0; i + 1 < digits.size(); i += 2) {
        bytes.push_back(static_cast<uint8_t>(std::stoi(digits.substr(i, 2), nullptr, 16)));
    }
    return bytes;
}

// One segment as a peer would put it on the wire; `header.length` is
// written as given, so it may disagree with the data.
inline Bytes EncodeSegment(const SegmentHeader& header, const Bytes& data = {})
{
    Bytes bytes(HeaderSize);
    EncodeHeader(header, std::span<uint8_t, HeaderSize>(bytes.data(), HeaderSize));
    bytes.resize(HeaderSize + data.size());
    std::copy(data.begin(), data.end(), bytes.begin() + HeaderSize);
    return bytes;
}

inline Bytes Concat(std::initializer_list<Bytes> parts)
{
    Bytes all;
    for (const Bytes& part : parts) {
        all.insert(all.end(), part.begin(), part.end());
    }
    return all;
}

inline SegmentHeader Header(Command command, uint32_t sequence = 0, uint32_t conversation = 1000)
{
    SegmentHeader header;
    header.conversation = conversation;
    header.command = command;
    header.window = 128;
    header.sequence = sequence;
    return header;
}

// A peer's push carrying the data, with a consistent length.
inline Bytes Push(uint32_t sequence, const Bytes& data, uint8_t fragment = 0, uint32_t timestamp = 0)
{
    SegmentHeader header = Header(Command::Push, sequence);
    header.fragment = fragment;
    header.timestamp = timestamp;
    header.length = static_cast<uint32_t>(data.size());
    return EncodeSegment(header, data);
}

inline Bytes Ack(uint32_t sequence, uint32_t timestamp = 0, uint32_t unacknowledged = 0)
{
    SegmentHeader header = Header(Command::Ack, sequence);
    header.timestamp = timestamp;
    header.unacknowledged = unacknowledged;
    return EncodeSegment(header);
}

inline Bytes WindowTell(uint16_t window)
{
    SegmentHeader header = Header(Command::WindowTell);
    header.window = window;
    return EncodeSegment(header);
}

struct DecodedSegment {
    SegmentHeader header;
    Bytes data;
};

// Every segment of a well-formed packet, in order.
inline std::vector<DecodedSegment> SegmentsOf(const Bytes& packet)
{
    std::vector<DecodedSegment> segments;
    size_t at = 0;
    while (at + HeaderSize <= packet.size()) {
        DecodedSegment segment;
        segment.header = DecodeHeader(std::span<const uint8_t, HeaderSize>(packet.data() + at, HeaderSize));
        at += HeaderSize;
        segment.data.assign(packet.begin() + static_cast<std::ptrdiff_t>(at),
                            packet.begin() + static_cast<std::ptrdiff_t>(at + segment.header.length));
        at += segment.header.length;
        segments.push_back(std::move(segment));
    }
    return segments;
}

// Records every packet a session hands to its output.
struct PacketLog {
    std::vector<Bytes> packets;

    Session::Output Sink()
    {
        return [this](std::span<const uint8_t> packet) { packets.emplace_back(packet.begin(), packet.end()); };
    }
    std::vector<DecodedSegment> Segments() const
    {
        std::vector<DecodedSegment> all;
        for (const Bytes& packet : packets) {
            for (DecodedSegment& segment : SegmentsOf(packet)) {
                all.push_back(std::move(segment));
            }
        }
        return all;
    }
    std::vector<DecodedSegment> Take()
    {
        auto all = Segments();
        packets.clear();
        return all;
    }
};

}  // namespace Engine::Kcp::Testing
