#pragma once
// Test bed of the hot-update driver's tests: module and metadata bytes,
// settings and driver set-up as the app does it, a caller that awaits
// StartHotUpdate inside its own routine (as the launcher does), and the
// launcher's confirm dialog for the mobile-data prompt.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "launcher/hot_update_setting.h"
#include "launcher/hot_updater.h"
#include "launcher/launcher_templates.h"
#include "launcher/native_main.h"
#include "launcher/pnl_confirm_cs.h"
#include "platform/code/metadata.h"
#include "platform/code/module.h"
#include "platform/engine/component.h"
#include "platform/engine/scene_node.h"
#include "platform/ui/text.h"

namespace LauncherDriverTests {

namespace fs = std::filesystem;
using Engine::Ref;
using NativeScripts::EPackageType;
using NativeScripts::HotUpdater;
using NativeScripts::HotUpdateSetting;
using NativeScripts::PackageInfo;
using NativeScripts::PatchConfig;
using NativeScripts::PnlConfirmCs;
using UpdateResult = std::pair<bool, std::optional<std::string>>;

inline constexpr const char* kAppVersion = "1.2.0";
inline constexpr const char* kMobileTitle = "发现新内容";

inline std::string ReadBytes(const fs::path& path)
{
    std::ifstream file(path, std::ios::binary);
    if (!file) throw std::runtime_error("cannot open " + path.string());
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

inline void WriteBytes(const fs::path& path, const std::string& bytes)
{
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

inline std::string GameModuleBytes() { return ReadBytes(LAUNCHER_DRIVER_GAME_MODULE_PATH); }

// Metadata of the test program's own module, which the runtime accepts.
inline std::string HostMetadata()
{
    const Engine::Code::Module* host = Engine::Code::FindModule("LauncherDriverTests.Host");
    if (host == nullptr) throw std::runtime_error("the test program is not a module");
    const std::vector<uint8_t> bytes = Engine::Code::EncodeMetadata(Engine::Code::MetadataOf(*host));
    return {bytes.begin(), bytes.end()};
}

inline Ref<HotUpdateSetting> MakeSetting(std::vector<PackageInfo> packages, std::string defaultPackage,
                                         std::string manifestKey)
{
    Ref<HotUpdateSetting> setting = Engine::NewObject<HotUpdateSetting>();
    setting->playMode = Engine::Assets::EPlayMode::Host;
    setting->manifestPublicKey = std::move(manifestKey);
    setting->patchConfig = PatchConfig{std::move(defaultPackage), std::move(packages)};
    return setting;
}

// As the app does: the setting is in place before the node activates, so
// the driver sees it when it is created.
template <class Driver = HotUpdater>
Ref<Driver> AddDriver(Ref<Zuvo::Runtime::ZuvoHotUpdateSetting> setting)
{
    Ref<Engine::SceneNode> node = Engine::SceneNode::Create("driver");
    node->SetActive(false);
    Ref<Driver> driver = node->AddComponent<Driver>();
    driver->setting = std::move(setting);
    node->SetActive(true);
    return driver;
}

// Awaits one StartHotUpdate inside a routine of its own, as the launcher's
// hot-update state does.
class UpdateCaller final : public Engine::Component {
    ENGINE_TYPE(UpdateCaller, "LauncherDriverTests.UpdateCaller", Engine::Component)

public:
    static Ref<UpdateCaller> Start(const Ref<HotUpdater>& driver)
    {
        Ref<UpdateCaller> caller = Engine::SceneNode::Create("caller")->AddComponent<UpdateCaller>();
        caller->StartRoutine(caller->Await(driver->StartHotUpdate()));
        return caller;
    }

    bool ended = false;

private:
    Engine::Routine Await(Engine::Routine update)
    {
        co_await update;
        ended = true;
    }
};

// The launcher (no remote_config, so it rests on its fetch-failed dialog)
// with its confirm dialog, which the driver's prompt then takes over.
// `step` runs one frame.
inline Ref<PnlConfirmCs> StartLauncherWithDialog(const std::function<void()>& step)
{
    const NativeScripts::LauncherTemplates templates = NativeScripts::RegisterLauncherTemplates();
    Ref<Engine::SceneNode> node = Engine::SceneNode::Create("launcher");
    node->SetActive(false);
    Ref<NativeScripts::NativeMain> launcher = node->AddComponent<NativeScripts::NativeMain>();
    launcher->loginAssets = templates.login;
    launcher->gradingTipAssets = templates.gradingTip;
    launcher->csConfirmAssets = templates.confirmDialog;
    launcher->progressBarAssets = templates.progressBar;
    node->SetActive(true);
    for (int frame = 0; frame < 30; ++frame) {
        const Ref<PnlConfirmCs> panel = launcher->CsComfirmPanel();
        if (panel && panel->title && panel->title->text() == "连接错误") return panel;
        step();
    }
    ADD_FAILURE() << "the launcher did not come to rest on its dialog";
    return launcher->CsComfirmPanel();
}

}  // namespace LauncherDriverTests
