/*
 * Checks the static preference calls against a real store file. The fixture opens a store in a
 * folder of its own before each test and closes it afterwards; the calls take no store argument,
 * so they act on whichever store is open at that moment. Values are read back after a close and
 * reopen, and calls are also made with no store open.
 */
#include "common/common_user_prefs.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "platform/core/exceptions.h"
#include "platform/prefs/preferences.h"

namespace Common {
namespace {

namespace fs = std::filesystem;

class CommonUserPrefsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Process id and test name together keep parallel runs and neighbouring tests out of each
        // other's files.
        folder_ = fs::temp_directory_path() / ("common_user_prefs_test_" + std::to_string(::getpid()) + "_" +
                                               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(folder_);
        fs::create_directories(folder_);
        path_ = (folder_ / Engine::Preferences::FileName).string();
        Engine::Preferences::Open(path_);
    }
    void TearDown() override
    {
        Engine::Preferences::Close();
        fs::remove_all(folder_);
    }

    fs::path folder_;
    std::string path_;
};

TEST_F(CommonUserPrefsTest, AbsentKeysGiveZeroAndEmptyText)
{
    EXPECT_EQ(CommonUserPrefs::GetString("absent"), "");
    EXPECT_EQ(CommonUserPrefs::GetInt("absent"), 0);
    EXPECT_EQ(CommonUserPrefs::GetFloat("absent"), 0.0f);
    EXPECT_EQ(CommonUserPrefs::GetInt("absent", -3), -3);
    EXPECT_FALSE(CommonUserPrefs::HasKey("absent"));
}

TEST_F(CommonUserPrefsTest, ValuesReachTheStoreAndOutliveTheProcessStore)
{
    const std::string flagKey = "preload_first1_初始化游戏_首次";
    CommonUserPrefs::SetInt(flagKey, 1);
    CommonUserPrefs::SetFloat("volume", 0.1f);
    CommonUserPrefs::SetString("name", "玩家");
    CommonUserPrefs::SetInt("doomed", 4);
    CommonUserPrefs::DeleteKey("doomed");
    CommonUserPrefs::Save();

    // Reopening the same path drops what was held in memory, so the reads below must come from the
    // saved file.
    Engine::Preferences::Close();
    Engine::Preferences::Open(path_);
    EXPECT_EQ(CommonUserPrefs::GetInt(flagKey), 1);
    // Compared without tolerance, so the stored form must give back the very same float.
    EXPECT_EQ(CommonUserPrefs::GetFloat("volume"), 0.1f);
    EXPECT_EQ(CommonUserPrefs::GetString("name", "x"), "玩家");
    EXPECT_FALSE(CommonUserPrefs::HasKey("doomed"));
    EXPECT_TRUE(CommonUserPrefs::HasKey(flagKey));

    CommonUserPrefs::DeleteAll();
    EXPECT_FALSE(CommonUserPrefs::HasKey(flagKey));
    EXPECT_EQ(CommonUserPrefs::GetString("name"), "");
}

TEST_F(CommonUserPrefsTest, CallsWithoutAnOpenStoreAreRefused)
{
    Engine::Preferences::Close();
    EXPECT_THROW(CommonUserPrefs::GetInt("any"), Engine::InvalidOperationException);
    EXPECT_THROW(CommonUserPrefs::SetString("any", "v"), Engine::InvalidOperationException);
    // With nothing open there is nothing to write, so Save returns quietly where reads and writes
    // throw.
    EXPECT_NO_THROW(CommonUserPrefs::Save());
}

}  // namespace
}  // namespace Common
