#pragma once
// RpcProtocolBase: root of the game's messages, the units that travel as one
// record of a frame under an int16 message id. Each concrete message class
// sets its own id; the session may send it under the id that the RPC
// description gives the class's name instead (without changing ptoId()).
//
// Its text form is the dump line body: "[C->S]: Login{ ... }".
//
// Threading and lifetime: a message is a plain object; it is packed, dumped
// and dispatched by one thread at a time and only read while packed or dumped.

#include <cstdint>
#include <string>
#include <string_view>

#include "network/codec/string_format_indent.h"

namespace Orvane::Network {

class RpcProtocolBase : public StringFormatIndent {
    ENGINE_PLAIN_TYPE(RpcProtocolBase, "Orvane.Network.RpcProtocolBase", StringFormatIndent)

public:
    int16_t ptoId() const noexcept { return ptoId_; }

    // Direction, ": ", the class's simple name, then the fields.
    std::string ToString() const override;

    // The class's name without namespace ("Login" for Protocols::Login): the
    // name under which the RPC description lists the message.
    std::string ClassName() const;

protected:
    void ptoId(int16_t value) noexcept { ptoId_ = value; }

    // "[C->S]" or "[S->C]".
    virtual std::string_view GetDirection() const = 0;

private:
    int16_t ptoId_ = 0;
};

}  // namespace Orvane::Network
