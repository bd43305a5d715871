/*
 * Exercises the Utils helpers for paths, folder clearing, tool lookup, script generation and
 * command running, using the project folder and log recorder that the shared fixture supplies. The
 * tests call static helpers and check what comes back, what is left on disk and what was captured
 * in log_. Two failure styles are pinned: refused folders, failed lookups and an absent template
 * are logged and the call returns normally, while a program that cannot be started throws. Several
 * log messages are compared word for word, so rewording one in the helpers breaks a test.
 */
#include "frameanim/utils.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <stdexcept>
#include <system_error>

#include "tests/frameanim/frameanim_fixture.h"

namespace fs = std::filesystem;

namespace {

using SpineToFrameAnimation::Utils;
using Engine::LogLevel;

using EditTimeUtils = FrameAnimTesting::FrameAnimFixture;

std::string ReadFile(const fs::path& file)
{
    // Binary mode keeps line endings exactly as written, which the exact script comparison relies
    // on. A file that cannot be opened reads as an empty string.
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The temporary stream closes at the end of the statement, so the content is on disk before the
// next check. The parent folder must already exist, because a failed open is silent here.
void Touch(const fs::path& file) { std::ofstream(file) << "x"; }

TEST_F(EditTimeUtils, ProjectAndTempFoldersSitAboveTheAssets)
{
    EXPECT_EQ(fs::path(Utils::ProjectPath()), ProjectFolder());
    EXPECT_EQ(fs::path(Utils::TempPath()), ProjectFolder() / "Spine2Frames");

    // Taking the parent once is not enough here: the parent of "P/Assets/" is "P/Assets", not "P".
    Engine::PlayerOptions options;
    options.assetsFolder = (ProjectFolder() / "Assets/").string();  // a trailing separator
    Engine::Application::Configure(options);
    EXPECT_EQ(fs::path(Utils::ProjectPath()), ProjectFolder());
}

TEST_F(EditTimeUtils, MakeDirEmptyCreatesEmptiesOrRemoves)
{
    fs::path dir = ProjectFolder() / "Spine2Frames" / "out";
    Utils::MakeDirEmpty(dir.string());
    EXPECT_TRUE(fs::is_directory(dir));

    fs::create_directories(dir / "sub");
    Touch(dir / "a.png");
    Touch(dir / "sub" / "b.png");
    // With false only the files directly in the folder go; a subfolder and its content survive.
    Utils::MakeDirEmpty(dir.string(), false);
    EXPECT_FALSE(fs::exists(dir / "a.png"));
    EXPECT_TRUE(fs::exists(dir / "sub" / "b.png"));

    Utils::MakeDirEmpty(dir.string(), true);
    EXPECT_FALSE(fs::exists(dir));  // the folder itself goes too
    EXPECT_EQ(log_.Count(LogLevel::Error), 0);
}

TEST_F(EditTimeUtils, MakeDirEmptyRefusesToDeleteTheProjectOrAbove)
{
    Touch(ProjectFolder() / "Assets" / "keep.asset");
    // The entry through ".." resolves to the project folder itself, so a plain comparison of the
    // path strings would let it pass.
    const std::string refused[] = {"", "/", ProjectFolder().string(), ProjectFolder().string() + "/",
                                   (ProjectFolder() / "Assets" / "..").string(), Root().string()};
    for (const std::string& dir : refused) {
        // Without the clear, errors from earlier paths would add up and the count of 1 would hold
        // only for the first.
        log_.Clear();
        Utils::MakeDirEmpty(dir);
        EXPECT_EQ(log_.Count(LogLevel::Error, "refused"), 1) << dir;
    }
    EXPECT_TRUE(fs::exists(ProjectFolder() / "Assets" / "keep.asset"));
}

TEST_F(EditTimeUtils, ProbesFindNothingOutsideTheirPlatform)
{
    EXPECT_EQ(Utils::FindPhotoshopExecutable(), "");
    EXPECT_EQ(Utils::FindSpineExecutable(), "");
    EXPECT_EQ(log_.Messages(LogLevel::Error), (std::vector<std::string>{
                                                  "Photoshop executable not found in standard locations.",
                                                  "Spine executable not found in standard locations.",
                                              }));
}

TEST_F(EditTimeUtils, ScriptTemplateGetsTheInputAndSizeAsSafeTextLiterals)
{
    // The words pngDir, width and height are placeholders. Their surrounding quotes stay, so a
    // replacement has to be valid inside a JavaScript string.
    WriteResource("Spine2Frames/photoshop_script_resize.txt",
                  "// resize\nvar inputDir = \"pngDir\";\nvar targetWidth = \"width\";\n"
                  "var targetHeight = \"height\";\nrun(inputDir);\n");
    fs::path dir = ProjectFolder() / "Spine2Frames" / "script";
    struct Case {
        std::string input;
        std::string literal;
    };
    // The third input would close the string and turn the rest into code if its quotes were not
    // escaped. Bytes e2 80 a8 are U+2028, which older JavaScript engines treat as a line end
    // inside a string, while the accented letter needs no escape and passes through.
    const Case cases[] = {
        {R"(C:\bake\png)", R"(C:\\bake\\png)"},
        {"/tmp/png", "/tmp/png"},
        {"a\"; evil(); \"", R"(a\"; evil(); \")"},
        {"line\nbreak\r\ttab\x01", R"(line\nbreak\r\ttab\u0001)"},
        {"sep\xe2\x80\xa8x", R"(sep\u2028x)"},
        {"caf\xc3\xa9", "caf\xc3\xa9"},
    };
    for (const Case& c : cases) {
        // Every case writes the same file, so a match also shows that the previous script was
        // replaced. The height of -3 shows that sizes are written without a range check.
        std::string path = Utils::GeneratorTempScript(dir.string(), c.input, 256, -3);
        EXPECT_EQ(fs::path(path), dir / "resize_image.jsx");
        EXPECT_EQ(ReadFile(path), "// resize\nvar inputDir = \"" + c.literal +
                                      "\";\nvar targetWidth = \"256\";\nvar targetHeight = \"-3\";\nrun(inputDir);\n")
            << c.input;
    }
}

TEST_F(EditTimeUtils, AMissingScriptTemplateWritesNothing)
{
    fs::path dir = ProjectFolder() / "Spine2Frames" / "script";
    EXPECT_EQ(Utils::GeneratorTempScript(dir.string(), "in", 1, 1), "");
    EXPECT_EQ(log_.Count(LogLevel::Error, "photoshop_script_resize"), 1);
    EXPECT_FALSE(fs::exists(dir / "resize_image.jsx"));
}

TEST_F(EditTimeUtils, RunCmdLogsTheOutputAtTheLevelTheExitCodeGives)
{
    // No shell is involved: double quotes group words, but single quotes and $HOME reach printf
    // literally. printf repeats its format for each argument, giving three lines, and the final
    // newline is dropped from the log.
    Utils::RunCmd("printf", R"("%s\n" "two words" 'x' $HOME)");
    ASSERT_EQ(log_.Messages(LogLevel::Info).size(), 1u);
    EXPECT_EQ(log_.Messages(LogLevel::Info)[0],
              "Run cmd : printf \"%s\\n\" \"two words\" 'x' $HOME\ntwo words\n'x'\n$HOME");

    // Output on stderr is captured too, and exit code 2 moves the message from Info to Error
    // without an exception.
    Utils::RunCmd("sh", R"(-c "echo failing >&2; exit 2")");
    ASSERT_EQ(log_.Messages(LogLevel::Error).size(), 1u);
    EXPECT_EQ(log_.Messages(LogLevel::Error)[0], "Run cmd : sh -c \"echo failing >&2; exit 2\"\nfailing");
}

TEST_F(EditTimeUtils, RunCmdRaisesForAnEmptyOrMissingProgram)
{
    try {
        Utils::RunCmd("", "-x");
        ADD_FAILURE() << "no error";
    } catch (const std::invalid_argument& error) {
        EXPECT_STREQ(error.what(), "Invalid parameter file:[] args:[-x]");
    }
    EXPECT_THROW(Utils::RunCmd("/no/such/tool", "a b"), std::system_error);
    EXPECT_THROW(Utils::RunCmd("tool; rm -rf x", ""), std::system_error);  // a name, not a command
}

}  // namespace
