#include "network/rpc/rpc_parse_config.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace Orvane::Network {
namespace {

// Loaders are plain function pointers, so the fixture records what they see
// in statics and restores the default loader afterwards.
class RpcParseConfigTest : public testing::Test {
protected:
    static inline std::vector<std::string> requested;
    static inline std::shared_ptr<RpcParseConfig> stored;

    static std::shared_ptr<RpcParseConfig> RecordingLoader(std::string_view name) {
        requested.emplace_back(name);
        return stored;
    }

    void SetUp() override {
        requested.clear();
        stored.reset();
    }
    void TearDown() override { SetRpcParseConfigLoader(nullptr); }
};

TEST_F(RpcParseConfigTest, NoInstanceWithoutALoader) {
    SetRpcParseConfigLoader(nullptr);
    EXPECT_EQ(RpcParseConfig::GetInstance(), nullptr);
}

TEST_F(RpcParseConfigTest, LoadsTheAssetByNameOnceAndCachesIt) {
    stored = std::make_shared<RpcParseConfig>();
    SetRpcParseConfigLoader(&RecordingLoader);
    const auto first = RpcParseConfig::GetInstance();
    const auto second = RpcParseConfig::GetInstance();
    EXPECT_EQ(first, stored);
    EXPECT_EQ(second, stored);
    EXPECT_EQ(requested, std::vector<std::string>{"RpcParseConfig"});
}

TEST_F(RpcParseConfigTest, MissingAssetIsAskedForAgain) {
    SetRpcParseConfigLoader(&RecordingLoader);
    EXPECT_EQ(RpcParseConfig::GetInstance(), nullptr);
    stored = std::make_shared<RpcParseConfig>();
    EXPECT_EQ(RpcParseConfig::GetInstance(), stored);
    EXPECT_EQ(requested.size(), 2u);
}

TEST_F(RpcParseConfigTest, NewLoaderForgetsTheCachedInstance) {
    stored = std::make_shared<RpcParseConfig>();
    SetRpcParseConfigLoader(&RecordingLoader);
    ASSERT_NE(RpcParseConfig::GetInstance(), nullptr);
    SetRpcParseConfigLoader(nullptr);
    EXPECT_EQ(RpcParseConfig::GetInstance(), nullptr);
}

TEST_F(RpcParseConfigTest, OperationsReturnTheFields) {
    RpcParseConfig config;
    EXPECT_FALSE(config.IsFieldNameEnabled());
    config.enabledFieldNameRegex = true;
    config.fieldNamePattern = "^m_";
    config.fieldNameReplacement = "x";
    const Runtime::Rpc::IParseConfig& asInterface = config;
    EXPECT_TRUE(asInterface.IsFieldNameEnabled());
    EXPECT_EQ(asInterface.GetFieldNamePattern(), "^m_");
    EXPECT_EQ(asInterface.GetFieldNameReplacement(), "x");
}

}  // namespace
}  // namespace Orvane::Network
