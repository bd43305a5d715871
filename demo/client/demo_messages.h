#pragma once
// The demo game's messages as the client's session sends and receives
// them (layout and ids: demo/protocol/demo_protocol.h). Every message has
// the same fields, so one outgoing and one incoming class cover them all;
// the id tells them apart.
//
// Threading and lifetime: as the network library's message bases (a queued
// request is only read afterwards; a reply is read on the receiving thread,
// then handed to its listener on the main thread).

#include <any>
#include <cstdint>
#include <functional>
#include <string>
#include <utility>

#include "demo/protocol/demo_protocol.h"
#include "network/codec/client2_server.h"
#include "network/codec/packer.h"
#include "network/codec/server2_client.h"
#include "network/codec/unpacker.h"

namespace Demo {

class DemoRequest final : public Orvane::Network::Client2Server {
public:
    DemoRequest(Protocol::MessageId id, int32_t serial, std::string text) : serial(serial), text(std::move(text))
    {
        ptoId(static_cast<int16_t>(id));
    }

    const int32_t serial;
    const std::string text;

    void Pack(Orvane::Network::Packer& packer) const override
    {
        packer.PackInt(serial);
        packer.PackString(text);
    }

protected:
    void BuildString(int indentLevel, std::string& builder) const override
    {
        BuildFieldsString({{"serial", serial}, {"text", text}}, indentLevel, builder);
    }
};

class DemoReply final : public Orvane::Network::Server2Client {
public:
    // What the session's listener table holds for each reply id.
    using Listener = std::function<void(const DemoReply&)>;

    explicit DemoReply(Protocol::MessageId id) { ptoId(static_cast<int16_t>(id)); }

    int32_t serial = 0;
    std::string text;

    Protocol::MessageId Id() const { return static_cast<Protocol::MessageId>(ptoId()); }

    void Unpack(Orvane::Network::Unpacker& unpacker) override
    {
        serial = unpacker.UnpackInt();
        text = unpacker.UnpackString();
    }
    void Execute(const std::any& logic) override { std::any_cast<const Listener&>(logic)(*this); }

protected:
    void BuildString(int indentLevel, std::string& builder) const override
    {
        BuildFieldsString({{"serial", serial}, {"text", text}}, indentLevel, builder);
    }
};

}  // namespace Demo
