#pragma once
// The demo game's messages, shared by the demo game module (client side)
// and the demo game server. Every message has the same two fields, so one
// request shape and one reply shape serve the whole conversation:
//
//   serial  int32 (zig-zag varint)   the request's number; a reply repeats it
//   text    string (varint length, UTF-8)
//
// | id | direction | name      | text                                   |
// |----|-----------|-----------|----------------------------------------|
// | 1  | C->S      | Greeting  | the player's greeting                  |
// | 2  | S->C      | Welcome   | the server's welcome                   |
// | 3  | C->S      | Echo      | any text                               |
// | 4  | S->C      | EchoReply | the same text                          |
// | 5  | C->S      | Goodbye   | the player's last word                 |
// | 6  | S->C      | Farewell  | the server's farewell; the session ends |
//
// Each request is answered by the message whose id is one higher. Frames
// are the network library's (docs/network-wire.md), carried by the stable
// connection (docs/stable-connection.md).
//
// Threading: constants only.

#include <cstdint>

namespace Demo::Protocol {

enum class MessageId : int16_t {
    Greeting = 1,
    Welcome = 2,
    Echo = 3,
    EchoReply = 4,
    Goodbye = 5,
    Farewell = 6,
};

// The reply that answers a request.
constexpr MessageId ReplyTo(MessageId request) { return static_cast<MessageId>(static_cast<int16_t>(request) + 1); }

// The stable connection's handshake names the game server it wants.
inline constexpr const char* kTargetServerName = "demo";

}  // namespace Demo::Protocol
