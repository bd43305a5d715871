// The content-set builder, the served-resources copy and the content
// server's origin placeholder: the pieces that make a launcher run find its
// content.
#include "app/content_set/content_set_builder.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <httplib.h>

#include <map>
#include <string>
#include <vector>

#include "app/served_resources.h"
#include "tests/app/app_test_support.h"
#include "tests/support/content_server/content_server.h"

namespace AppTests {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;

// Gives each test its own folder and signing key, and leaves the two output folders to the
// builder: Content() is what a content server would serve, Resources() what the app would have
// built in. Both are plain paths, so reading from them before Build finds nothing.
class ContentSetBuilderTest : public ::testing::Test {
protected:
    fs::path Content() const { return folder_.Root() / "content"; }
    fs::path Resources() const { return folder_.Root() / "resources"; }

    // The base is the resources folder that the built-in output starts from; tests of refusals
    // pass a broken one. A ContentSetError passes through to the caller.
    void Build(const LauncherApp::ContentSet& set, const fs::path& base = LAUNCHER_APP_RESOURCES_DIR)
    {
        LauncherApp::BuildContentSet(set, signer_, base, Content(), Resources());
    }

    TestFolder folder_;
    Engine::Assets::ManifestSigner signer_ = Engine::Assets::ManifestSigner::Generate();
};

TEST_F(ContentSetBuilderTest, WritesTheServedContentAtTheUrlsOfTheBuiltInConfiguration)
{
    Build(FixtureContentSet(folder_.Root() / "src", {}));

    EXPECT_EQ(ReadText(Content() / "cdn" / "serverstate.json"), "1");
    const Json updateInfo = Json::parse(ReadText(Content() / "cdn" / "Android" / "updateinfo.json"));
    EXPECT_EQ(updateInfo["resource_url"], "{{content_origin}}/pkg");
    EXPECT_EQ(updateInfo["patch_version"], "1.0.3");
    // Ties the builder's URL to the placeholder that the content server replaces. If the two
    // spellings drifted apart, the server would hand out updateinfo.json with the placeholder
    // still in its resource_url.
    EXPECT_EQ(std::string(LauncherApp::kResourceUrl), std::string(::Testing::ContentServer::kOriginPlaceholder) + "/pkg");

    // Every package at the patch version the launcher asks for.
    for (const char* package : {"assets", "game"}) {
        SCOPED_TRACE(package);
        EXPECT_EQ(ReadText(Content() / "pkg" / (std::string(package) + ".version")), "1.0.3\n");
        EXPECT_TRUE(fs::exists(Content() / "pkg" / (std::string(package) + "_1.0.3.manifest.json")));
    }
}

TEST_F(ContentSetBuilderTest, WritesMatchingBuiltInResources)
{
    LauncherApp::ContentSet set = FixtureContentSet(folder_.Root() / "src", {});
    // The third package reuses the "game" source folder, where FixtureContentSet has already
    // copied Code/Game.dll.bytes. Its own version 2.0.0 differs from the patch version 1.0.3 on
    // purpose, so the checks below can tell which of the two was written.
    set.packages.push_back({NativeScripts::EPackageType::AOTMetaDlls, folder_.Root() / "src" / "game",
                            {"meta", "2.0.0", {{"metadata", {{"Code/Game.dll.bytes", "corelib.dll", {}}}, "", {}}}}});
    Build(set);

    const Json setting = Json::parse(ReadText(Resources() / "HotUpdateSetting.json"));
    // The fixture does not set playMode, so 2 is the number written for ContentSet's default; a
    // set that says Offline gives 1.
    EXPECT_EQ(setting["playMode"], 2);
    EXPECT_EQ(setting["manifestPublicKey"], signer_.PublicKeyHex());
    // Comparing the dumped text also pins the key order and the package order, which follows
    // set.packages. The types are written as numbers: Resources 2, HotUpdateDlls 1, AOTMetaDlls 0.
    EXPECT_EQ(setting["patchConfig"].dump(),
              R"({"defaultPackageName":"assets","packageInfos":[{"packageName":"assets","packageType":2},)"
              R"({"packageName":"game","packageType":1},{"packageName":"meta","packageType":0}]})");
    // A metadata package keeps its own version, built in.
    EXPECT_EQ(Json::parse(ReadText(Resources() / "BuildinFileManifest.json"))["BuildinVersions"].dump(),
              R"([{"PackageName":"meta","Version":"2.0.0"}])");
    // The served version file follows the package's own version as well; "assets" and "game" would
    // have 1.0.3 here.
    EXPECT_EQ(ReadText(Content() / "pkg" / "meta.version"), "2.0.0\n");
    // The rest of the base resources comes along unchanged.
    for (const char* file : {"remote_config.json", "patch_lang_json.json"}) {
        EXPECT_EQ(ReadText(Resources() / file), ReadText(fs::path(LAUNCHER_APP_RESOURCES_DIR) / file)) << file;
    }
}

TEST_F(ContentSetBuilderTest, ReadsTheContentSetFileWithItsRelativePaths)
{
    // The source and the description are named relative to content_set.json, so both must be found
    // in the "set" folder whatever the working directory of the test is.
    WriteText(folder_.Root() / "set" / "assets" / "a.txt", "a");
    WriteText(folder_.Root() / "set" / "assets.json",
              R"({"package": "assets", "version": "0", "bundles": [{"name": "all", "folder": "."}]})");
    WriteText(folder_.Root() / "set" / "content_set.json", R"({
        "serverState": "0",
        "updateInfo": {"min_app_version": "1.0.0", "patch_version": "2.1.0"},
        "defaultPackage": "assets",
        "playMode": "Offline",
        "packages": [{"type": "Resources", "source": "assets", "description": "assets.json"}]})");
    const LauncherApp::ContentSet set = LauncherApp::ParseContentSet(folder_.Root() / "set" / "content_set.json");
    EXPECT_EQ(set.serverState, "0");
    EXPECT_EQ(set.playMode, Engine::Assets::EPlayMode::Offline);
    ASSERT_EQ(set.packages.size(), 1u);
    EXPECT_EQ(set.packages[0].source, folder_.Root() / "set" / "assets");
    EXPECT_EQ(set.packages[0].description.package, "assets");

    Build(set);
    EXPECT_EQ(ReadText(Content() / "cdn" / "serverstate.json"), "0");
    // The description says version "0", but a Resources package is published at the patch version
    // of updateInfo, here 2.1.0.
    EXPECT_EQ(ReadText(Content() / "pkg" / "assets.version"), "2.1.0\n");
    EXPECT_EQ(Json::parse(ReadText(Resources() / "HotUpdateSetting.json"))["playMode"], 1);
}

// The folders' files and their bytes, by path relative to the folder.
std::map<std::string, std::string> FolderFiles(const fs::path& folder)
{
    std::map<std::string, std::string> files;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(folder)) {
        if (entry.is_regular_file()) files[entry.path().lexically_relative(folder).string()] = ReadText(entry.path());
    }
    return files;
}

TEST_F(ContentSetBuilderTest, FailedBuildLeavesTheOutputAsItWas)
{
    Build(FixtureContentSet(folder_.Root() / "src", {}));
    const auto content = FolderFiles(Content());
    const auto resources = FolderFiles(Resources());

    LauncherApp::ContentSet set = FixtureContentSet(folder_.Root() / "src", {});
    set.updateInfoJson = R"({"min_app_version":"1.0.0","patch_version":"1.0.4"})";
    fs::remove(folder_.Root() / "src" / "game" / "Code" / "Game.dll.bytes");
    try {
        Build(set);
        ADD_FAILURE() << "built without the module file";
    } catch (const LauncherApp::ContentSetError& error) {
        EXPECT_THAT(error.what(), HasSubstr("package game: cannot read "));
        EXPECT_THAT(error.what(), HasSubstr("Game.dll.bytes"));
    }
    // The assets package of 1.0.4 was built before the failure, in the stage only.
    EXPECT_EQ(FolderFiles(Content()), content);
    EXPECT_EQ(FolderFiles(Resources()), resources);
    EXPECT_FALSE(fs::exists(folder_.Root() / "content.staging"));
    EXPECT_FALSE(fs::exists(folder_.Root() / "resources.staging"));
}

TEST_F(ContentSetBuilderTest, NewVersionsJoinTheOldOnesAndARebuiltVersionWithOtherBytesIsReported)
{
    const fs::path sources = folder_.Root() / "src";
    EXPECT_THAT(LauncherApp::BuildContentSet(FixtureContentSet(sources, {}), signer_, LAUNCHER_APP_RESOURCES_DIR,
                                             Content(), Resources()).warnings, ::testing::IsEmpty());
    // The same sources again: the same bytes, nothing to report.
    EXPECT_THAT(LauncherApp::BuildContentSet(FixtureContentSet(sources, {}), signer_, LAUNCHER_APP_RESOURCES_DIR,
                                             Content(), Resources()).warnings, ::testing::IsEmpty());

    LauncherApp::ContentSet changed = FixtureContentSet(sources, {});
    WriteText(sources / "assets" / "Text" / "hello.txt", "changed");
    const auto warnings =
        LauncherApp::BuildContentSet(changed, signer_, LAUNCHER_APP_RESOURCES_DIR, Content(), Resources()).warnings;
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_THAT(warnings[0], HasSubstr("package assets version 1.0.3 was already in "));

    changed.updateInfoJson = R"({"min_app_version":"1.0.0","patch_version":"1.0.4"})";
    EXPECT_THAT(LauncherApp::BuildContentSet(changed, signer_, LAUNCHER_APP_RESOURCES_DIR, Content(), Resources())
                    .warnings, ::testing::IsEmpty());
    for (const char* manifest : {"assets_1.0.3.manifest.json", "assets_1.0.4.manifest.json"}) {
        EXPECT_TRUE(fs::exists(Content() / "pkg" / manifest)) << manifest;
    }
    EXPECT_EQ(ReadText(Content() / "pkg" / "assets.version"), "1.0.4\n");
}

TEST_F(ContentSetBuilderTest, OfflineSetCarriesItsPackagesInTheBuiltInResources)
{
    ContentSetOptions options;
    options.playMode = Engine::Assets::EPlayMode::Offline;
    Build(FixtureContentSet(folder_.Root() / "src", options));
    const auto packages = FolderFiles(Resources() / "packages");
    for (const auto& [file, bytes] : FolderFiles(Content() / "pkg")) {
        SCOPED_TRACE(file);
        ASSERT_TRUE(packages.contains(file));
        EXPECT_EQ(packages.at(file), bytes);
    }
    EXPECT_EQ(packages.size(), FolderFiles(Content() / "pkg").size());
}

TEST_F(ContentSetBuilderTest, RefusesWhatWouldNotWork)
{
    WriteText(folder_.Root() / "base_version_base" / "remote_config.json",
              R"({"version_base":"http://cdn/v1","platform":"Android"})");
    WriteText(folder_.Root() / "base_no_path" / "remote_config.json", R"({"resource_ip":"http://cdn"})");
    // The fixture's sources may be written several times into the same folder: text files are
    // truncated and the module is copied with overwrite_existing.
    LauncherApp::ContentSet noPatchVersion = FixtureContentSet(folder_.Root() / "src", {});
    noPatchVersion.updateInfoJson = R"({"min_app_version":"1.0.0"})";
    struct Case {
        const char* name;
        LauncherApp::ContentSet set;
        fs::path base;
        std::string message;
    };
    // Each case breaks one input and keeps the others valid, so the expected message can come from
    // that input alone. Three cases change the base folder; "no patch_version" changes the content
    // set and keeps the real base.
    const Case cases[] = {
        {"version_base", FixtureContentSet(folder_.Root() / "src", {}), folder_.Root() / "base_version_base",
         "a remote_config with version_base is not supported here"},
        {"no resource_path", FixtureContentSet(folder_.Root() / "src", {}), folder_.Root() / "base_no_path",
         "needs a resource_path and a platform"},
        {"no patch_version", noPatchVersion, LAUNCHER_APP_RESOURCES_DIR, "updateInfo needs a patch_version"},
        {"no base", FixtureContentSet(folder_.Root() / "src", {}), folder_.Root() / "missing", "cannot read"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            Build(c.set, c.base);
            // Reached when Build returns without throwing. An exception of another type is not
            // caught below and fails the test through the test framework.
            ADD_FAILURE() << "built";
        } catch (const LauncherApp::ContentSetError& error) {
            EXPECT_THAT(error.what(), HasSubstr(c.message));
        }
    }
    // An unknown package type is refused while parsing, before there is a set to build.
    WriteText(folder_.Root() / "bad_type.json",
              R"({"updateInfo": {}, "packages": [{"type": "Scripts", "description": {}}]})");
    EXPECT_THROW(LauncherApp::ParseContentSet(folder_.Root() / "bad_type.json"), LauncherApp::ContentSetError);
}

TEST(ServedResources, PointsTheCopysRemoteConfigAtTheOriginAndKeepsTheRest)
{
    TestFolder folder;
    WriteText(folder.Root() / "res" / "remote_config.json",
              R"({"resource_ip":"http://127.0.0.1:8000","resource_path":"/cdn","platform":"Android","sdk":"debug"})");
    WriteText(folder.Root() / "res" / "patch_lang_json.json", "{}");
    fs::path copy;
    {
        // The inner scope ends the life of the ServedResources object, which owns the copy. The
        // path is kept outside so that the folder's removal can be checked afterwards.
        const LauncherApp::ServedResources served(folder.Root() / "res", "http://127.0.0.1:4242");
        copy = served.Folder();
        // The whole text is compared, so apart from the new resource_ip the other values and the
        // key order must come through as they were.
        EXPECT_EQ(ReadText(copy / "remote_config.json"),
                  R"({"resource_ip":"http://127.0.0.1:4242","resource_path":"/cdn","platform":"Android","sdk":"debug"})");
        EXPECT_EQ(ReadText(copy / "patch_lang_json.json"), "{}");
        // The copy is open to its owner alone (0700). Masking with perms::all brings the set-id
        // and sticky bits into the comparison too.
        EXPECT_EQ(fs::status(copy).permissions() & fs::perms::all, fs::perms::owner_all);
    }
    EXPECT_FALSE(fs::exists(copy));
    // Valid JSON that is not an object and text that is not JSON both give nullopt instead of an
    // exception, so a caller must check before it dereferences the result.
    EXPECT_EQ(LauncherApp::PointRemoteConfigAt("[1]", "http://x"), std::nullopt);
    EXPECT_EQ(LauncherApp::PointRemoteConfigAt("{oops", "http://x"), std::nullopt);
    EXPECT_THROW(LauncherApp::ServedResources(folder.Root() / "missing", "http://x"), std::runtime_error);
}

TEST(ContentServerOrigin, JsonFilesNameTheServingOriginAndTheLogKeepsEveryTarget)
{
    TestFolder folder;
    WriteText(folder.Root() / "cdn" / "info.json", R"({"url":"{{content_origin}}/pkg","again":"{{content_origin}}"})");
    // The same placeholder in a file that is not JSON, to show that the replacement goes by file
    // type and leaves package data byte for byte.
    WriteText(folder.Root() / "pkg" / "data.bin", "{{content_origin}}");
    ::Testing::ContentServer server(folder.Root());
    server.Start();
    httplib::Client client("127.0.0.1", server.Port());

    // Until SubstituteOrigin is called, a JSON file is served as it is on disk. The query plays no
    // part in finding the file.
    EXPECT_EQ(client.Get("/cdn/info.json?1")->body, R"({"url":"{{content_origin}}/pkg","again":"{{content_origin}}"})");
    server.SubstituteOrigin(::Testing::ContentServer::kOriginPlaceholder);
    EXPECT_EQ(client.Get("/cdn/info.json?2")->body,
              R"({"url":")" + server.BaseUrl() + R"(/pkg","again":")" + server.BaseUrl() + R"("})");
    EXPECT_EQ(client.Get("/pkg/data.bin")->body, "{{content_origin}}");
    // The log holds the targets in order of arrival with their queries, which is what lets the
    // launcher tests compare cache busters.
    EXPECT_THAT(server.RequestLog(), ElementsAre("/cdn/info.json?1", "/cdn/info.json?2", "/pkg/data.bin"));
    server.ResetCounters();
    EXPECT_TRUE(server.RequestLog().empty());
}

}  // namespace
}  // namespace AppTests
