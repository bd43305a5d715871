/*
 * Covers the process-wide access point to a single current preference store. Open installs a store
 * for a path, Store hands it out and throws while none is open, and Close drops it. Replacing or
 * closing a store commits its pending writes, and a failed Open leaves the current one in place.
 */
#include "platform/prefs/preferences.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <stdexcept>
#include <string>

#include "platform/core/exceptions.h"

namespace Engine {
namespace {

namespace fs = std::filesystem;

class PreferencesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        folder_ = fs::temp_directory_path() / ("preferences_test_" + std::to_string(::getpid()) + "_" +
                                               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(folder_);
        fs::create_directories(folder_);
    }
    void TearDown() override
    {
        // The current store outlives the fixture, so it is closed here; otherwise the next test
        // would start with a store already open. One test has closed it by now, so a second Close
        // has to be accepted.
        Preferences::Close();
        fs::remove_all(folder_);
    }

    std::string PathOf(const char* name) const { return (folder_ / name).string(); }

    fs::path folder_;
};

TEST_F(PreferencesTest, StoreIsRefusedUntilOpened)
{
    EXPECT_FALSE(Preferences::IsOpen());
    EXPECT_THROW(Preferences::Store(), InvalidOperationException);
    Preferences::Open(PathOf("a.db"));
    EXPECT_TRUE(Preferences::IsOpen());
    EXPECT_EQ(Preferences::Store().Path(), PathOf("a.db"));
    Preferences::Close();
    EXPECT_FALSE(Preferences::IsOpen());
    EXPECT_THROW(Preferences::Store(), InvalidOperationException);
}

TEST_F(PreferencesTest, CloseAndReopenCommitUnsavedWrites)
{
    Preferences::Open(PathOf("a.db"));
    Preferences::Store().SetInt("closed", 1);
    Preferences::Close();
    Preferences::Open(PathOf("a.db"));
    EXPECT_EQ(Preferences::Store().GetInt("closed"), 1);

    Preferences::Store().SetInt("replaced", 2);
    // Opening b.db closes a.db, whose pending write is committed without a Save. Reopening a.db
    // below proves it.
    Preferences::Open(PathOf("b.db"));
    EXPECT_FALSE(Preferences::Store().HasKey("replaced"));
    Preferences::Open(PathOf("a.db"));
    EXPECT_EQ(Preferences::Store().GetInt("replaced"), 2);
}

TEST_F(PreferencesTest, FailedOpenKeepsTheCurrentStore)
{
    Preferences::Open(PathOf("a.db"));
    Preferences::Store().SetString("kept", "yes");
    // The folder "missing" does not exist, so this open fails. The unsaved "kept" value is still
    // readable afterwards.
    EXPECT_THROW(Preferences::Open(PathOf("missing/a.db")), std::runtime_error);
    ASSERT_TRUE(Preferences::IsOpen());
    EXPECT_EQ(Preferences::Store().GetString("kept"), "yes");
}

}  // namespace
}  // namespace Engine
