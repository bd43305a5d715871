/*
 * Checks the SQLite-backed preference store against real files in a temporary folder. Writes
 * collect in a transaction that Save or closing the store commits, so the tests reopen the file or
 * use a second connection to see what has really reached it. Raw SQLite calls play the part of
 * another process: they drop the table, raise the format version or hold a read lock. Failures at
 * open must throw, while later ones are logged and the calls fall back to defaults or false.
 */
#include "platform/prefs/preference_store.h"

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <unistd.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <limits>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/core/exceptions.h"
#include "platform/core/log.h"
#include "platform/core/trace.h"

namespace Engine {
namespace {

namespace fs = std::filesystem;

// The multi-byte UTF-8 characters make the tests that use this key cover non-ASCII text in
// lookups, error messages and trace records too.
const std::string Key = "preload_first1_初始化游戏_首次";

// A fresh folder per test, so every test starts from a missing file.
class PreferenceStoreTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The process id and the test's own name keep test programs that run at the same time out
        // of each other's folders.
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        folder_ = fs::temp_directory_path() /
                  ("prefs_test_" + std::to_string(::getpid()) + "_" + info->test_suite_name() + "_" + info->name());
        // Process ids are reused, so a folder left by an interrupted run could already hold a
        // database under this name.
        fs::remove_all(folder_);
        fs::create_directories(folder_);
        path_ = (folder_ / "preferences.db").string();
    }
    // Stores held in a test body are destroyed when the body returns, so their files are closed
    // before the folder is removed.
    void TearDown() override { fs::remove_all(folder_); }

    // Separate calls give separate stores on the same file. The caller's pointer decides when a
    // store closes, and closing commits its pending writes, so the pointer's lifetime matters in
    // these tests.
    std::unique_ptr<PreferenceStore> OpenStore() { return std::make_unique<PreferenceStore>(path_); }

    // Runs SQL on the file through a connection of its own, as another
    // process would; fails the test when SQLite refuses.
    void ExecuteExternally(const char* sql)
    {
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(path_.c_str(), &db), SQLITE_OK);
        char* error = nullptr;
        int result = sqlite3_exec(db, sql, nullptr, nullptr, &error);
        // SQLite leaves error null on success, and streaming a null char pointer is not allowed,
        // hence the fallback text.
        EXPECT_EQ(result, SQLITE_OK) << (error ? error : "");
        sqlite3_free(error);
        sqlite3_close(db);
    }

    fs::path folder_;
    std::string path_;
};

TEST_F(PreferenceStoreTest, AbsentKeysGiveTheDefaults)
{
    auto store = OpenStore();
    EXPECT_EQ(store->GetInt(Key), 0);
    EXPECT_EQ(store->GetFloat(Key), 0.0f);
    EXPECT_EQ(store->GetString(Key), "");
    EXPECT_EQ(store->GetInt(Key, 7), 7);
    EXPECT_EQ(store->GetFloat(Key, 2.5f), 2.5f);
    EXPECT_EQ(store->GetString(Key, "fallback"), "fallback");
    EXPECT_FALSE(store->HasKey(Key));
}

TEST_F(PreferenceStoreTest, ValuesRoundTripAcrossReopen)
{
    // The explicit length of 3 keeps the embedded NUL; without it the string would end after "a".
    const std::string textWithNul("a\0b", 3);
    {
        auto store = OpenStore();
        store->SetInt(Key, 1);
        store->SetInt("min", std::numeric_limits<int32_t>::min());
        store->SetInt("max", std::numeric_limits<int32_t>::max());
        // Quotes, a semicolon and SQL text have to come back unchanged, which would fail if values
        // were pasted into the statement text.
        store->SetString("text", "初始化游戏 \n\"quoted\" ' ; DROP TABLE preferences; --");
        store->SetString("nul", textWithNul);
        store->SetString("", "empty key");
        store->SetString("empty value", "");
        ASSERT_TRUE(store->Save());
    }
    auto store = OpenStore();
    EXPECT_EQ(store->GetInt(Key), 1);
    EXPECT_EQ(store->GetInt("min"), std::numeric_limits<int32_t>::min());
    EXPECT_EQ(store->GetInt("max"), std::numeric_limits<int32_t>::max());
    EXPECT_EQ(store->GetString("text"), "初始化游戏 \n\"quoted\" ' ; DROP TABLE preferences; --");
    EXPECT_EQ(store->GetString("nul"), textWithNul);
    EXPECT_EQ(store->GetString(""), "empty key");
    EXPECT_TRUE(store->HasKey("empty value"));
    EXPECT_EQ(store->GetString("empty value", "default"), "");
}

TEST_F(PreferenceStoreTest, FloatsKeepTheirExactBitPattern)
{
    const float values[] = {
        0.1f,
        1e-45f,  // smallest denormal
        -0.0f,
        std::numeric_limits<float>::max(),
        std::numeric_limits<float>::lowest(),
        -std::numeric_limits<float>::infinity(),
        std::bit_cast<float>(uint32_t{0x7FC01234}),  // quiet NaN with a payload
        std::bit_cast<float>(uint32_t{0xFF800001}),  // negative signalling NaN
    };
    {
        // There is no Save here: leaving the block destroys the store, and that commits the values
        // before the file is opened again.
        auto store = OpenStore();
        for (size_t i = 0; i < std::size(values); ++i) {
            store->SetFloat("f" + std::to_string(i), values[i]);
        }
    }
    auto store = OpenStore();
    for (size_t i = 0; i < std::size(values); ++i) {
        // 99 is not among the tested values, so a missing entry shows up as a mismatch.
        float read = store->GetFloat("f" + std::to_string(i), 99.0f);
        // Compared as bits because == treats -0.0 and 0.0 as equal and is false for NaN even when
        // the payload survived.
        EXPECT_EQ(std::bit_cast<uint32_t>(read), std::bit_cast<uint32_t>(values[i])) << "value " << i;
    }
}

TEST_F(PreferenceStoreTest, ReadOfAnotherTypeGivesTheGettersDefault)
{
    auto store = OpenStore();
    store->SetInt("int", 5);
    store->SetFloat("float", 1.5f);
    store->SetString("string", "12");
    // Reads do not convert between types: the stored 1.5 is not truncated to 1, and the text "12"
    // below is not parsed as a number.
    EXPECT_EQ(store->GetInt("float", -1), -1);
    EXPECT_EQ(store->GetInt("string", -1), -1);
    EXPECT_EQ(store->GetFloat("int", -1.0f), -1.0f);
    EXPECT_EQ(store->GetFloat("string", -1.0f), -1.0f);
    EXPECT_EQ(store->GetString("int", "d"), "d");
    EXPECT_EQ(store->GetString("float"), "");
}

TEST_F(PreferenceStoreTest, SettingAnotherTypeReplacesTheValue)
{
    auto store = OpenStore();
    store->SetInt(Key, 5);
    // A key holds one value whatever its type, so storing text removes the integer, and GetInt
    // falls back to 0 afterwards.
    store->SetString(Key, "now text");
    EXPECT_EQ(store->GetString(Key), "now text");
    EXPECT_EQ(store->GetInt(Key), 0);
    store->SetFloat(Key, 0.25f);
    EXPECT_EQ(store->GetFloat(Key), 0.25f);
    EXPECT_EQ(store->GetString(Key, "gone"), "gone");
}

TEST_F(PreferenceStoreTest, DeleteKeyAndDeleteAll)
{
    auto store = OpenStore();
    store->SetInt("a", 1);
    store->SetFloat("b", 2.0f);
    store->SetString("c", "3");
    store->DeleteKey("a");
    // Deleting a key that was never stored is accepted and leaves the other entries alone.
    store->DeleteKey("never stored");
    EXPECT_FALSE(store->HasKey("a"));
    EXPECT_EQ(store->GetInt("a", 9), 9);
    EXPECT_TRUE(store->HasKey("b"));
    ASSERT_TRUE(store->Save());

    store->DeleteAll();
    EXPECT_FALSE(store->HasKey("b"));
    EXPECT_FALSE(store->HasKey("c"));
    // DeleteAll is not followed by a Save, so the reset is what commits the deletion before the
    // next store reads the file.
    store.reset();
    EXPECT_FALSE(OpenStore()->HasKey("c"));
}

TEST_F(PreferenceStoreTest, SaveMakesWritesVisibleToAnotherStoreAtOnce)
{
    auto writer = OpenStore();
    writer->SetInt(Key, 1);
    writer->SetString("name", "before");
    ASSERT_TRUE(writer->Save());
    // From here a changed value and a deleted key are pending, so both kinds of write are checked
    // for staying private until Save.
    writer->SetInt(Key, 2);
    writer->DeleteKey("name");

    // Unsaved writes stay inside the writer's transaction.
    {
        // This reader closes at the end of the block, so it can hold no lock when the writer saves
        // below.
        auto reader = OpenStore();
        EXPECT_EQ(reader->GetInt(Key), 1);
        EXPECT_EQ(reader->GetString("name"), "before");
    }
    // The writer reads its own pending change, although the file still holds 1 for everyone else.
    EXPECT_EQ(writer->GetInt(Key), 2);

    ASSERT_TRUE(writer->Save());
    auto reader = OpenStore();
    EXPECT_EQ(reader->GetInt(Key), 2);
    EXPECT_FALSE(reader->HasKey("name"));
    EXPECT_TRUE(writer->Save()) << "a Save with nothing pending succeeds";
}

TEST_F(PreferenceStoreTest, ClosingTheStoreCommitsUnsavedWrites)
{
    // The temporary store is destroyed at the end of this statement, which commits the write
    // before the next line opens the file.
    OpenStore()->SetInt(Key, 42);
    EXPECT_EQ(OpenStore()->GetInt(Key), 42);
}

// A forked child dies without closing its store; the file must come back
// with exactly the saved state. (The "fast" death-test style forks, so the
// child writes to this test's folder.)
TEST_F(PreferenceStoreTest, CrashBeforeSaveLosesOnlyTheUnsavedWrites)
{
    GTEST_FLAG_SET(death_test_style, "fast");
    // std::_Exit skips destructors, so the commit on closing does not run in the child and the
    // writes after Save are lost. Returning normally would commit them. Exit code 3 shows that the
    // child got through the whole sequence.
    EXPECT_EXIT(
        {
            PreferenceStore store(path_);
            store.SetInt("saved", 1);
            store.SetString("replaced", "old");
            store.Save();
            store.SetInt("unsaved", 2);
            store.SetString("replaced", "new");
            store.DeleteKey("saved");
            std::_Exit(3);
        },
        ::testing::ExitedWithCode(3), "");

    auto store = OpenStore();
    // The child's later DeleteKey was not committed, so the saved entry is back, and "replaced"
    // has its old text again.
    EXPECT_EQ(store->GetInt("saved"), 1);
    EXPECT_EQ(store->GetString("replaced"), "old");
    EXPECT_FALSE(store->HasKey("unsaved"));
    // Closes the store first, so the raw connection inspects the file alone.
    store.reset();
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(path_.c_str(), &db), SQLITE_OK);
    sqlite3_stmt* check = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &check, nullptr), SQLITE_OK);
    ASSERT_EQ(sqlite3_step(check), SQLITE_ROW);
    EXPECT_STREQ(reinterpret_cast<const char*>(sqlite3_column_text(check, 0)), "ok");
    sqlite3_finalize(check);
    sqlite3_close(db);
}

TEST_F(PreferenceStoreTest, UnopenableFilesAreRefusedAtOpen)
{
    const std::string missingFolder = (folder_ / "no such folder" / "preferences.db").string();
    const std::string notADatabase = (folder_ / "not_a_database.db").string();
    // The temporary stream closes at the end of the statement, so the text is on disk before the
    // store tries to open it.
    std::ofstream(notADatabase) << "this is plain text, long enough to fill the sqlite header bytes........";
    const std::string newerFormat = (folder_ / "newer.db").string();
    {
        // The store creates this file itself, so the raised user_version is the one difference
        // from a file it would accept.
        PreferenceStore created(newerFormat);
    }
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(newerFormat.c_str(), &db), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(db, "PRAGMA user_version = 2", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(db);

    for (const std::string& path : {missingFolder, notADatabase, newerFormat}) {
        // A plain EXPECT_THROW could not look at the message, which has to name the path so that a
        // user can tell which file failed.
        try {
            PreferenceStore store(path);
            ADD_FAILURE() << "opened " << path;
        } catch (const std::runtime_error& error) {
            EXPECT_NE(std::string(error.what()).find("Cannot open the preference store \"" + path + "\": "),
                      std::string::npos)
                << error.what();
        }
    }
    EXPECT_THROW(PreferenceStore(""), ArgumentException);
}

// Errors after open are logged and the calls degrade instead of throwing.
TEST_F(PreferenceStoreTest, LaterSqliteErrorsAreLoggedAndDegrade)
{
    auto store = OpenStore();
    store->SetInt(Key, 1);
    // Ends the store's transaction. A pending write would keep SQLite's write lock, and the DROP
    // from the other connection would fail.
    ASSERT_TRUE(store->Save());
    ExecuteExternally("DROP TABLE preferences");

    LogCapture capture;
    EXPECT_EQ(store->GetInt(Key, 5), 5);
    EXPECT_EQ(store->GetFloat(Key, 0.5f), 0.5f);
    EXPECT_EQ(store->GetString(Key, "d"), "d");
    EXPECT_FALSE(store->HasKey(Key));
    store->SetInt(Key, 2);
    store->DeleteKey(Key);
    store->DeleteAll();
    // Seven calls touch the missing table: three typed getters, HasKey, SetInt, DeleteKey and
    // DeleteAll. The exact count also shows that a failing call logs one error and not several.
    EXPECT_EQ(capture.Count(LogLevel::Error, "no such table"), 7);
    EXPECT_EQ(capture.Count(LogLevel::Error, "[Prefs] GetInt(\"" + Key + "\") failed: "), 1);
    EXPECT_EQ(capture.Count(LogLevel::Error, "[Prefs] DeleteAll failed: "), 1);
}

// Writes that reached the store are traced in call order; a dropped write is not.
TEST_F(PreferenceStoreTest, WritesThatReachTheStoreAreTraced)
{
    auto store = OpenStore();
    TraceCapture trace;
    store->SetInt(Key, 1);
    store->SetFloat("f", 0.5f);
    store->SetString("s", "text");
    store->DeleteKey("s");
    ASSERT_TRUE(store->Save());
    ASSERT_TRUE(store->Save());  // nothing pending: nothing committed, no record
    store->DeleteAll();
    ASSERT_TRUE(store->Save());
    // Runs after the Save above because the drop needs the write lock that pending writes would
    // hold.
    ExecuteExternally("DROP TABLE preferences");
    {
        LogCapture quiet;
        store->SetInt(Key, 2);
    }
    // Nine calls on the store give seven records: the Save with nothing pending and the SetInt
    // after the table was dropped leave none.
    EXPECT_EQ(trace.Lines(), (std::vector<std::string>{
                                 R"({"kind":"pref","call":"SetInt","key":")" + Key + R"(","value":1})",
                                 R"({"kind":"pref","call":"SetFloat","key":"f","value":0.5})",
                                 R"({"kind":"pref","call":"SetString","key":"s","value":"text"})",
                                 R"({"kind":"pref","call":"DeleteKey","key":"s"})",
                                 R"({"kind":"pref","call":"Save"})",
                                 R"({"kind":"pref","call":"DeleteAll"})",
                                 R"({"kind":"pref","call":"Save"})",
                             }));
}

TEST_F(PreferenceStoreTest, FailedSaveReportsFalseAndRetries)
{
    auto store = OpenStore();
    store->SetInt("saved", 1);
    ASSERT_TRUE(store->Save());
    // This is the pending write that the blocked Save has to keep for the retry.
    store->SetInt(Key, 1);
    // A reader in the middle of a statement blocks the commit.
    sqlite3* reader = nullptr;
    ASSERT_EQ(sqlite3_open(path_.c_str(), &reader), SQLITE_OK);
    sqlite3_stmt* scan = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(reader, "SELECT key FROM preferences", -1, &scan, nullptr), SQLITE_OK);
    // The "saved" entry guarantees a first row. Stopping on it leaves the read unfinished, so its
    // lock is held until the statement is finalized.
    ASSERT_EQ(sqlite3_step(scan), SQLITE_ROW);

    {
        LogCapture capture;
        EXPECT_FALSE(store->Save());
        EXPECT_EQ(capture.Count(LogLevel::Error, "[Prefs] Save failed: "), 1);
    }
    // Ends the read and releases its lock, which lets the retry commit.
    sqlite3_finalize(scan);
    sqlite3_close(reader);

    // No value is set again in between, so success here followed by the read after reopening shows
    // that the failed Save kept its pending write.
    EXPECT_TRUE(store->Save());
    store.reset();
    EXPECT_EQ(OpenStore()->GetInt(Key), 1);
}

}  // namespace
}  // namespace Engine
