#pragma once
// DemoConversation: the demo game server's side of one session. It takes
// the client's decrypted stream bytes, cuts them into the network
// library's client frames (header, sequence byte, message id, fields; see
// docs/network-wire.md) and answers every request of the demo protocol
// (demo/protocol/demo_protocol.h) with its reply frame:
//   Greeting -> Welcome (a welcome that quotes the greeting)
//   Echo     -> EchoReply ("Echo: " and the text)
//   Goodbye  -> Farewell (how many messages were exchanged); the session ends.
//
// Input is from the network and checked: a header with bit 31, a
// compressed frame (the demo client never compresses), a payload above
// kMaxPayloadLength, a field reaching past its frame, an id that is no
// request, or a request after the goodbye raise DemoProtocolError; the
// conversation is then broken and refuses further bytes.
//
// Threading: none of its own; one thread at a time (the server's I/O thread).

#include <cstdint>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

namespace Demo {

class DemoProtocolError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class DemoConversation {
public:
    static constexpr uint32_t kMaxPayloadLength = 64 * 1024;

    // Takes the next client stream bytes (any split); returns the replies
    // to the requests they completed, back to back, ready to send.
    std::vector<uint8_t> Feed(std::span<const uint8_t> bytes);

    // The goodbye was answered.
    bool IsOver() const { return over_; }
    int32_t RequestsAnswered() const { return answered_; }

private:
    // Answers one frame's payload into `replies`.
    void Answer(std::span<const uint8_t> payload, std::vector<uint8_t>& replies);

    std::vector<uint8_t> pending_;
    int32_t answered_ = 0;
    bool over_ = false;
    bool broken_ = false;
};

}  // namespace Demo
