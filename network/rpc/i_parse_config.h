#pragma once
// IParseConfig: how the description parser renames field names while it
// reads them. A parser asked with no configuration renames nothing.
//
// Threading: the parser only calls it from the thread that parses.

#include <string>

namespace Orvane::Network::Runtime::Rpc {

class IParseConfig {
public:
    virtual ~IParseConfig() = default;

    // Whether field names pass through the renaming substitution.
    virtual bool IsFieldNameEnabled() const = 0;
    // The regular expression (PCRE2 syntax) searched in each field name.
    virtual std::string GetFieldNamePattern() const = 0;
    // What replaces every match ($1, ${name}, ...); empty switches renaming off.
    virtual std::string GetFieldNameReplacement() const = 0;
};

}  // namespace Orvane::Network::Runtime::Rpc
