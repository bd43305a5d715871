#pragma once
// Message classes of the session tests and benchmark: what a game defines.
// Incoming ones that the RPC description can name register as
// "Protocols." + class name.

#include <any>
#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>

#include "network/codec/client2_server.h"
#include "network/codec/packer.h"
#include "network/codec/server2_client.h"
#include "network/codec/unpacker.h"
#include "platform/engine/type.h"

namespace Protocols {

// Outgoing, id 5: a login with an account text and a level.
class Login final : public Orvane::Network::Client2Server {
public:
    Login(std::string account, int32_t level) : account(std::move(account)), level(level) { ptoId(5); }

    std::string account;
    int32_t level = 0;

    void Pack(Orvane::Network::Packer& packer) const override
    {
        packer.PackString(account);
        packer.PackInt(level);
    }

protected:
    void BuildString(int indentLevel, std::string& builder) const override
    {
        BuildFieldsString({{"account", account}, {"level", level}}, indentLevel, builder);
    }
};

// Outgoing, id 6: one number, to tell messages apart in bulk.
class Ping final : public Orvane::Network::Client2Server {
public:
    explicit Ping(int32_t serial) : serial(serial) { ptoId(6); }

    int32_t serial = 0;

    void Pack(Orvane::Network::Packer& packer) const override { packer.PackInt(serial); }

protected:
    void BuildString(int indentLevel, std::string& builder) const override
    {
        BuildFieldsString({{"serial", serial}}, indentLevel, builder);
    }
};

// Outgoing, id 9: writes a field, then fails.
class BrokenRequest final : public Orvane::Network::Client2Server {
public:
    BrokenRequest() { ptoId(9); }

    void Pack(Orvane::Network::Packer& packer) const override
    {
        packer.PackInt(12345);
        throw std::runtime_error("cannot pack BrokenRequest");
    }

protected:
    void BuildString(int indentLevel, std::string& builder) const override { BuildFieldsString({}, indentLevel, builder); }
};

// Incoming messages whose listener is std::function<void(const T&)>.
template <class T>
class TypedReply : public Orvane::Network::Server2Client {
public:
    using Listener = std::function<void(const T&)>;

    void Execute(const std::any& logic) override { std::any_cast<const Listener&>(logic)(static_cast<const T&>(*this)); }
};

// Incoming, id 3: one number.
class Score final : public TypedReply<Score> {
    ENGINE_PLAIN_TYPE(Score, "Protocols.Score", Orvane::Network::Server2Client)
public:
    Score() { ptoId(3); }

    int32_t value = 0;

    void Unpack(Orvane::Network::Unpacker& unpacker) override { value = unpacker.UnpackInt(); }

protected:
    void BuildString(int indentLevel, std::string& builder) const override
    {
        BuildFieldsString({{"value", value}}, indentLevel, builder);
    }
};

// Incoming, id 4: one text.
class Notice final : public TypedReply<Notice> {
    ENGINE_PLAIN_TYPE(Notice, "Protocols.Notice", Orvane::Network::Server2Client)
public:
    Notice() { ptoId(4); }

    std::string text;

    void Unpack(Orvane::Network::Unpacker& unpacker) override { text = unpacker.UnpackString(); }

protected:
    void BuildString(int indentLevel, std::string& builder) const override
    {
        BuildFieldsString({{"text", text}}, indentLevel, builder);
    }
};

// Incoming, id 8: its Unpack fails.
class Faulty final : public TypedReply<Faulty> {
public:
    Faulty() { ptoId(8); }

    void Unpack(Orvane::Network::Unpacker&) override { throw std::runtime_error("bad Faulty field"); }

protected:
    void BuildString(int indentLevel, std::string& builder) const override { BuildFieldsString({}, indentLevel, builder); }
};

// Incoming, id 100: beyond a 10-entry table, found only through the
// description.
class LateReply final : public TypedReply<LateReply> {
    ENGINE_PLAIN_TYPE(LateReply, "Protocols.LateReply", Orvane::Network::Server2Client)
public:
    LateReply() { ptoId(100); }

    int32_t value = 0;

    void Unpack(Orvane::Network::Unpacker& unpacker) override { value = unpacker.UnpackInt(); }

protected:
    void BuildString(int indentLevel, std::string& builder) const override
    {
        BuildFieldsString({{"value", value}}, indentLevel, builder);
    }
};

}  // namespace Protocols
