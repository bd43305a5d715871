/*
 * Runs the launcher's start-up inside the test process, with each test owning its folder, content
 * server, player and captures. A test first publishes files, then creates the launcher, whose
 * activation starts the road, and finally steps frames until a state or the dialog is reached.
 * Published files, signing key, package names and patch version have to agree with each other, and
 * the helpers take them from the same members for that reason. Log, trace and step-line captures
 * run alongside and are read afterwards.
 */
#pragma once
// The launcher's start-up road in-process: a web test player over a fresh
// folder (built-in resources, data, content), a loopback content server with
// the fixture's serverstate.json, updateinfo.json and two packages built by
// the content-build tool ("assets": Resources, "game": HotUpdateDlls with the
// test module that defines PatchScripts.GameApp), the launcher's templates,
// and the launcher's node (HotUpdater then NativeMain, as the app builds it).
//
// StepLineRecorder samples the login view's step line at every log record,
// so codes shown and replaced within one call are seen too.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "launcher/hot_update_setting.h"
#include "launcher/hot_updater.h"
#include "launcher/launcher_templates.h"
#include "launcher/login_view.h"
#include "launcher/native_main.h"
#include "launcher/pnl_confirm_cs.h"
#include "platform/assets/manifest_signature.h"
#include "platform/core/log.h"
#include "platform/core/trace.h"
#include "platform/engine/application.h"
#include "platform/engine/player_options.h"
#include "platform/engine/scene_node.h"
#include "platform/engine/transform.h"
#include "platform/prefs/preferences.h"
#include "platform/resources/resources.h"
#include "platform/ui/text.h"
#include "platform/web/testing/web_test_player.h"
#include "tests/support/content_server/content_server.h"
#include "tools/content_build/content_builder.h"

namespace NativeMainTesting {

namespace fs = std::filesystem;
using Engine::Ref;
using NativeScripts::EStartUpState;
using NativeScripts::NativeMain;

// Reads in binary mode, so module images arrive unchanged. A file that cannot be opened gives an
// empty string, not an error.
inline std::string ReadFileBytes(const fs::path& path)
{
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

inline void WriteFileBytes(const fs::path& path, const std::string& bytes)
{
    fs::create_directories(path.parent_path());
    // Truncates, so publishing a file again replaces it completely. The stream is a temporary and
    // closes at the end of the statement, which makes the bytes available to the next request.
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// A folder of its own for one test, removed with it.
class TempFolder {
public:
    // The process id keeps test processes that run at the same time apart. Tests in one process
    // share the name, one after another.
    TempFolder() : root_(fs::temp_directory_path() / ("native_main_tests_" + std::to_string(::getpid())))
    {
        // Clears what an aborted run with the same process id may have left behind.
        fs::remove_all(root_);
        fs::create_directories(root_);
    }
    ~TempFolder()
    {
        std::error_code ignored;
        // The error_code overload is used because an exception leaving a destructor would end the
        // process.
        fs::remove_all(root_, ignored);
    }
    const fs::path& Root() const { return root_; }

private:
    fs::path root_;
};

// Every distinct step line ("(S005)") the login view showed, in order.
class StepLineRecorder final : public Engine::LogSink {
public:
    void Write(Engine::LogLevel, std::string_view) override
    {
        // Records can come from other threads, and the scene is only looked at from the thread
        // that created the recorder.
        if (std::this_thread::get_id() != mainThread_) return;
        const Ref<Engine::SceneNode> viewNode = Engine::SceneNode::Find("login_view");
        // Records are also written before the login view exists and after it is gone; those are
        // skipped.
        if (!viewNode) return;
        const Ref<NativeScripts::LoginView> view = viewNode->GetComponent<NativeScripts::LoginView>();
        if (!view || !view->m_LoginProcessTxt) return;
        const std::string& line = view->m_LoginProcessTxt->text();
        // Compares with the last entry only: many records during "(S005)" store it once, but a
        // code that returned after another one would be listed again.
        if (!line.empty() && (lines_.empty() || lines_.back() != line)) lines_.push_back(line);
    }
    const std::vector<std::string>& Lines() const { return lines_; }

private:
    std::thread::id mainThread_ = std::this_thread::get_id();
    std::vector<std::string> lines_;
};

class RoadTest : public ::testing::Test {
protected:
    // Goes into updateinfo.json and into both packages, so the version the launcher is told to
    // fetch is the one that was built.
    static constexpr const char* kPatchVersion = "1.0.3";

    // The server's root lies inside the test folder, so folder_ has to be declared before server_.
    // The default version also gives gtest the default constructor it needs.
    explicit RoadTest(const std::string& appVersion = "1.2.0") : server_(folder_.Root() / "server")
    {
        Engine::Log::SetConsoleEnabled(false);
        Engine::PlayerOptions options;
        options.builtinFolder = (folder_.Root() / "resources").string();
        options.dataFolder = (folder_.Root() / "data").string();
        options.appVersion = appVersion;
        options.hostDeviceId = "device-1";
        // Created even if nothing is written to it, since some tests run without any resource.
        fs::create_directories(options.builtinFolder);
        fs::create_directories(options.dataFolder);
        Engine::Application::Configure(options);
        // Opening the preferences in the new data folder means that no once-only event counts as
        // sent when a test begins.
        Engine::Preferences::Open((fs::path(options.dataFolder) / Engine::Preferences::FileName).string());
        server_.Start();
        stepSinkId_ = Engine::Log::AddSink(steps_);
    }

    ~RoadTest() override
    {
        // Unregistered before the members are destroyed, so that records logged during teardown no
        // longer make the recorder search the scene.
        Engine::Log::RemoveSink(stepSinkId_);
        server_.Stop();
    }

    fs::path ServerPath(const std::string& relative) const { return folder_.Root() / "server" / relative; }

    void WriteResource(const std::string& name, const std::string& text) const
    {
        WriteFileBytes(folder_.Root() / "resources" / (name + ".txt"), text);
        // Drops loaded resources, so that a rewritten file is read again rather than served from
        // an earlier load.
        Engine::Resources::UnloadAll();
    }

    std::string RemoteConfigJson() const
    {
        // The address and path combine to the server's /cdn folder, which is where
        // PublishStartFiles puts serverstate.json. The platform adds the Android folder for
        // updateinfo.json.
        return R"({"resource_ip":")" + server_.BaseUrl() +
               R"(","resource_path":"/cdn","platform":"Android","sdk":"debug"})";
    }

    std::string UpdateInfoJson(const std::string& minAppVersion = "1.0.0") const
    {
        // The version is inserted without escaping, so it must not contain quotes or backslashes.
        // resource_url points at /pkg, the folder PublishPackages builds into.
        return R"({"min_app_version":")" + minAppVersion + R"(","patch_version":")" + kPatchVersion +
               R"(","resource_url":")" + server_.BaseUrl() +
               R"(/pkg","sdk":{"ftueEvent":true,"gradingTip":"G","warningTip":"W","ageTip":"A"}})";
    }

    // The fixture's server configuration and content-server files; the
    // packages only when a test runs the hot update.
    void PublishStartFiles(const std::string& updateInfo)
    {
        WriteResource("remote_config", RemoteConfigJson());
        WriteFileBytes(ServerPath("cdn/serverstate.json"), "1");
        // Written as given, which lets a test publish broken JSON.
        WriteFileBytes(ServerPath("cdn/Android/updateinfo.json"), updateInfo);
    }

    void PublishPackages()
    {
        const fs::path source = folder_.Root() / "source";
        WriteFileBytes(source / "Art/readme.txt", "the assets package");
        WriteFileBytes(source / "Code/GameApp.dll.bytes", ReadFileBytes(NATIVE_MAIN_GAME_APP_MODULE_PATH));
        const fs::path out = ServerPath("pkg");
        // Signed with the key whose public half CreateLauncher puts into the setting. The package
        // names must match the packageInfos listed there.
        ContentBuild::BuildPackage(source, {"assets", kPatchVersion, {{"art", {{"Art/readme.txt", "readme", {}}}, "", {}}}},
                                   signer_, out);
        ContentBuild::BuildPackage(
            source, {"game", kPatchVersion, {{"code", {{"Code/GameApp.dll.bytes", "GameApp.dll", {".dll.bytes"}}}, "", {}}}},
            signer_, out);
    }

    // The launcher's node as the app builds it, activated at once.
    Ref<NativeMain> CreateLauncher(bool withHotUpdater = true)
    {
        const NativeScripts::LauncherTemplates templates = NativeScripts::RegisterLauncherTemplates();
        launcherNode_ = Engine::SceneNode::Create("Launcher");
        // Kept inactive while components are added, so the launcher does not start before its
        // setting and templates are assigned. Activation at the end starts it.
        launcherNode_->SetActive(false);
        // Without this component hotUpdater_ stays null, and the road fails when it reaches the
        // hot update.
        if (withHotUpdater) {
            auto setting = Engine::NewObject<NativeScripts::HotUpdateSetting>();
            setting->playMode = Engine::Assets::EPlayMode::Host;
            setting->manifestPublicKey = signer_.PublicKeyHex();
            setting->patchConfig.defaultPackageName = "assets";
            setting->patchConfig.packageInfos = {{"assets", NativeScripts::EPackageType::Resources},
                                                 {"game", NativeScripts::EPackageType::HotUpdateDlls}};
            hotUpdater_ = launcherNode_->AddComponent<NativeScripts::HotUpdater>();
            hotUpdater_->setting = setting;
        }
        Ref<NativeMain> launcher = launcherNode_->AddComponent<NativeMain>();
        launcher->loginAssets = templates.login;
        launcher->gradingTipAssets = templates.gradingTip;
        launcher->csConfirmAssets = templates.confirmDialog;
        launcher->progressBarAssets = templates.progressBar;
        launcherNode_->SetActive(true);
        return launcher;
    }

    bool StepUntilState(const Ref<NativeMain>& launcher, EStartUpState state)
    {
        // Tests for equality, so a state entered and left between two checks is missed. Wait for
        // states in which the road stops or spends frames.
        return player_.StepUntil([&] { return launcher->CurrentState() == state; });
    }

    Ref<NativeScripts::PnlConfirmCs> Dialog() const
    {
        const Ref<Engine::SceneNode> node = Engine::SceneNode::Find("csComfirmPanel");
        // Looks the panel up by name on each call, so the result is null while no dialog is shown.
        // Callers wait with StepUntilDialogShown before dereferencing it.
        return node ? node->GetComponent<NativeScripts::PnlConfirmCs>() : nullptr;
    }

    bool DialogShown() const { return static_cast<bool>(Dialog()); }

    bool StepUntilDialogShown()
    {
        return player_.StepUntil([&] { return DialogShown(); });
    }

    int Count(Engine::LogLevel level, std::string_view text) const { return log_.Count(level, text); }
    int InfoCount(std::string_view text) const { return log_.Count(Engine::LogLevel::Info, text); }

    // Trace records of one kind, parsed.
    std::vector<nlohmann::json> TraceRecords(std::string_view kind) const
    {
        std::vector<nlohmann::json> records;
        for (const std::string& line : trace_.Lines()) {
            nlohmann::json record = nlohmann::json::parse(line);
            // The default covers records without a kind, which are skipped. A line that is not
            // JSON makes parse throw and so fails the test.
            if (record.value("kind", "") == kind) records.push_back(std::move(record));
        }
        return records;
    }

    // Members in teardown order: the player resets the engine before the
    // server stops and the folder goes.
    TempFolder folder_;
    ::Testing::ContentServer server_;
    Engine::Testing::WebTestPlayer player_;
    Engine::LogCapture log_;
    Engine::TraceCapture trace_;
    Engine::Assets::ManifestSigner signer_ = Engine::Assets::ManifestSigner::Generate();
    // Shared, because the log receives it as a sink while the test still reads its lines.
    std::shared_ptr<StepLineRecorder> steps_ = std::make_shared<StepLineRecorder>();
    int stepSinkId_ = 0;
    Ref<Engine::SceneNode> launcherNode_;
    Ref<NativeScripts::HotUpdater> hotUpdater_;
};

}  // namespace NativeMainTesting
