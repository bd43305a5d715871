/*
 * Gives each asset test a private folder tree and drives package operations through it frame by
 * frame. SetUp writes the source files, starts the servers and creates the player and manager; a
 * test then calls Publish to build a signed version into the folder both servers share.
 * ReadyPackage initialises a package against those servers and activates a published version, so
 * Publish has to come first. Run steps the player until an operation is done, and the other
 * helpers wait through it. StartPlayer can be called again to restart over the same data folder.
 */
#pragma once
// A test bed for the real asset manager: a temporary folder with package
// sources, a content server folder built by the content-build tool with the
// test's own key pair, two loopback servers over it (main and fallback), a
// built-in folder and a data folder, and a player whose web pump follows
// loopback I/O.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "platform/assets/host_asset_manager.h"
#include "platform/assets/manifest_signature.h"
#include "platform/engine/player_options.h"
#include "platform/web/testing/web_test_player.h"
#include "tests/support/content_server/content_server.h"
#include "tools/content_build/content_builder.h"

namespace Engine::Assets::Testing {

namespace fs = std::filesystem;

// Joins base and file name with a slash, so the base URLs are expected to come without one at the
// end.
class LoopbackRemoteServices final : public IRemoteServices {
public:
    LoopbackRemoteServices(std::string main, std::string fallback) : main_(std::move(main)), fallback_(std::move(fallback)) {}
    std::string GetRemoteMainURL(const std::string& fileName) override { return main_ + "/" + fileName; }
    std::string GetRemoteFallbackURL(const std::string& fileName) override { return fallback_ + "/" + fileName; }

private:
    std::string main_;
    std::string fallback_;
};

// A file that cannot be opened reads as an empty string, so a caller cannot tell it from an empty
// file.
inline std::string ReadAll(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

inline void WriteAll(const fs::path& path, std::string_view bytes)
{
    fs::create_directories(path.parent_path());
    // The temporary stream closes at the end of this statement, so the bytes are in the file when
    // the function returns. Passing the size keeps zero bytes in the content.
    std::ofstream(path, std::ios::binary | std::ios::trunc).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

class ContentFixture : public ::testing::Test {
protected:
    // The servers receive their folder's path before the folder exists; SetUp creates it before
    // starting them.
    ContentFixture()
        : root_(MakeRoot()),
          mainServer_(root_ / "server"),
          fallbackServer_(root_ / "server")
    {
    }

    ~ContentFixture() override
    {
        // Teardown runs from user to used: the manager goes before its player, and the servers
        // stop before the folder they serve is removed.
        manager_.reset();
        player_.reset();
        mainServer_.Stop();
        fallbackServer_.Stop();
        // With an error_code a failed removal is ignored; an exception leaving a destructor would
        // end the process.
        std::error_code ignored;
        fs::remove_all(root_, ignored);
    }

    void SetUp() override
    {
        // The literal is split because a hex escape takes every hex digit that follows: written
        // together, the E of ELF would become part of the escape.
        WriteAll(root_ / "src/Code/Game.dll.bytes", "\x7F" "ELF game module bytes");
        WriteAll(root_ / "src/Code/Game.pdb.bytes", "symbols of the game module");
        WriteAll(root_ / "src/Meta/corelib.dll.bytes", "metadata of corelib");
        WriteAll(root_ / "src/Meta/System.dll.bytes", "metadata of System");
        WriteAll(root_ / "src/Art/a.txt", std::string(3000, 'a'));
        WriteAll(root_ / "src/Art/b.txt", std::string(5000, 'b'));
        fs::create_directories(root_ / "server");
        fs::create_directories(BuiltinPackages());
        mainServer_.Start();
        fallbackServer_.Start();
        StartPlayer();
    }

    // The player and a fresh manager over the fixture's folders, as a new
    // process of the app would have them.
    void StartPlayer()
    {
        // The old pair is released first, manager before player, so two players never exist side
        // by side. The data folder is left as it is, so cached files outlive the restart.
        manager_.reset();
        player_.reset();
        PlayerOptions options;
        options.builtinFolder = (root_ / "builtin").string();
        options.dataFolder = (root_ / "data").string();
        player_ = std::make_unique<Engine::Testing::WebTestPlayer>();
        // The folders are configured after the player exists and before the manager is
        // initialised.
        Application::Configure(options);
        manager_ = std::make_unique<HostAssetManager>();
        manager_->Initialize();
    }

    static ContentBuild::PackageDescription GameDescription(const std::string& version)
    {
        ContentBuild::PackageDescription description;
        // The same name is used by ReadyPackage and is the default in CacheRoot, so all three have
        // to change together.
        description.package = "game";
        description.version = version;
        description.bundles.push_back({"code",
                                       {{"Code/Game.dll.bytes", "Game.dll", {".dll.bytes"}},
                                        {"Code/Game.pdb.bytes", "Game.pdb", {}}},
                                       "",
                                       {}});
        description.bundles.push_back({"meta", {{"Meta/corelib.dll.bytes", "corelib.dll", {}}, {"Meta/System.dll.bytes", "", {}}}, "", {}});
        // Lists no files and names the Art folder instead, where SetUp put a.txt and b.txt, 8000
        // bytes together.
        description.bundles.push_back({"art", {}, "Art", {"art"}});
        return description;
    }

    // Builds a version of the game package onto the content server.
    PackageManifest Publish(const std::string& version = "1.0.0")
    {
        // All versions are signed with the fixture's one key, whose public half HostParameters
        // passes on. Both servers read this folder, so one build reaches main and fallback alike.
        return ContentBuild::BuildPackage(root_ / "src", GameDescription(version), signer_, root_ / "server");
    }

    fs::path ServerFile(const std::string& name) const { return root_ / "server" / name; }
    fs::path BuiltinPackages() const { return root_ / "builtin" / "packages"; }
    fs::path CacheRoot(const std::string& package = "game") const { return root_ / "data" / "cache" / "packages" / package; }
    fs::path CachedBundle(const std::string& file) const { return CacheRoot() / "bundles" / file; }
    size_t TemporaryFileCount() const
    {
        std::error_code ignored;
        size_t count = 0;
        // If the tmp folder does not exist, the iterator starts at its end and the count is 0.
        for (auto it = fs::directory_iterator(CacheRoot() / "tmp", ignored); it != fs::directory_iterator(); ++it) ++count;
        return count;
    }

    std::shared_ptr<IRemoteServices> Remote() const
    {
        return std::make_shared<LoopbackRemoteServices>(mainServer_.BaseUrl(), fallbackServer_.BaseUrl());
    }
    InitializeParameters HostParameters() const
    {
        return InitializeParameters::Host(signer_.PublicKeyHex(), FileSystemParameters::Builtin(),
                                          FileSystemParameters::Cache(Remote()));
    }

    // Steps frames until the operation is done (bounded); its status.
    template <class Operation>
    EOperationStatus Run(const std::shared_ptr<Operation>& operation)
    {
        EXPECT_TRUE(operation);
        // EXPECT_TRUE records a failure but carries on, so a null operation has to be turned away
        // here before it is dereferenced.
        if (!operation) return EOperationStatus::None;
        EXPECT_TRUE(player_->StepUntil([&] { return operation->IsDone(); })) << "the operation did not finish";
        return operation->Status();
    }

    // A package initialised (Host unless told) with the manifest of `version` active.
    std::shared_ptr<IAssetPackage> ReadyPackage(const std::string& version = "1.0.0")
    {
        auto package = manager_->CreatePackage("game");
        // The ASSERT macros return without a value and cannot be used in a function that returns
        // one. A failed step is therefore recorded, and the package is returned anyway.
        EXPECT_EQ(Run(package->InitializeAsync(HostParameters())), EOperationStatus::Succeed);
        auto update = package->UpdateManifestAsync(version, 60);
        EXPECT_EQ(Run(update), EOperationStatus::Succeed) << update->Error();
        return package;
    }

    // Runs a downloader to its end; its status.
    EOperationStatus Download(const std::shared_ptr<PackageDownloader>& downloader)
    {
        // Run only steps frames and does not start anything, so the download has to begin first.
        downloader->Begin();
        return Run(downloader);
    }

    // Must stay declared before the servers: members are initialised in declaration order, and
    // both server paths are built from it.
    fs::path root_;
    // GoogleTest makes a new fixture object for every test, so each test signs with its own key
    // pair.
    ManifestSigner signer_ = ManifestSigner::Generate();
    ::Testing::ContentServer mainServer_;
    ::Testing::ContentServer fallbackServer_;
    std::unique_ptr<Engine::Testing::WebTestPlayer> player_;
    std::unique_ptr<HostAssetManager> manager_;

private:
    static fs::path MakeRoot()
    {
        static int counter = 0;
        // The process id separates test programs running at once, and the counter separates tests
        // within one: process 4321 gets assets_test_4321_1, then assets_test_4321_2.
        fs::path root = fs::temp_directory_path() /
                        ("assets_test_" + std::to_string(::getpid()) + "_" + std::to_string(++counter));
        // Process ids are reused, so a folder left by an earlier run may have this name; it is
        // emptied before use.
        fs::remove_all(root);
        fs::create_directories(root);
        return root;
    }
};

}  // namespace Engine::Assets::Testing
