#include "app/launcher_app.h"

#include <filesystem>
#include <iostream>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>

#include "app/screen_observer.h"
#include "app/served_resources.h"
#include "launcher/crash_reporter_option_configuration.h"
#include "launcher/hot_update_setting.h"
#include "launcher/hot_updater.h"
#include "launcher/launcher_templates.h"
#include "launcher/native_main.h"
#include "platform/core/log.h"
#include "platform/core/trace.h"
#include "platform/crash/crash_reporter.h"
#include "platform/engine/application.h"
#include "platform/engine/frame_loop.h"
#include "platform/engine/scene_node.h"
#include "platform/host/java_bridge.h"
#include "platform/host/recording_host.h"
#include "platform/prefs/preferences.h"
#include "platform/resources/resources.h"
#include "tests/support/content_server/content_server.h"

namespace LauncherApp {

namespace fs = std::filesystem;

namespace {

// The content server of --serve-content and the resources pointed at it.
struct ServedContent {
    std::unique_ptr<::Testing::ContentServer> server;
    std::unique_ptr<ServedResources> resources;
};

ServedContent ServeContent(const std::string& contentFolder, const std::string& resourcesFolder)
{
    if (!fs::is_directory(contentFolder)) throw std::runtime_error("--serve-content: no folder " + contentFolder);
    ServedContent served;
    served.server = std::make_unique<::Testing::ContentServer>(contentFolder);
    served.server->SubstituteOrigin(::Testing::ContentServer::kOriginPlaceholder);
    served.server->Start();
    served.resources = std::make_unique<ServedResources>(resourcesFolder, served.server->BaseUrl());
    Engine::Log::Info("[App] Serving " + contentFolder + " at " + served.server->BaseUrl());
    return served;
}

void AddOutputFiles(const LauncherOptions& options)
{
    if (!options.logFile.empty()) Engine::Log::AddSink(std::make_shared<Engine::FileLogSink>(options.logFile));
    if (!options.traceFile.empty()) Engine::Trace::AddFileSink(options.traceFile);
}

// What the Android app does before its first scene: the facts, the stored
// preferences, the host, the crash reporter, the main thread.
void SetUpPlatform(const Engine::PlayerOptions& player)
{
    fs::create_directories(player.dataFolder);
    Engine::Application::Configure(player);
    Engine::Preferences::Open((fs::path(player.dataFolder) / Engine::Preferences::FileName).string());
    Engine::Host::JavaBridge::Install(std::make_shared<Engine::Host::RecordingHost>());
    CrashReporterOptionConfiguration::Register();
    Engine::Crash::CrashReporter::Init();
    Engine::FrameLoop::InstallOnMainThread();
    // Before the start scene: its components mark nodes to survive scene loads.
    Engine::Application::IsPlaying(true);
}

// The start scene: one node with the hot-update driver and the launcher.
// The node is built inactive so that both components see their fields
// (settings asset, templates) when they are created on activation, the
// driver first, as the launcher takes it at creation. The login screen is
// built inside the first frame; its template hands it to the observer then.
Engine::Ref<Engine::SceneNode> BuildStartScene(ScreenObserver& observer)
{
    NativeScripts::LauncherTemplateBuilders builders = NativeScripts::MakeLauncherTemplateBuilders();
    builders.login = observer.WatchingLoginScreen(std::move(builders.login));
    const NativeScripts::LauncherTemplates templates = NativeScripts::RegisterLauncherTemplates(std::move(builders));
    const Engine::Ref<Engine::SceneNode> node = Engine::SceneNode::Create("NativeMain");
    node->SetActive(false);
    const auto updater = node->AddComponent<NativeScripts::HotUpdater>();
    updater->setting =
        Engine::Resources::Load<NativeScripts::HotUpdateSetting>(NativeScripts::HotUpdateSetting::kResourceName);
    const auto launcher = node->AddComponent<NativeScripts::NativeMain>();
    launcher->loginAssets = templates.login;
    launcher->gradingTipAssets = templates.gradingTip;
    launcher->csConfirmAssets = templates.confirmDialog;
    launcher->progressBarAssets = templates.progressBar;
    node->SetActive(true);
    return node;
}

// Whether the game's entry component sits on the launcher's node.
bool HandedOver(const Engine::Ref<Engine::SceneNode>& launcherNode)
{
    const Engine::Type* entry = NativeScripts::NativeMain::FindTypeByName(NativeScripts::kEntryTypeName);
    return entry && launcherNode && launcherNode->GetComponent(*entry);
}

}  // namespace

int RunLauncher(const LauncherOptions& options, std::ostream& out, std::istream& in)
{
    Engine::PlayerOptions player = options.player;
    ServedContent served;
    std::optional<ScreenObserver> observer;
    Engine::Ref<Engine::SceneNode> launcherNode;
    try {
        AddOutputFiles(options);
        if (!options.serveContent.empty()) {
            served = ServeContent(options.serveContent, player.builtinFolder);
            player.builtinFolder = served.resources->Folder().string();
        }
        SetUpPlatform(player);
        observer.emplace(out, options.interactive ? TerminalAnswers(in, out) : ScriptedAnswers(player.dialogAnswers));
        launcherNode = BuildStartScene(*observer);
    } catch (const std::exception& error) {
        std::cerr << "launcher: cannot start: " << error.what() << std::endl;
        return kExitSetUpFailed;
    }

    Engine::FrameLoop::RunUntilQuit(player.frameCap);
    int exitCode = 0;
    if (Engine::Application::IsQuitRequested()) {
        exitCode = Engine::Application::ExitCode();
        if (exitCode == 0 && !HandedOver(launcherNode)) {
            std::cerr << "launcher: the app quit before the hand-over to the game" << std::endl;
            exitCode = kExitQuitBeforeHandOver;
        }
    } else {
        std::cerr << "launcher: stopped at the frame cap (--max-frames " << player.frameCap
                  << ") before the app quit" << std::endl;
        exitCode = kExitFrameCap;
    }
    observer.reset();
    Engine::Preferences::Close();
    return exitCode;
}

}  // namespace LauncherApp
