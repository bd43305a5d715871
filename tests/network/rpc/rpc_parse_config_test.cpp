/*
 * Checks how RpcParseConfig::GetInstance finds, keeps and reloads its instance. The fixture points
 * a TestPlayer's built-in folder at a temporary directory, and the tests write RpcParseConfig.json
 * there when the asset should become available.
 */
#include "network/rpc/rpc_parse_config.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <unistd.h>

#include "platform/engine/testing/test_player.h"

namespace Orvane::Network {
namespace {

class RpcParseConfigTest : public testing::Test {
protected:
    // The process id keeps test processes that run at the same time out of each other's folder.
    RpcParseConfigTest() : folder_(std::filesystem::temp_directory_path() / ("rpc_config_" + std::to_string(::getpid())))
    {
        std::filesystem::create_directories(folder_);
        Engine::PlayerOptions options;
        options.builtinFolder = folder_.string();
        player_.emplace(options);
    }
    ~RpcParseConfigTest() override
    {
        // The player goes first, so it does not outlive the folder it was given.
        player_.reset();
        std::filesystem::remove_all(folder_);
    }
    // The temporary stream closes at the end of the statement, so the text is on disk before the
    // next GetInstance.
    void WriteAsset(const std::string& json) { std::ofstream(folder_ / "RpcParseConfig.json") << json; }

private:
    std::filesystem::path folder_;
    std::optional<Engine::TestPlayer> player_;
};

TEST_F(RpcParseConfigTest, NoInstanceWhenTheResourcesHoldNoneAndAskedAgainLater)
{
    EXPECT_FALSE(RpcParseConfig::GetInstance());
    WriteAsset(R"({"enabledFieldNameRegex": true, "fieldNamePattern": "^m_", "fieldNameReplacement": "my_"})");
    Engine::Ref<RpcParseConfig> config = RpcParseConfig::GetInstance();
    ASSERT_TRUE(config);
    EXPECT_TRUE(config->IsFieldNameEnabled());
    EXPECT_EQ(config->GetFieldNamePattern(), "^m_");
    EXPECT_EQ(config->GetFieldNameReplacement(), "my_");
    EXPECT_TRUE(RpcParseConfig::GetInstance() == config);
}

TEST_F(RpcParseConfigTest, DestroyedInstanceIsLoadedAgain)
{
    WriteAsset(R"({"fieldNamePattern": "x"})");
    Engine::Ref<RpcParseConfig> first = RpcParseConfig::GetInstance();
    Engine::DestroyImmediate(first);
    Engine::Ref<RpcParseConfig> second = RpcParseConfig::GetInstance();
    ASSERT_TRUE(second);
    EXPECT_NE(first.Get(), second.Get());
    // The JSON leaves out enabledFieldNameRegex, and the flag then reads false.
    EXPECT_FALSE(second->IsFieldNameEnabled());
}

}  // namespace
}  // namespace Orvane::Network
