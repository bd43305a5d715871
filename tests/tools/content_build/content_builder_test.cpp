// The content-build tool: descriptions, the files it writes, keys, and its
// command line (exit codes and messages on bad input).
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "platform/assets/bundle_archive.h"
#include "platform/assets/manifest_signature.h"
#include "platform/assets/package_names.h"
#include "platform/assets/sha256.h"
#include "tools/content_build/content_builder.h"

namespace ContentBuild {
namespace {

namespace fs = std::filesystem;
using namespace Engine::Assets;

// A file that cannot be opened reads as an empty string, so a missing output shows up as a failed
// comparison, not as an exception.
std::string ReadAll(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

void WriteAll(const fs::path& path, const std::string& bytes)
{
    fs::create_directories(path.parent_path());
    // The temporary stream is flushed and closed at the end of the statement, so the file is
    // complete when the function returns.
    std::ofstream(path, std::ios::binary) << bytes;
}

class ContentBuilder : public ::testing::Test {
protected:
    // The process id keeps test programs running in parallel apart. Tests within one process share
    // the path, so leftovers are removed first and the source tree is written anew for each test.
    ContentBuilder() : root_(fs::temp_directory_path() / ("content_build_test_" + std::to_string(::getpid())))
    {
        fs::remove_all(root_);
        WriteAll(root_ / "src/Code/Game.dll.bytes", "module");
        WriteAll(root_ / "src/Art/b.txt", "bbb");
        WriteAll(root_ / "src/Art/a.txt", "aa");
        WriteAll(root_ / "src/Art/sub/c.txt", "c");
    }
    ~ContentBuilder() override { fs::remove_all(root_); }

    // Covers both ways to fill a bundle: code lists an asset with its own address and tags, art
    // takes a whole folder. The asset order and tags expected in the first test depend on this
    // text.
    static constexpr const char* kDescription = R"({
        "package": "game", "version": "2.0.1",
        "bundles": [
          { "name": "code", "assets": [ { "path": "Code/Game.dll.bytes", "address": "Game.dll", "tags": [".dll.bytes"] } ] },
          { "name": "art", "folder": "Art", "tags": ["art"] } ] })";

    // Runs the executable; its exit code and standard error.
    std::pair<int, std::string> RunTool(const std::string& arguments)
    {
        const fs::path errors = root_ / "stderr.txt";
        // The arguments pass through the shell unquoted, so a value must hold no spaces or shell
        // characters. Each run overwrites stderr.txt.
        const std::string command = std::string(CONTENT_BUILD_EXECUTABLE) + " " + arguments + " 2> " + errors.string() + " > /dev/null";
        const int status = std::system(command.c_str());
        // system() returns a wait status, not the exit code: on Linux an exit with 2 comes back as
        // 512, and WEXITSTATUS turns it into 2. If the shell did not exit normally the result is
        // -1, which no exit code can equal.
        return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, ReadAll(errors)};
    }

    fs::path root_;
};

TEST_F(ContentBuilder, WritesTheVersionFileASignedManifestAndTheBundles)
{
    const ManifestSigner signer = ManifestSigner::Generate();
    std::vector<std::string> progress;
    const PackageManifest manifest = BuildPackage(root_ / "src", ParseDescription(kDescription), signer, root_ / "out",
                                                  [&](const std::string& line) { progress.push_back(line); });
    EXPECT_EQ(ReadAll(root_ / "out/game.version"), "2.0.1\n");
    ManifestParseResult stored = ParseManifest(ReadAll(root_ / "out" / ManifestFileName("game", "2.0.1")));
    ASSERT_TRUE(stored.manifest) << stored.error;
    EXPECT_TRUE(ManifestVerifier::FromPublicKeyHex(signer.PublicKeyHex())->Verify(*stored.manifest));
    ASSERT_EQ(stored.manifest->bundles.size(), 2u);
    for (const ManifestBundle& bundle : stored.manifest->bundles) {
        const std::string bytes = ReadAll(root_ / "out" / bundle.file);
        EXPECT_EQ(static_cast<int64_t>(bytes.size()), bundle.size);
        EXPECT_EQ(Sha256::HexOf(bytes), bundle.sha256);
        // The file name must contain the first 16 hex digits of the bundle's hash, which ties the
        // name to the content.
        EXPECT_NE(bundle.file.find(bundle.sha256.substr(0, 16)), std::string::npos);
        EXPECT_TRUE(IsValidPackageName(bundle.file));
    }
    // A folder bundle takes its files sorted by path, with the bundle's tags.
    std::vector<std::string> paths;
    for (const ManifestAsset& asset : stored.manifest->assets) paths.push_back(asset.path);
    EXPECT_EQ(paths, (std::vector<std::string>{"Code/Game.dll.bytes", "Art/a.txt", "Art/b.txt", "Art/sub/c.txt"}));
    // Index 1 is Art/a.txt, the first file of the folder bundle; index 0 belongs to code.
    EXPECT_EQ(stored.manifest->assets[1].tags, (std::vector<std::string>{"art"}));
    BundleReadResult art = ReadBundleArchive(ReadAll(root_ / "out" / stored.manifest->bundles[1].file));
    ASSERT_TRUE(art.entries);
    EXPECT_EQ((*art.entries)[2].data, "c");
    EXPECT_EQ(progress.size(), 3u);
    EXPECT_EQ(manifest.signature, stored.manifest->signature);
}

TEST_F(ContentBuilder, RefusesBadDescriptionsWithAClearMessage)
{
    // Messages are compared in full, so their wording is part of the test. Some inputs also fix
    // the order of the checks: "../x" comes with an empty bundles array, yet the name is what gets
    // reported.
    const std::pair<std::string, std::string> cases[] = {
        {"[", "the package description is not a JSON object"},
        {R"({"version": "1", "bundles": []})", "the package description has no \"package\""},
        {R"({"package": "../x", "version": "1", "bundles": []})",
         "package name \"../x\" is not valid (letters, digits, '.', '_', '-'; 1 to 128; not . or ..)"},
        {R"({"package": "p", "version": "1", "bundles": []})", "the package description has no \"bundles\" array"},
        {R"({"package": "p", "version": "1", "bundles": [{"name": "a"}]})", "bundle a lists no assets and no folder"},
        {R"({"package": "p", "version": "1", "bundles": [{"name": "a", "folder": "x"}, {"name": "a", "folder": "y"}]})",
         "bundle name a is used twice"},
    };
    for (const auto& [json, message] : cases) {
        try {
            ParseDescription(json);
            // Not fatal, so the remaining cases still run. An exception of another type is not
            // caught here and fails the test.
            ADD_FAILURE() << "accepted: " << json;
        } catch (const ContentBuildError& error) {
            EXPECT_EQ(std::string(error.what()), message);
        }
    }
}

TEST_F(ContentBuilder, RefusesAssetPathsThatLeaveTheSourceFolder)
{
    const ManifestSigner signer = ManifestSigner::Generate();
    // One path climbs out at once, one is absolute, and one climbs out halfway: Code/../../x
    // resolves to ../x. The descriptions are built directly, so the refusal has to come from
    // BuildPackage, not from ParseDescription.
    for (const char* path : {"../secret", "/etc/passwd", "Code/../../x"}) {
        PackageDescription description{"game", "1", {{"code", {{path, "", {}}}, "", {}}}};
        EXPECT_THROW(BuildPackage(root_ / "src", description, signer, root_ / "out"), ContentBuildError) << path;
    }
    PackageDescription missing{"game", "1", {{"code", {{"Code/Missing.bytes", "", {}}}, "", {}}}};
    EXPECT_THROW(BuildPackage(root_ / "src", missing, signer, root_ / "out"), ContentBuildError);
}

TEST_F(ContentBuilder, KeyFilesRoundTripAndThePrivateKeyIsOwnerOnly)
{
    GenerateKeyFiles(root_ / "key.pem", root_ / "key.pub");
    struct stat info {};
    ASSERT_EQ(::stat((root_ / "key.pem").c_str(), &info), 0);
    // The mask removes the file type bits: a regular file's 0100600 becomes 0600.
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    std::string publicKey = ReadAll(root_ / "key.pub");
    ASSERT_EQ(publicKey.back(), '\n');
    // The file ends in a newline that PublicKeyHex does not return, so it is removed before the
    // comparison.
    publicKey.pop_back();
    EXPECT_EQ(LoadSigner(root_ / "key.pem").PublicKeyHex(), publicKey);
    EXPECT_THROW(LoadSigner(root_ / "missing.pem"), ContentBuildError);
}

TEST_F(ContentBuilder, CommandLineExitCodes)
{
    WriteAll(root_ / "package.json", kDescription);
    const std::string key = (root_ / "key.pem").string();
    ASSERT_EQ(RunTool("keygen " + key + " " + (root_ / "key.pub").string()).first, 0);
    const std::string build = "build --source " + (root_ / "src").string() + " --description " +
                              (root_ / "package.json").string() + " --out " + (root_ / "out").string();
    // The --version option wins over the description's 2.0.1, as the version file read next shows.
    EXPECT_EQ(RunTool(build + " --key " + key + " --version 3.0.0").first, 0);
    EXPECT_EQ(ReadAll(root_ / "out/game.version"), "3.0.0\n");

    // Code 2 is for a command line that cannot be run as given: no command, an unknown one, or
    // missing options. Code 1 is for a complete command whose work fails, here through a bad
    // version or a key file that does not exist.
    const std::pair<std::string, int> cases[] = {
        {"", 2},
        {"frobnicate", 2},
        {"build --source x", 2},
        {build + " --key " + key + " --version ../x", 1},
        {build + " --key " + (root_ / "nokey.pem").string(), 1},
    };
    for (const auto& [arguments, code] : cases) {
        const auto [exitCode, errors] = RunTool(arguments);
        EXPECT_EQ(exitCode, code) << arguments;
        // With position 0, rfind can match only at the start, so this checks that the error output
        // begins with the prefix.
        EXPECT_EQ(errors.rfind("content_build: ", 0), 0u) << errors;
    }
}

}  // namespace
}  // namespace ContentBuild
