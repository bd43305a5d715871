#pragma once
// RpcParseConfig: the settings asset "RpcParseConfig" that tells the message
// session's description parser how to rename field names. When the built-in
// resources hold no such asset there is no instance, and renaming is off.
//
// Threading: main thread only (it is a settings asset).

#include <string>
#include <string_view>

#include "network/rpc/i_parse_config.h"
#include "platform/resources/settings_asset.h"

namespace Orvane::Network {

class RpcParseConfig : public Engine::SettingsAsset, public Runtime::Rpc::IParseConfig {
    ENGINE_TYPE(RpcParseConfig, "Orvane.Network.RpcParseConfig", Engine::SettingsAsset)

public:
    // The name of the built-in resource the asset is loaded from.
    static constexpr std::string_view kAssetName = "RpcParseConfig";

    bool enabledFieldNameRegex = false;
    std::string fieldNamePattern;
    std::string fieldNameReplacement;

    bool IsFieldNameEnabled() const override { return enabledFieldNameRegex; }
    std::string GetFieldNamePattern() const override { return fieldNamePattern; }
    std::string GetFieldNameReplacement() const override { return fieldNameReplacement; }

    void Serialize(Engine::Archive& archive) override;

    // The cached asset, loaded from the built-in resources when unset or
    // destroyed (so a call that found none asks again next time); none when
    // the resources hold no such asset.
    static Engine::Ref<RpcParseConfig> GetInstance();
};

}  // namespace Orvane::Network
