/*
 * Tests the two loaders that bring code out of asset packages, and the manager that runs a list of
 * loaders. A test scripts a package with the objects its bundle holds, builds a loader on it,
 * starts the asset load, steps the player until the load is done and then calls LoadDlls().
 * Results are read from the returned outcome, the log lines, the registered modules and metadata,
 * and the journal of calls made on the packages. The game code tests use real module files named
 * by build macros, while the manager tests swap in loaders that just write down what they are
 * asked.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <ostream>
#include <string>
#include <vector>

#include "hotupdate/aot_meta_dlls_loader.h"
#include "hotupdate/buildin_file_manifest.h"
#include "hotupdate/dlls_load_manager.h"
#include "hotupdate/hot_update_dlls_loader.h"
#include "platform/code/metadata.h"
#include "platform/code/module.h"
#include "platform/code/module_load_error.h"
#include "platform/core/exceptions.h"
#include "platform/resources/text_asset.h"
#include "tests/hotupdate/hot_update_test_support.h"

namespace HotUpdateTests {

using Engine::LogLevel;
using Engine::Ref;
using Engine::Assets::AssetInfo;
using Zuvo::Runtime::AOTMetaDllsLoader;
using Zuvo::Runtime::DllsLoadManager;
using Zuvo::Runtime::HotUpdateDllsLoader;
using Zuvo::Runtime::IDllsLoader;
using Zuvo::Runtime::Outcome;
using Strings = std::vector<std::string>;

// Throws when the file cannot be opened, so a wrong path shows up by name and not as an empty
// module. Binary mode keeps the module bytes unchanged.
std::string ReadFile(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    if (!file) throw std::runtime_error("cannot open " + path);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

// The name matters as much as the bytes: the loaders tell modules from symbols, and pair them, by
// names such as "Alpha.dll" and "Alpha.pdb".
Ref<Engine::Object> Asset(const std::string& name, std::string bytes)
{
    Ref<Engine::TextAsset> asset = Engine::NewObject<Engine::TextAsset>(std::move(bytes));
    asset->Name(name);
    return asset;
}

// Encodes the metadata of the running test program, which gives the registration tests a valid
// blob without a fixture file. The bytes come back as a string because that is what Asset() takes.
std::string HostMetadata()
{
    const Engine::Code::Module* host = Engine::Code::FindModule("HotUpdateTests.Host");
    if (host == nullptr) throw std::runtime_error("the test program is not a module");
    const std::vector<uint8_t> bytes = Engine::Code::EncodeMetadata(Engine::Code::MetadataOf(*host));
    return {bytes.begin(), bytes.end()};
}

class LoaderTest : public HotUpdateFixture {
protected:
    // A registered package whose bundle holds `objects`.
    void Package(const std::string& name, std::vector<Ref<Engine::Object>> objects,
                 std::vector<AssetInfo> infos = {})
    {
        // Replaces the objects and infos but leaves the scripted result alone, so a result set for
        // the same name beforehand still holds. The not-loaded tests depend on that.
        assets->Script(name).load.objects = std::move(objects);
        assets->Script(name).assetInfos = std::move(infos);
        assets->CreatePackage(name);
    }
    // Each info carries the ".dll.bytes" tag, which is what the game code loader looks for when it
    // picks an asset.
    static std::vector<AssetInfo> Tagged(std::initializer_list<const char*> paths)
    {
        std::vector<AssetInfo> infos;
        for (const char* path : paths) infos.push_back({path, "", "code", "Engine.TextAsset", {".dll.bytes"}});
        return infos;
    }
    // Starts the loader's load and steps until it is done.
    void Load(IDllsLoader& loader)
    {
        // A failed ASSERT returns from this helper alone; the calling test is marked as failed but
        // runs on.
        ASSERT_TRUE(loader.StartLoadAssets());
        ASSERT_TRUE(StepUntil([&] { return loader.handle()->IsDone(); }));
    }

    // Read anew for each test, since gtest builds a new fixture object every time.
    const std::string alpha = ReadFile(HOTUPDATE_ALPHA_MODULE_PATH);
    const std::string beta = ReadFile(HOTUPDATE_BETA_MODULE_PATH);
    const std::string gamma = ReadFile(HOTUPDATE_GAMMA_MODULE_PATH);
};

TEST_F(LoaderTest, LoadersNeedARegisteredPackage)
{
    try {
        // Uses try and catch where the second check uses EXPECT_THROW, because the message has to
        // name the package that was not found.
        AOTMetaDllsLoader loader("nope");
        FAIL() << "no package, no loader";
    } catch (const Engine::ArgumentException& error) {
        EXPECT_STREQ(error.what(), "未找到 'nope' ResPack 包");
    }
    EXPECT_THROW(HotUpdateDllsLoader("nope"), Engine::ArgumentException);
}

TEST_F(LoaderTest, MetadataLoaderLoadsTheBundleOfCorelib)
{
    // The package is empty, so the location asked for below cannot have come from its contents:
    // the metadata loader always asks for corelib.dll.
    Package("meta", {});
    AOTMetaDllsLoader loader("meta");
    EXPECT_FALSE(loader.handle());
    const auto handle = loader.StartLoadAssets();
    EXPECT_EQ(handle, loader.handle());
    EXPECT_EQ(assets->Journal().back(), "meta: LoadAllAssetsAsync(corelib.dll, Engine.TextAsset, 0)");
}

// One way for a load to be unfinished or failed. gameCode picks the loader, start says whether the
// load is begun, load is the scripted result and error is what LoadDlls() must report.
struct NotLoadedCase {
    const char* name;
    bool gameCode;
    bool start;
    ScriptedResult load;
    std::string error;
    // gtest calls this to describe the parameter, so a failure shows the case name and not a dump
    // of its bytes.
    friend void PrintTo(const NotLoadedCase& value, std::ostream* out) { *out << value.name; }
};

class LoaderNotLoadedTest : public LoaderTest, public ::testing::WithParamInterface<NotLoadedCase> {};

TEST_P(LoaderNotLoadedTest, LoadDllsReportsTheLoadAndTouchesNothing)
{
    const NotLoadedCase& notLoaded = GetParam();
    assets->Script("pkg").load.result = notLoaded.load;
    // The bundle holds a loadable module, so the empty log checks mean something: going ahead in
    // spite of the load state could leave a line behind.
    Package("pkg", {Asset("Alpha.dll", alpha)}, Tagged({"Code/Alpha.dll.bytes"}));
    std::unique_ptr<IDllsLoader> loader;
    if (notLoaded.gameCode) {
        loader = std::make_unique<HotUpdateDllsLoader>("pkg");
    } else {
        loader = std::make_unique<AOTMetaDllsLoader>("pkg");
    }
    if (notLoaded.start) {
        loader->StartLoadAssets();
        // Steps a fixed number of frames instead of using Load(), which waits for completion and
        // would not get it in the cases that never finish.
        player.StepFrames(2);
    }
    // A load that was not started and one still running give the same "not loaded yet" message,
    // while a failed load passes on its own error text.
    EXPECT_EQ(loader->LoadDlls(), Outcome::Failed(notLoaded.error));
    EXPECT_TRUE(InfoLines("Load HotUpdate").empty());
    EXPECT_TRUE(InfoLines("RegisterAotMetadata").empty());
}

// Three states for each of the two loaders. The names become part of the test names, where gtest
// allows letters and digits but no spaces.
INSTANTIATE_TEST_SUITE_P(
    NotLoaded, LoaderNotLoadedTest,
    ::testing::Values(
        NotLoadedCase{"MetadataNotStarted", false, false, {}, "AOTMetaDlls 资源未加载完毕"},
        NotLoadedCase{"MetadataStillLoading", false, true, ScriptedResult::After(ScriptedResult::kNever),
                      "AOTMetaDlls 资源未加载完毕"},
        NotLoadedCase{"MetadataLoadFailed", false, true, ScriptedResult::Failed("bundle hash mismatch"),
                      "bundle hash mismatch"},
        NotLoadedCase{"GameCodeNotStarted", true, false, {}, "HotUpdateDlls 资源未加载完毕"},
        NotLoadedCase{"GameCodeStillLoading", true, true, ScriptedResult::After(ScriptedResult::kNever),
                      "HotUpdateDlls 资源未加载完毕"},
        NotLoadedCase{"GameCodeLoadFailed", true, true, ScriptedResult::Failed("bundle hash mismatch"),
                      "bundle hash mismatch"}),
    [](const ::testing::TestParamInfo<NotLoadedCase>& info) { return std::string(info.param.name); });

TEST_F(LoaderTest, MetadataRegistrationStopsAtTheFirstRefusal)
{
    const std::string metadata = HostMetadata();
    // The refused blob sits between two good ones, so the test shows both that the first is
    // registered and that the third is not reached.
    Package("meta", {Asset("corelib.dll", metadata), Asset("broken.dll", "not metadata"),
                     Asset("System.dll", metadata)});
    AOTMetaDllsLoader loader("meta");
    Load(loader);

    EXPECT_EQ(loader.LoadDlls(), Outcome::Failed("RegisterAotMetadata 失败: broken.dll InvalidFormat"));
    EXPECT_EQ(InfoLines("RegisterAotMetadata"),
              Strings{"RegisterAotMetadata 成功: corelib.dll (" + std::to_string(metadata.size()) + " bytes)"});
    // What was registered before the refusal is not rolled back. It is found under the module's
    // own name, although the asset was called corelib.dll.
    EXPECT_TRUE(Engine::Code::RegisteredMetadata("HotUpdateTests.Host").has_value());
}

TEST_F(LoaderTest, MetadataLoaderSkipsObjectsThatAreNotRawText)
{
    // Stands in as an asset that is not a TextAsset. The loader warns with its name and type,
    // passes over it and still succeeds.
    Ref<Zuvo::Runtime::BuildinFileManifest> settings = Engine::NewObject<Zuvo::Runtime::BuildinFileManifest>();
    settings->Name("Conf");
    Package("meta", {settings, Asset("corelib.dll", HostMetadata())});
    AOTMetaDllsLoader loader("meta");
    Load(loader);

    EXPECT_EQ(loader.LoadDlls(), Outcome::Succeeded());
    EXPECT_EQ(log.Messages(LogLevel::Warning), Strings{"不是 RawAsset 资源类型: Conf BuildinFileManifest"});
    EXPECT_EQ(InfoLines("AOTMetaDllsLoader"), Strings{"AOTMetaDllsLoader LoadDlls"});
}

TEST_F(LoaderTest, GameCodeLoaderWithoutTaggedAssetStartsNothing)
{
    // The path ends in .dll.bytes, but the tag list holds just "code". The loader goes by tags, so
    // it finds nothing, logs an error and returns no handle.
    Package("game", {}, {{"Code/Alpha.dll.bytes", "Alpha.dll", "code", "Engine.TextAsset", {"code"}}});
    HotUpdateDllsLoader loader("game");
    EXPECT_FALSE(loader.StartLoadAssets());
    EXPECT_FALSE(loader.handle());
    EXPECT_EQ(log.Messages(LogLevel::Error),
              Strings{"HotUpdateDllsLoader Get Dll asset location failed! Please ensure the DLL assets contain the "
                      "'.dll.bytes' tag"});
    // Confirms that the path was not used all the same: no load was requested from the package.
    EXPECT_EQ(assets->Count("game: LoadAllAssetsAsync(Code/Alpha.dll.bytes, Engine.TextAsset, 0)"), 0);
}

TEST_F(LoaderTest, GameCodeLoaderLoadsTheBundleOfTheFirstTaggedAsset)
{
    // Beta is listed before Alpha, so the expected location shows that list order decides, not the
    // alphabet.
    Package("game", {}, Tagged({"Code/Beta.dll.bytes", "Code/Alpha.dll.bytes"}));
    HotUpdateDllsLoader loader("game");
    EXPECT_TRUE(loader.StartLoadAssets());
    EXPECT_EQ(assets->Journal().back(), "game: LoadAllAssetsAsync(Code/Beta.dll.bytes, Engine.TextAsset, 0)");
}

TEST_F(LoaderTest, ModulesLoadInFirstAppearanceOrderWithTheirSymbols)
{
    // Modules and symbols are mixed, and Beta's symbols come before its module. Pairing goes by
    // the name without its extension, and the order by where each name first appears: Alpha, then
    // Beta.
    Package("game",
            {Asset("Alpha.dll", alpha), Asset("Beta.pdb", "beta symbols"), Asset("Beta.dll", beta),
             Asset("Alpha.pdb", "alpha symbols")},
            Tagged({"Code/Alpha.dll.bytes"}));
    HotUpdateDllsLoader loader("game");
    Load(loader);

    EXPECT_EQ(loader.LoadDlls(), Outcome::Succeeded());
    EXPECT_EQ(InfoLines("Load HotUpdate"), (Strings{"Load HotUpdate dll and pdb succeeded: Alpha.dll Alpha.pdb",
                                                    "Load HotUpdate dll and pdb succeeded: Beta.dll Beta.pdb"}));
    const Engine::Code::Module* loaded = Engine::Code::FindModule("HotUpdateTests.Beta");
    ASSERT_NE(loaded, nullptr);
    // The symbols are plain words and not a real symbol file, so they must be handed through byte
    // for byte without being parsed.
    EXPECT_EQ(std::string(loaded->Symbols().begin(), loaded->Symbols().end()), "beta symbols");
    EXPECT_NE(loaded->FindType("HotUpdateTests.BetaComponent"), nullptr);
}

TEST_F(LoaderTest, SymbolsWithoutAModuleAndOtherExtensionsLoadNothingExtra)
{
    // A symbol file without a module and a file with another extension are both passed over
    // without an error. Gamma has no symbols, so its log line mentions the dll alone.
    Package("game", {Asset("Lone.pdb", "symbols"), Asset("Gamma.dll", gamma), Asset("Gamma.txt", "notes")},
            Tagged({"Code/Gamma.dll.bytes"}));
    HotUpdateDllsLoader loader("game");
    Load(loader);

    EXPECT_EQ(loader.LoadDlls(), Outcome::Succeeded());
    EXPECT_EQ(InfoLines("Load HotUpdate"), Strings{"Load HotUpdate dll succeeded: Gamma.dll"});
    const Engine::Code::Module* loaded = Engine::Code::FindModule("HotUpdateTests.Gamma");
    ASSERT_NE(loaded, nullptr);
    EXPECT_TRUE(loaded->Symbols().empty());
}

TEST_F(LoaderTest, RefusedModuleThrowsAndTheModulesBeforeItStayLoaded)
{
    Package("game", {Asset("Alpha.dll", alpha), Asset("Broken.dll", "not a shared object")},
            Tagged({"Code/Alpha.dll.bytes"}));
    HotUpdateDllsLoader loader("game");
    Load(loader);

    // A module that cannot be loaded throws, whereas refused metadata comes back as a failed
    // outcome, so callers have to handle both. Alpha, loaded just before, is not unloaded.
    EXPECT_THROW(loader.LoadDlls(), Engine::Code::ModuleLoadError);
    EXPECT_NE(Engine::Code::FindModule("HotUpdateTests.Alpha"), nullptr);
}

TEST_F(LoaderTest, DisposeReleasesTheLoadAndUnregistersAValidPackageOnce)
{
    Package("game", {Asset("Alpha.dll", alpha)}, Tagged({"Code/Alpha.dll.bytes"}));
    // A valid package is one that Dispose() also destroys; the next test leaves this out and the
    // package stays registered.
    assets->Package("game")->SetValid(true);
    HotUpdateDllsLoader loader("game");
    Load(loader);
    // Drops the entries from setup and loading, so the check below sees what Dispose() did and
    // nothing else.
    assets->ClearJournal();

    loader.Dispose();
    // The second call must add nothing to the journal, which lists one release and one destroy.
    loader.Dispose();
    EXPECT_EQ(assets->Journal(), (Strings{"game: Release()", "game: DestroyAsync()"}));
    // Destruction is asynchronous, so the package leaves the registry after a frame. The loader
    // keeps its handle, but the objects behind it are gone.
    player.StepFrame();
    EXPECT_FALSE(assets->ContainsPackage("game"));
    EXPECT_TRUE(loader.handle()->AllAssetObjects().empty());
}

TEST_F(LoaderTest, DisposeOfAPackageThatWasNeverValidOnlyReleases)
{
    Package("meta", {});
    AOTMetaDllsLoader loader("meta");
    Load(loader);
    assets->ClearJournal();

    loader.Dispose();
    player.StepFrame();
    EXPECT_EQ(assets->Journal(), Strings{"meta: Release()"});
    EXPECT_TRUE(assets->ContainsPackage("meta"));
}

TEST_F(LoaderTest, FailedDestroyOnDisposeIsLoggedAndThePackageStays)
{
    assets->Script("meta").destroy = ScriptedResult::Failed("locked");
    Package("meta", {});
    assets->Package("meta")->SetValid(true);
    AOTMetaDllsLoader loader("meta");
    // No load was started, so there is no handle to release, and Dispose() still goes on to
    // destroy the package. The failure arrives a frame later and is logged, not thrown.
    loader.Dispose();
    player.StepFrame();
    EXPECT_EQ(log.Messages(LogLevel::Error), Strings{"Destroy package meta failed: locked"});
    EXPECT_TRUE(assets->ContainsPackage("meta"));
}

// A loader that answers as told and records what it was asked; it loads
// from `package` when it has one.
class RecordingLoader final : public IDllsLoader {
public:
    // The loaders of one test share a single record, so its order shows the order of calls across
    // them. The manager is passed in so that Dispose() can note whether it already counts as
    // disposed.
    RecordingLoader(std::string name, Outcome outcome, std::shared_ptr<Engine::Assets::IAssetPackage> package,
                    Strings& record, const DllsLoadManager& manager)
        : name_(std::move(name)), outcome_(std::move(outcome)), package_(std::move(package)), record_(record),
          manager_(manager)
    {
    }

    const std::shared_ptr<Engine::Assets::IAssetPackage>& package() const override { return package_; }
    const std::shared_ptr<Engine::Assets::AssetHandle>& handle() const override { return handle_; }
    std::shared_ptr<Engine::Assets::AssetHandle> StartLoadAssets() override
    {
        record_.push_back("start " + name_);
        // The loader's name doubles as the asset location. Without a package the handle stays
        // empty, which plays a loader that has nothing to load.
        if (package_) handle_ = package_->LoadAllAssetsAsync(name_, Engine::TypeOf<Engine::TextAsset>());
        return handle_;
    }
    Outcome LoadDlls() override
    {
        record_.push_back("load " + name_);
        return outcome_;
    }
    // The suffix appears when the manager set its flag before disposing its loaders, which makes
    // that order visible in the record.
    void Dispose() override { record_.push_back("dispose " + name_ + (manager_.isDisposed() ? " (pass over)" : "")); }

private:
    std::string name_;
    Outcome outcome_;
    std::shared_ptr<Engine::Assets::IAssetPackage> package_;
    Strings& record_;
    const DllsLoadManager& manager_;
    std::shared_ptr<Engine::Assets::AssetHandle> handle_;
};

class LoadManagerTest : public LoaderTest {
protected:
    // By default the loader succeeds and has no package, so a test names just what matters to it.
    void Add(const std::string& name, Outcome outcome = Outcome::Succeeded(),
             std::shared_ptr<Engine::Assets::IAssetPackage> package = nullptr)
    {
        manager.AddDllLoader(std::make_shared<RecordingLoader>(name, std::move(outcome), std::move(package), record,
                                                               manager));
    }

    DllsLoadManager manager;
    Strings record;
};

TEST_F(LoadManagerTest, LoadingStopsAfterTheFirstFailureAndGivesItsOutcome)
{
    Add("a");
    Add("b", Outcome::Failed("b broke"));
    Add("c");
    EXPECT_EQ(manager.LoadAllDlls(), Outcome::Failed("b broke"));
    // "c" is missing because the manager stops at the first failure and hands back that outcome
    // unchanged. With no loaders at all the result is success, as the next check shows.
    EXPECT_EQ(record, (Strings{"load a", "load b"}));
    EXPECT_EQ(DllsLoadManager().LoadAllDlls(), Outcome::Succeeded());
}

TEST_F(LoadManagerTest, HandlesComeInLoaderOrderWithNoneForLoadersWithoutALoad)
{
    const auto package = assets->CreatePackage("pkg");
    Add("a", Outcome::Succeeded(), package);
    Add("b");
    Add("c", Outcome::Succeeded(), package);
    // No frame is stepped here, so every load is started without waiting for the one before it to
    // finish.
    const auto handles = manager.StartLoadAllDllAssets();
    ASSERT_EQ(handles.size(), 3u);
    EXPECT_EQ(handles[0], manager.loaders[0]->handle());
    // The empty entry is kept and not dropped, so that handles[i] belongs to loaders[i] for each
    // i.
    EXPECT_FALSE(handles[1]);
    EXPECT_EQ(handles[2], manager.loaders[2]->handle());
    EXPECT_EQ(record, (Strings{"start a", "start b", "start c"}));
}

TEST_F(LoadManagerTest, DisposeEndsThePassFirstThenDisposesEachLoaderOnce)
{
    Add("a");
    Add("b");
    EXPECT_FALSE(manager.isDisposed());
    manager.Dispose();
    // Repeated on purpose: the record must still hold one entry for each loader.
    manager.Dispose();
    EXPECT_TRUE(manager.isDisposed());
    EXPECT_EQ(record, (Strings{"dispose a (pass over)", "dispose b (pass over)"}));
}

}  // namespace HotUpdateTests
