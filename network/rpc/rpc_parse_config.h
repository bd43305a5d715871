#pragma once
// RpcParseConfig: the settings asset "RpcParseConfig" that tells the message
// session's description parser how to rename field names. When the built-in
// resources hold no such asset there is no instance, and renaming is off.
//
// The resources loader is reached through one hook, SetRpcParseConfigLoader,
// set once at start-up; until then GetInstance finds no asset.
//
// Threading: GetInstance and the hook are meant for the main thread; they
// are also safe to call from others. The asset's fields are set when it is
// loaded and only read afterwards.

#include <memory>
#include <string>
#include <string_view>

#include "network/rpc/i_parse_config.h"

namespace Orvane::Network {

class RpcParseConfig : public Runtime::Rpc::IParseConfig {
public:
    // The name of the built-in resource the asset is loaded from.
    static constexpr std::string_view kAssetName = "RpcParseConfig";

    bool enabledFieldNameRegex = false;
    std::string fieldNamePattern;
    std::string fieldNameReplacement;

    bool IsFieldNameEnabled() const override { return enabledFieldNameRegex; }
    std::string GetFieldNamePattern() const override { return fieldNamePattern; }
    std::string GetFieldNameReplacement() const override { return fieldNameReplacement; }

    // The cached asset, loaded through the hook on first use (and again
    // after a call that found none); null when the resources hold none.
    static std::shared_ptr<RpcParseConfig> GetInstance();
};

// Loads the settings asset of the given name from the built-in resources;
// null when there is none.
using RpcParseConfigLoader = std::shared_ptr<RpcParseConfig> (*)(std::string_view assetName);

// Replaces the loader (null restores the default, which finds no asset) and
// forgets the cached instance, so the next GetInstance loads afresh.
void SetRpcParseConfigLoader(RpcParseConfigLoader loader);

}  // namespace Orvane::Network
