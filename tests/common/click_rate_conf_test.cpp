/*
 * Exercises the click-rate settings and the button helper inside a TestPlayer. The settings come
 * from a ClickRateConf.json in the player's built-in folder, or fall back to a single built-in tag
 * when there is none. The player's options name that folder, so the file is written first, then
 * the player is made, and only then is the shared settings instance asked for.
 */
#include "common/click_rate_conf.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <unistd.h>

#include "common/button_helper.h"
#include "platform/core/log.h"
#include "platform/engine/testing/test_player.h"

namespace {

using Common::ClickRate::ClickRateConf;

TEST(ClickRateConf, WithoutAResourceHoldsTheDefaultTag)
{
    Engine::TestPlayer player;
    Engine::LogCapture capture;
    Engine::Ref<ClickRateConf> conf = ClickRateConf::sInstance();
    ASSERT_EQ(conf->tags.size(), 1u);
    EXPECT_EQ(conf->tags[0].name, "Default");
    EXPECT_FLOAT_EQ(conf->tags[0].interval, 0.1f);
    EXPECT_EQ(ClickRateConf::sDefaultTag, "Default");
    EXPECT_EQ(ClickRateConf::sCustomTag, "None");
    // A missing resource is a normal case: the fallback leaves no log entry of any level.
    EXPECT_TRUE(capture.Entries().empty());
    EXPECT_TRUE(ClickRateConf::sInstance() == conf);
}

TEST(ClickRateConf, LoadsItsTagsFromTheResource)
{
    auto folder = std::filesystem::temp_directory_path() / ("click_rate_conf_" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    // The unnamed stream closes at the end of this statement, so the JSON is on disk before the
    // player starts.
    std::ofstream(folder / "ClickRateConf.json")
        << R"({"tags": [{"name": "Default", "interval": 0.25}, {"name": "Shop", "interval": 1.5}]})";
    Engine::PlayerOptions options;
    options.builtinFolder = folder.string();
    {
        Engine::TestPlayer player(options);
        Engine::Ref<ClickRateConf> conf = ClickRateConf::sInstance();
        ASSERT_EQ(conf->tags.size(), 2u);
        // 0.25 rather than the built-in 0.1 shows that the file's Default tag replaced the
        // fallback.
        EXPECT_FLOAT_EQ(conf->tags[0].interval, 0.25f);
        EXPECT_EQ(conf->tags[1].name, "Shop");
        EXPECT_FLOAT_EQ(conf->tags[1].interval, 1.5f);
    }
    std::filesystem::remove_all(folder);
}

TEST(ButtonHelper, FindsTheNodesButtonAndRectTransform)
{
    Engine::TestPlayer player;
    Engine::Ref<Engine::SceneNode> node = Engine::SceneNode::Create("Node", Engine::TypeOf<Engine::UI::RectTransform>());
    Engine::Ref<Common::Buttons::ButtonHelper> helper = node->AddComponent<Common::Buttons::ButtonHelper>();
    EXPECT_EQ(helper->clickTag, "Default");
    EXPECT_FLOAT_EQ(helper->interval, 0.1f);
    EXPECT_TRUE(helper->group.empty());
    EXPECT_FALSE(helper->button());
    EXPECT_TRUE(helper->rectTransform() == node->GetTransform());

    Engine::Ref<UIButton> first = node->AddComponent<UIButton>();
    EXPECT_TRUE(helper->button() == first);
    // After the destroy, a button kept from the earlier lookup would be stale; the helper has to
    // find the new one.
    Engine::DestroyImmediate(first);
    Engine::Ref<UIButton> second = node->AddComponent<UIButton>();
    EXPECT_TRUE(helper->button() == second);
}

}  // namespace
