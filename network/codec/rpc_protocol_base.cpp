#include "network/codec/rpc_protocol_base.h"

#include <typeinfo>

#include "platform/core/exception_text.h"

namespace Orvane::Network {

namespace {

// Drops the namespaces of a demangled name. Message classes are not
// templates, so the last "::" outside angle brackets is the one to cut at.
std::string SimpleName(std::string qualified) {
    int depth = 0;
    std::size_t start = 0;
    for (std::size_t i = 0; i < qualified.size(); ++i) {
        const char c = qualified[i];
        if (c == '<') ++depth;
        else if (c == '>') --depth;
        else if (depth == 0 && c == ':' && i + 1 < qualified.size() && qualified[i + 1] == ':') start = i + 2;
    }
    return qualified.substr(start);
}

}  // namespace

std::string RpcProtocolBase::ToString() const {
    std::string builder;
    builder.append(GetDirection()).append(": ").append(ClassName());
    BuildString(0, builder);
    return builder;
}

std::string RpcProtocolBase::ClassName() const { return SimpleName(Engine::DemangledName(typeid(*this))); }

}  // namespace Orvane::Network
