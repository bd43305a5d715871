/*
 * Checks the shared ShaderUtility instance without and with its JSON asset. Each test builds its
 * own player and asks for the instance while that player lives.
 */
#include "common/shader_utility.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <unistd.h>

#include "platform/core/log.h"
#include "platform/engine/testing/test_player.h"

namespace {

using Common::ShaderUtilities::ShaderUtility;

TEST(ShaderUtility, MissingAssetGivesAnEmptyInstanceSilently)
{
    Engine::TestPlayer player;
    Engine::LogCapture capture;
    Engine::Ref<ShaderUtility> shaders = ShaderUtility::sInstance();
    ASSERT_TRUE(shaders);
    EXPECT_FALSE(shaders->originalSdfTextShader);
    EXPECT_FALSE(shaders->originalUIShader);
    EXPECT_FALSE(shaders->grayForGraphic);
    EXPECT_FALSE(shaders->grayForSdfText);
    // A missing asset must not even log a warning.
    EXPECT_TRUE(capture.Entries().empty());
}

TEST(ShaderUtility, LoadsShaderReferencesByName)
{
    // The process id keeps test processes running side by side out of each other's folder.
    auto folder = std::filesystem::temp_directory_path() / ("shader_utility_" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    std::ofstream(folder / "ShaderUtility.json") << R"({"originalUIShader": "UI/Default", "grayForGraphic": "UI/Gray"})";
    Engine::PlayerOptions options;
    options.builtinFolder = folder.string();
    {
        // The inner scope ends the player before the folder it was given is deleted.
        Engine::TestPlayer player(options);
        Engine::Ref<ShaderUtility> shaders = ShaderUtility::sInstance();
        EXPECT_TRUE(shaders->originalUIShader == Engine::Shader::Find("UI/Default"));
        EXPECT_TRUE(shaders->grayForGraphic == Engine::Shader::Find("UI/Gray"));
        // A name left out of the JSON leaves its reference empty.
        EXPECT_FALSE(shaders->grayForSdfText);
        EXPECT_TRUE(ShaderUtility::sInstance() == shaders);
    }
    std::filesystem::remove_all(folder);
}

}  // namespace
