/*
 * Loads the field-renaming settings on first use and keeps them in one process-wide reference,
 * which GetInstance fills and a registered test reset clears.
 */
#include "network/rpc/rpc_parse_config.h"

#include "platform/engine/test_reset.h"
#include "platform/resources/resources.h"

namespace Orvane::Network {

namespace {

Engine::Ref<RpcParseConfig>& Instance()
{
    static Engine::Ref<RpcParseConfig> instance;
    return instance;
}

// The comma expression turns the registration call into a bool initialiser, so it runs during
// static initialisation.
[[maybe_unused]] const bool resetRegistered =
    (Engine::RegisterTestReset("Orvane.Network.RpcParseConfig", [] { Instance().Reset(); }), true);

}  // namespace

void RpcParseConfig::Serialize(Engine::Archive& archive)
{
    Engine::Field(archive, "enabledFieldNameRegex", enabledFieldNameRegex);
    Engine::Field(archive, "fieldNamePattern", fieldNamePattern);
    Engine::Field(archive, "fieldNameReplacement", fieldNameReplacement);
}

Engine::Ref<RpcParseConfig> RpcParseConfig::GetInstance()
{
    Engine::Ref<RpcParseConfig>& instance = Instance();
    // An empty reference is not remembered as a failure, so the load is repeated on each call
    // until it succeeds.
    if (!instance) instance = Engine::Resources::Load<RpcParseConfig>(kAssetName);
    return instance;
}

}  // namespace Orvane::Network
