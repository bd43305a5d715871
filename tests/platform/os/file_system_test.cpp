/*
 * Runs the file-system helpers against a real directory tree built under the system temp folder.
 * SetUp builds a root with a project folder inside it, the tests add files and symlinks, and
 * TearDown removes the root again. The helpers report failure through return values, so the tests
 * check booleans, counts and error texts and then look at the disk to see what survived.
 */
#include "platform/os/file_system.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>

namespace fs = std::filesystem;

namespace {

using namespace Engine::Os;

class FileSystemTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The process id and test name keep parallel runs and neighbouring tests out of one
        // another's folders.
        root_ = fs::temp_directory_path() / ("fs_test_" + std::to_string(::getpid()) + "_" +
                                              ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // Clears what an aborted run with the same process id may have left behind.
        fs::remove_all(root_);
        project_ = root_ / "work" / "project";
        fs::create_directories(project_ / "Assets");
    }
    void TearDown() override { fs::remove_all(root_); }

    // The temporary stream closes at the end of the statement, so the byte is on disk before the
    // next line runs. The parent folder must already exist.
    static void Touch(const fs::path& file) { std::ofstream(file) << "x"; }

    fs::path root_;
    fs::path project_;
};

TEST_F(FileSystemTest, ExistenceAnswersWithoutThrowing)
{
    Touch(root_ / "file");
    EXPECT_TRUE(FileExists(root_ / "file"));
    EXPECT_FALSE(FileExists(root_));  // a folder is not a file
    EXPECT_FALSE(FileExists(root_ / "missing"));
    EXPECT_FALSE(FileExists(""));
    EXPECT_TRUE(DirectoryExists(root_));
    EXPECT_FALSE(DirectoryExists(root_ / "file"));
    EXPECT_TRUE(CreateDirectories(root_ / "a" / "b"));
    EXPECT_FALSE(CreateDirectories(root_ / "file" / "below"));  // under a file
    EXPECT_TRUE(DeleteFile(root_ / "file"));
    EXPECT_TRUE(DeleteFile(root_ / "file"));  // already gone
    EXPECT_FALSE(DeleteFile(root_ / "a"));    // folders are not files
}

TEST_F(FileSystemTest, TreeDeleteRefusesEmptyRootsTheProjectAndItsAncestors)
{
    // Several entries spell the same folder differently: "Assets/.." and "../../work/project" both
    // resolve to the project, so comparing raw strings would let them through.
    const fs::path refused[] = {
        "",
        "/",
        "//",
        project_,
        project_.string() + "/",
        project_ / "Assets" / "..",
        project_.parent_path(),
        root_,
        project_ / ".." / ".." / "work" / "project",
    };
    for (const fs::path& path : refused) {
        DeleteResult result = DeleteDirectoryTree(path, project_);
        EXPECT_FALSE(result) << path;
        EXPECT_FALSE(result.error.empty()) << path;
    }
    EXPECT_TRUE(DirectoryExists(project_ / "Assets"));

    // A project named through a link is protected as the folder itself;
    // deleting the link takes only the link.
    fs::create_directory_symlink(project_, root_ / "alias");
    EXPECT_FALSE(DeleteDirectoryTree(project_, root_ / "alias"));
    // The protected path resolves to work/project/Assets, which makes "work" one of its ancestors
    // although the text of the alias path never mentions it.
    EXPECT_FALSE(DeleteDirectoryTree(project_.parent_path(), root_ / "alias" / "Assets"));
    EXPECT_TRUE(DeleteDirectoryTree(root_ / "alias", root_ / "alias"));
    EXPECT_TRUE(DirectoryExists(project_ / "Assets"));
}

TEST_F(FileSystemTest, TreeDeleteRemovesLinksWithoutFollowingThem)
{
    fs::path outside = root_ / "outside";
    fs::create_directories(outside);
    Touch(outside / "keep.txt");
    fs::path temp = project_ / "Temp";
    fs::create_directories(temp / "sub");
    Touch(temp / "sub" / "f.txt");
    fs::create_directory_symlink(outside, temp / "link");

    EXPECT_TRUE(DeleteDirectoryTree(temp, project_));
    EXPECT_FALSE(fs::exists(temp));
    EXPECT_TRUE(FileExists(outside / "keep.txt"));

    // A link given as the folder itself goes, its target stays.
    fs::create_directory_symlink(outside, project_ / "direct");
    EXPECT_TRUE(DeleteDirectoryTree(project_ / "direct", project_));
    // symlink_status looks at the link itself. Plain exists follows it and would also report false
    // for a link left dangling.
    EXPECT_FALSE(fs::exists(fs::symlink_status(project_ / "direct")));
    EXPECT_TRUE(FileExists(outside / "keep.txt"));
}

TEST_F(FileSystemTest, FlatDeleteKeepsSubfolders)
{
    fs::path dir = project_ / "Out";
    fs::create_directories(dir / "sub");
    Touch(dir / "a.png");
    Touch(dir / "sub" / "b.png");
    fs::create_directory_symlink(dir / "sub", dir / "sublink");
    // The return value is 0 both here, where entries were removed, and below for a missing folder,
    // so it does not count deletions.
    EXPECT_EQ(DeleteFilesIn(dir), 0);
    EXPECT_FALSE(fs::exists(dir / "a.png"));
    EXPECT_FALSE(fs::exists(fs::symlink_status(dir / "sublink")));
    EXPECT_TRUE(FileExists(dir / "sub" / "b.png"));
    EXPECT_EQ(DeleteFilesIn(dir / "missing"), 0);
}

}  // namespace
