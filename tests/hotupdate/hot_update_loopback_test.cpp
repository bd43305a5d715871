// The hot-update runtime on the real asset manager: content built and signed
// by the content-build tool, served by a loopback content server, brought
// up to date by an updater run and loaded by the code loaders.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

#include "hotupdate/aot_meta_dlls_loader.h"
#include "hotupdate/default_remote_services.h"
#include "hotupdate/dlls_load_manager.h"
#include "hotupdate/hot_update_dlls_loader.h"
#include "hotupdate/zuvo_hot_updater.h"
#include "platform/assets/asset_manager.h"
#include "platform/assets/manifest_signature.h"
#include "platform/code/metadata.h"
#include "platform/code/module.h"
#include "platform/engine/player_options.h"
#include "platform/web/testing/web_test_player.h"
#include "tests/hotupdate/hot_update_test_support.h"
#include "tests/support/content_server/content_server.h"
#include "tools/content_build/content_builder.h"

namespace HotUpdateTests {
namespace {

namespace fs = std::filesystem;
using Zuvo::Runtime::Outcome;

// Goes into the player options and also into the publish path in Publish, so the folder the server
// offers and the version the player reports change together.
constexpr const char* kAppVersion = "2.3.0";

// A file that cannot be opened gives an empty string, not an error, so a wrong module path would
// show up later, when the packaged code is loaded.
std::string ReadBytes(const fs::path& path)
{
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

void WriteBytes(const fs::path& path, const std::string& bytes)
{
    fs::create_directories(path.parent_path());
    // The stream is a temporary, destroyed at the end of this statement, which flushes and closes
    // the file before a later step reads it.
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// Publish, Updater and RemoteInfos share state through the members: the folder tree, the signer
// and the server. A test calls Publish before it starts a run, since the run needs the files on
// the server and the built-in version list.
class LoopbackHotUpdateTest : public ::testing::Test {
protected:
    // The process id keeps test programs that run at the same time in separate folders. Leftovers
    // of an earlier process with the same id are deleted first. The options are configured before
    // the asset manager is initialized.
    LoopbackHotUpdateTest()
        : root_(fs::temp_directory_path() / ("hotupdate_loopback_" + std::to_string(::getpid()))),
          server_(root_ / "server")
    {
        Engine::Log::SetConsoleEnabled(false);
        fs::remove_all(root_);
        fs::create_directories(root_ / "builtin" / "packages");
        Engine::PlayerOptions options;
        options.builtinFolder = (root_ / "builtin").string();
        options.dataFolder = (root_ / "data").string();
        options.appVersion = kAppVersion;
        Engine::Application::Configure(options);
        Engine::Assets::AssetManager().Initialize();
        server_.Start();
    }

    // The body runs before the members are destroyed, so the server is stopped while its object
    // still exists and before its folder goes away. The error_code overload keeps a failed cleanup
    // from throwing out of a destructor, which would end the program.
    ~LoopbackHotUpdateTest() override
    {
        server_.Stop();
        std::error_code ignored;
        fs::remove_all(root_, ignored);
    }

    // Builds "meta" (metadata of the test program's module at "corelib.dll")
    // and "game" (the downloaded module with its symbols) onto the server,
    // where DefaultRemoteServices looks: <host>/Android/<app version>/.
    void Publish()
    {
        // The result of FindModule is dereferenced unchecked, so the Host module must already be
        // registered in the test program. The first test later looks for the registered metadata
        // under that same name.
        const std::vector<uint8_t> metadata =
            Engine::Code::EncodeMetadata(Engine::Code::MetadataOf(*Engine::Code::FindModule("HotUpdateTests.Host")));
        WriteBytes(root_ / "src/Meta/corelib.dll.bytes", std::string(metadata.begin(), metadata.end()));
        WriteBytes(root_ / "src/Code/Downloaded.dll.bytes", ReadBytes(HOTUPDATE_DOWNLOADED_MODULE_PATH));
        // Plain text is enough here because the first test compares the loaded module's symbols
        // with this exact string. Change both together.
        WriteBytes(root_ / "src/Code/Downloaded.pdb.bytes", "symbols of the downloaded module");

        const fs::path out = root_ / "server" / "Android" / kAppVersion;
        ContentBuild::PackageDescription meta{
            "meta", "1.0.0", {{"metadata", {{"Meta/corelib.dll.bytes", "corelib.dll", {}}}, "", {}}}};
        // Both packages are signed with signer_, the same object whose public key Updater puts
        // into the setting. A second signer here would no longer match that key.
        ContentBuild::BuildPackage(root_ / "src", meta, signer_, out);
        ContentBuild::PackageDescription game{"game", "5.0.0",
                                              {{"code",
                                                {{"Code/Downloaded.dll.bytes", "Downloaded.dll", {".dll.bytes"}},
                                                 {"Code/Downloaded.pdb.bytes", "Downloaded.pdb", {}}},
                                                "",
                                                {}}}};
        // Kept because the corruption test needs the bundle's file name, which is known once the
        // package has been built.
        gameManifest_ = ContentBuild::BuildPackage(root_ / "src", game, signer_, out);
        // Only meta's version is built in; game's comes from the server.
        WriteBytes(root_ / "builtin" / "BuildinFileManifest.json",
                   R"({"BuildinVersions": [{"PackageName": "meta", "Version": "1.0.0"}]})");
    }

    // An updater in Host mode whose runs fetch through DefaultRemoteServices.
    Engine::Ref<Zuvo::Runtime::ZuvoHotUpdater> Updater()
    {
        // Starts nothing: the caller passes infos to StartHotUpdateOperation. The key must come
        // from the signer that Publish uses.
        auto setting = Engine::NewObject<Zuvo::Runtime::ZuvoHotUpdateSetting>();
        setting->playMode = EPlayMode::Host;
        setting->manifestPublicKey = signer_.PublicKeyHex();
        auto updater = Engine::SceneNode::Create("updater")->AddComponent<Zuvo::Runtime::ZuvoHotUpdater>();
        updater->setting = setting;
        return updater;
    }

    ZuvoHotUpdateOperation::PackageInfos RemoteInfos() const
    {
        // One remote services object is shared by both infos. The base URL is read from the
        // server, which the constructor has already started.
        auto remote = std::make_shared<Zuvo::Runtime::DefaultRemoteServices>(server_.BaseUrl());
        auto infos = Infos({"meta", "game"});
        for (const auto& info : infos) info->remoteServices(remote);
        return infos;
    }

    // Must stay declared before server_, because members are initialized in declaration order and
    // server_ takes its folder from root_.
    fs::path root_;
    Engine::Testing::WebTestPlayer player_;
    Engine::LogCapture log_;
    Engine::Assets::ManifestSigner signer_ = Engine::Assets::ManifestSigner::Generate();
    ::Testing::ContentServer server_;
    // Empty until Publish fills it, so reading bundles.at(0) earlier would throw.
    Engine::Assets::PackageManifest gameManifest_;
};

TEST_F(LoopbackHotUpdateTest, RunDownloadsVerifiedContentAndTheLoadersBringTheCodeIn)
{
    Publish();
    auto updater = Updater();
    auto run = updater->StartHotUpdateOperation(RemoteInfos());
    ASSERT_TRUE(player_.StepUntil([&] { return run->IsDone(); }));
    ASSERT_EQ(run->Status(), EOperationStatus::Succeed) << run->Error();
    EXPECT_EQ(run->handlingPackageDetails().Find("meta")->get()->requestedVersion, "1.0.0");
    EXPECT_EQ(run->handlingPackageDetails().Find("game")->get()->requestedVersion, "5.0.0");
    // Two files, not three: meta has one bundle and game has one, in which the module and its
    // symbols travel together, so 1 + 1 = 2.
    EXPECT_EQ(run->totalDownloadCount(), 2);
    EXPECT_EQ(run->currentDownloadCount(), 2);
    EXPECT_EQ(run->currentDownloadBytes(), run->totalDownloadBytes());

    Zuvo::Runtime::DllsLoadManager loaders;
    loaders.AddDllLoader(std::make_shared<Zuvo::Runtime::AOTMetaDllsLoader>("meta"));
    loaders.AddDllLoader(std::make_shared<Zuvo::Runtime::HotUpdateDllsLoader>("game"));
    const auto handles = loaders.StartLoadAllDllAssets();
    // LoadAllDlls comes after both asset handles are done. Waiting for one of them would leave the
    // other package's files possibly unloaded.
    ASSERT_TRUE(player_.StepUntil([&] { return handles[0]->IsDone() && handles[1]->IsDone(); }));
    EXPECT_EQ(loaders.LoadAllDlls(), Outcome::Succeeded());

    const Engine::Code::Module* module = Engine::Code::FindModule("HotUpdateTests.Downloaded");
    ASSERT_NE(module, nullptr);
    EXPECT_NE(module->FindType("HotUpdateTests.DownloadedComponent"), nullptr);
    EXPECT_EQ(std::string(module->Symbols().begin(), module->Symbols().end()), "symbols of the downloaded module");
    EXPECT_TRUE(Engine::Code::RegisteredMetadata("HotUpdateTests.Host").has_value());

    // The packages leave the asset manager over later frames, so the check steps the player
    // instead of looking straight after Dispose.
    loaders.Dispose();
    ASSERT_TRUE(player_.StepUntil([] {
        return !Engine::Assets::AssetManager().ContainsPackage("meta") &&
               !Engine::Assets::AssetManager().ContainsPackage("game");
    }));
}

TEST_F(LoopbackHotUpdateTest, CorruptedBundleFailsTheRunAndUnregistersItsPackages)
{
    Publish();
    // Set after Publish, which supplies the file name, and before the run starts, so the first
    // download already gets the damaged body.
    server_.SetFault(gameManifest_.bundles.at(0).file, ::Testing::ContentServer::Fault::CorruptBody);
    auto updater = Updater();
    auto run = updater->StartHotUpdateOperation(RemoteInfos());
    ASSERT_TRUE(player_.StepUntil([&] { return run->IsDone(); }));
    EXPECT_EQ(run->Status(), EOperationStatus::Failed);
    EXPECT_FALSE(run->Error().empty());
    // The state stays where the run failed. Ending in the download step shows that the steps
    // before it got through and that the damaged body caused the failure.
    EXPECT_EQ(run->currentState(), EHotUpdateState::DownloadPackagesFiles);
    // At least one line is required, not an exact number, so the test does not depend on how many
    // attempts are made.
    EXPECT_GE(log_.Count(Engine::LogLevel::Error, "Download error : game - " + gameManifest_.bundles.at(0).file), 1);
    ASSERT_TRUE(player_.StepUntil([] {
        return !Engine::Assets::AssetManager().ContainsPackage("meta") &&
               !Engine::Assets::AssetManager().ContainsPackage("game");
    }));
}

}  // namespace
}  // namespace HotUpdateTests
