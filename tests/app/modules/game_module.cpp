// Test game code module "AppTests.Patch.Game": its entry component logs what
// the launcher handed over, then quits the app.

#include <fmt/format.h>

#include "launcher/global_settings.h"
#include "launcher/native_main.h"
#include "platform/code/module_abi.h"
#include "platform/core/log.h"
#include "platform/engine/application.h"
#include "platform/engine/component.h"

ENGINE_CODE_MODULE("AppTests.Patch.Game")

namespace PatchScripts {

// All the work happens in OnCreate, so creating the component is enough to write the three log
// lines and end the run.
class GameApp : public Engine::Component {
    ENGINE_TYPE(GameApp, "PatchScripts.GameApp", Engine::Component)

protected:
    void OnCreate() override
    {
        const auto launcher = NativeScripts::NativeMain::Instance();
        const std::optional<std::string> package = launcher ? launcher->GetDefaultPackageName() : std::nullopt;
        Engine::Log::Info(fmt::format("[GameApp] ServerMaintain: {}", GlobalSettings::ServerMaintain()));
        Engine::Log::Info("[GameApp] UpdateInfo: " + GlobalSettings::UpdateInfo().value_or("<none>"));
        Engine::Log::Info("[GameApp] DefaultPackage: " + package.value_or("<none>"));
        // Quitting comes last so that the handed-over values are already logged.
        Engine::Application::Quit();
    }
};

}  // namespace PatchScripts
