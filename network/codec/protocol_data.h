#pragma once
// ProtocolData: base of the game's nested records, the values that travel
// inside a message (or inside another record) and have no message id of their
// own. The packer writes a record as a presence byte followed by the fields
// that Pack writes; the unpacker builds one and lets Unpack read them back.
//
// Threading and lifetime: a record is a plain value owned by its message;
// Pack and the dump only read it, Unpack fills a freshly constructed one.
// Neither keeps the packer or unpacker beyond the call.

#include "network/codec/string_format_indent.h"

namespace Orvane::Network {

class Packer;
class Unpacker;

class ProtocolData : public StringFormatIndent {
    ENGINE_PLAIN_TYPE(ProtocolData, "Orvane.Network.ProtocolData", StringFormatIndent)

public:
    // Writes the record's fields in wire order.
    virtual void Pack(Packer& packer) const = 0;
    // Reads the record's fields in the same order Pack writes them.
    virtual void Unpack(Unpacker& unpacker) = 0;
};

}  // namespace Orvane::Network
