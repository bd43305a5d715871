/*
 * Checks loading of settings and text assets by name, without extension, from a folder of files.
 * ResourcesTest creates a temporary folder, hands it to the player as its builtin folder and
 * removes it afterwards; the tests put files there with Write and then call Load or LoadText.
 * SampleSettings records what the loader did to it and can be told by its own JSON to fail
 * halfway. Files have to be written before the load that should find them, but they may appear
 * after an earlier load found nothing.
 */
#include "platform/resources/resources.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <stdexcept>

#include "platform/core/log.h"
#include "platform/engine/testing/test_player.h"

namespace {

struct Tag {
    std::string name;
    // Stays in force when the JSON entry for a tag has no interval.
    float interval = 0.5f;
    void Serialize(Engine::Archive& a)
    {
        Engine::Field(a, "name", name);
        Engine::Field(a, "interval", interval);
    }
};

class SampleSettings : public Engine::SettingsAsset {
    ENGINE_TYPE(SampleSettings, "Tests.SampleSettings", Engine::SettingsAsset)

public:
    int32_t limit = 10;
    std::vector<Tag> tags;
    // Counts the hook's calls, so a test can tell one load from a repeated one.
    int afterDeserializeCalls = 0;
    bool throwOnRestore = false;

    void Serialize(Engine::Archive& a) override
    {
        Engine::Field(a, "limit", limit);
        Engine::Field(a, "throwOnRestore", throwOnRestore);
        // The flag has just been read, so the JSON itself decides whether restoring fails here.
        // Limit is read before this point and tags after it, which makes a partial restore
        // visible.
        if (throwOnRestore) throw std::invalid_argument("restore failed");
        Engine::Field(a, "tags", tags);
    }
    void OnAfterDeserialize() override { ++afterDeserializeCalls; }
};

class ResourcesTest : public ::testing::Test {
protected:
    ResourcesTest() : folder_(MakeFolder()), player_(Options(folder_)) {}
    ~ResourcesTest() override { std::filesystem::remove_all(folder_); }

    void Write(const std::string& name, const std::string& contents)
    {
        std::filesystem::path file = folder_ / name;
        // Names may contain a subfolder, as in "Spine2Frames/photoshop_script_resize.txt".
        std::filesystem::create_directories(file.parent_path());
        // Binary mode keeps line endings as given. The temporary stream closes at the end of the
        // statement, so the contents are on file before a test loads them.
        std::ofstream(file, std::ios::binary) << contents;
    }

private:
    static std::filesystem::path MakeFolder()
    {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        // Test name and process id together keep tests that run in parallel processes out of each
        // other's folders.
        auto folder = std::filesystem::temp_directory_path() /
                      (std::string("resources_test_") + info->name() + "_" + std::to_string(::getpid()));
        std::filesystem::create_directories(folder);
        return folder;
    }
    static Engine::PlayerOptions Options(const std::filesystem::path& folder)
    {
        Engine::PlayerOptions options;
        options.builtinFolder = folder.string();
        return options;
    }

    // Must stay declared before player_: members are initialised in order of declaration, and the
    // player's options are made from this path.
    std::filesystem::path folder_;
    Engine::TestPlayer player_;
};

TEST_F(ResourcesTest, SettingsAssetOverridesDefaultsAndIsLoadedOnce)
{
    Write("SampleSettings.json", R"({"limit": 3, "tags": [{"name": "fast"}]})");
    auto settings = Engine::Resources::Load<SampleSettings>("SampleSettings");
    ASSERT_TRUE(settings);
    EXPECT_EQ(settings->limit, 3);
    ASSERT_EQ(settings->tags.size(), 1u);
    EXPECT_EQ(settings->tags[0].interval, 0.5f);
    // One load runs the hook once; the second Load below must return the same object.
    EXPECT_EQ(settings->afterDeserializeCalls, 1);
    EXPECT_EQ(settings->Name(), "SampleSettings");
    EXPECT_TRUE(Engine::Resources::Load<SampleSettings>("SampleSettings") == settings);
}

TEST_F(ResourcesTest, DestroyedAssetIsLoadedAfresh)
{
    Write("SampleSettings.json", R"({"limit": 4})");
    auto first = Engine::Resources::Load<SampleSettings>("SampleSettings");
    // The destroyed object must not be handed out again, so the next Load has to read the file
    // anew.
    Engine::DestroyImmediate(first);
    auto second = Engine::Resources::Load<SampleSettings>("SampleSettings");
    ASSERT_TRUE(second);
    EXPECT_NE(first.Get(), second.Get());
    EXPECT_EQ(second->limit, 4);
}

TEST_F(ResourcesTest, MissingResourceIsNoneWithoutLogging)
{
    // Capturing starts before the loads, so a message of any level about the missing files would
    // show up.
    Engine::LogCapture capture;
    EXPECT_FALSE(Engine::Resources::Load<SampleSettings>("SampleSettings"));
    EXPECT_FALSE(Engine::Resources::LoadText("remote_config"));
    EXPECT_TRUE(capture.Entries().empty());
    // Not remembered as missing: a file that appears later is found.
    Write("remote_config.json", "{}");
    EXPECT_TRUE(Engine::Resources::LoadText("remote_config"));
}

TEST_F(ResourcesTest, TextAssetsKeepTheirBytesAndTryExtensionsInOrder)
{
    // Line ending and multi-byte character must both survive: 5 + 2 + 5 + 3 = 15 bytes, in Text as
    // in Bytes.
    Write("Spine2Frames/photoshop_script_resize.txt", "line1\r\nline2\xE4\xB8\x80");
    Write("remote_config.json", "{\"a\":1}");
    // Shares its name with the .json file, which is tried first and wins.
    Write("remote_config.bytes", "ignored");
    auto script = Engine::Resources::LoadText("Spine2Frames/photoshop_script_resize");
    ASSERT_TRUE(script);
    EXPECT_EQ(script->Text(), "line1\r\nline2\xE4\xB8\x80");
    EXPECT_EQ(script->Bytes().size(), script->Text().size());
    EXPECT_EQ(Engine::Resources::LoadText("remote_config")->Text(), "{\"a\":1}");
}

TEST_F(ResourcesTest, BrokenSettingsFileIsNoneAndLogged)
{
    // Text that cannot be parsed yields no asset at all, unlike a restore that fails partway,
    // which still yields one.
    Write("SampleSettings.json", "{not json");
    Engine::LogCapture capture;
    EXPECT_FALSE(Engine::Resources::Load<SampleSettings>("SampleSettings"));
    EXPECT_EQ(capture.Count(Engine::LogLevel::Error, "SampleSettings.json"), 1);
}

TEST_F(ResourcesTest, FailingRestoreStepIsLoggedAndKeepsWhatWasRestored)
{
    // Limit is restored before the exception and the tags are never reached, so the asset returned
    // holds 7 and an empty list.
    Write("SampleSettings.json", R"({"limit": 7, "throwOnRestore": true, "tags": [{"name": "x"}]})");
    Engine::LogCapture capture;
    auto settings = Engine::Resources::Load<SampleSettings>("SampleSettings");
    ASSERT_TRUE(settings);
    EXPECT_EQ(settings->limit, 7);
    EXPECT_TRUE(settings->tags.empty());
    EXPECT_EQ(capture.Count(Engine::LogLevel::Error, "restore failed"), 1);
}

}  // namespace
