#include "network/rpc/rpc_parse_config.h"

#include <mutex>

namespace Orvane::Network {

namespace {

std::shared_ptr<RpcParseConfig> NoAsset(std::string_view) { return nullptr; }

struct ConfigState {
    std::mutex mutex;
    RpcParseConfigLoader loader = &NoAsset;
    std::shared_ptr<RpcParseConfig> instance;
};

ConfigState& State() {
    static ConfigState state;
    return state;
}

}  // namespace

std::shared_ptr<RpcParseConfig> RpcParseConfig::GetInstance() {
    ConfigState& state = State();
    std::lock_guard lock(state.mutex);
    if (!state.instance) state.instance = state.loader(kAssetName);
    return state.instance;
}

void SetRpcParseConfigLoader(RpcParseConfigLoader loader) {
    ConfigState& state = State();
    std::lock_guard lock(state.mutex);
    state.loader = loader != nullptr ? loader : &NoAsset;
    state.instance.reset();
}

}  // namespace Orvane::Network
