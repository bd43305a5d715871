// The demo game: a code module the launcher downloads in the "game" package
// and hands over to. Its entry component logs what the launcher handed
// over, reads its lines from the default package's texts, plays a short
// conversation with the demo game server over the stable TCP connection
// (demo/client), shows every reply on the login screen, and quits the app.

#include <fmt/format.h>

#include <exception>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "demo/client/demo_client.h"
#include "launcher/global_settings.h"
#include "launcher/native_main.h"
#include "launcher/update_info_config.h"
#include "platform/assets/asset_handle.h"
#include "platform/assets/asset_manager.h"
#include "platform/assets/asset_package.h"
#include "platform/code/module_abi.h"
#include "platform/core/log.h"
#include "platform/engine/application.h"
#include "platform/engine/component.h"
#include "platform/engine/routine.h"
#include "platform/engine/time.h"
#include "platform/resources/text_asset.h"

ENGINE_CODE_MODULE("Demo.Patch.Game")

namespace PatchScripts {

namespace {

// The update information's sdk key that holds the game server's "host:port".
constexpr const char* kServerAddressKey = "demo_game_server";
// Addresses of the default package's texts.
constexpr const char* kGreetingAsset = "greeting";
constexpr const char* kEchoesAsset = "echoes";
constexpr const char* kGoodbye = "Bye for now!";
// Connect and the whole conversation must fit in this, or the demo fails.
constexpr float kConversationTimeLimitSeconds = 20.0f;
constexpr int32_t kFailureExitCode = 1;

std::string TextOrNone(const std::optional<std::string>& text) { return text ? *text : "none"; }

// The non-empty lines of a text.
std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (!line.empty()) lines.push_back(std::move(line));
    }
    return lines;
}

// The text of a finished load; none (with the reason in `error`) otherwise.
std::optional<std::string> LoadedText(const Engine::Assets::AssetHandle& handle, std::string_view address,
                                      std::string& error)
{
    const auto asset = Engine::RefCast<Engine::TextAsset>(handle.AssetObject());
    if (handle.Status() != Engine::Assets::EOperationStatus::Succeed || !asset) {
        error = fmt::format("cannot load the text \"{}\": {}", address, handle.LastError());
        return std::nullopt;
    }
    return asset->Text();
}

}  // namespace

class GameApp : public Engine::Component {
    ENGINE_TYPE(GameApp, "PatchScripts.GameApp", Engine::Component)

protected:
    void OnCreate() override
    {
        const Engine::Ref<NativeScripts::NativeMain> launcher = NativeScripts::NativeMain::Instance();
        defaultPackage_ = launcher ? launcher->GetDefaultPackageName() : std::nullopt;
        Engine::Log::Info(fmt::format("[Demo] GameApp created: ServerMaintain={}, patch version={}, default package={}",
                                      GlobalSettings::ServerMaintain(), TextOrNone(UpdateInfoConfig::GetPatchVersion()),
                                      TextOrNone(defaultPackage_)));
        StartRoutine(Play());
    }

    void OnUpdate() override
    {
        if (client_) client_->Update();
    }

private:
    Engine::Routine Play()
    {
        std::string error;
        std::optional<Demo::DemoScript> script;
        co_await LoadScript(script, error);
        if (!script) {
            Finish(error);
            co_return;
        }
        const std::optional<std::string> address = UpdateInfoConfig::GetSdkStringValue(kServerAddressKey);
        if (!address || address->empty()) {
            Finish(fmt::format("the update information names no {}", kServerAddressKey));
            co_return;
        }

        Engine::Log::Info(fmt::format("[Demo] Connecting to the demo game server at {}", *address));
        client_ = std::make_unique<Demo::DemoClient>(*script, [](int32_t number, int32_t count, const std::string& text) {
            Engine::Log::Info(fmt::format("[Demo] Reply {}/{}: {}", number, count, text));
            if (const auto launcher = NativeScripts::NativeMain::Instance()) launcher->ShowDelayTip(text);
        });
        try {
            client_->Start(*address);
        } catch (const std::exception& startError) {
            // An address the transport cannot use.
            Finish(fmt::format("cannot connect to {}: {}", *address, startError.what()));
            client_.reset();
            co_return;
        }
        const float deadline = Engine::Time::RealTimeSinceStartup() + kConversationTimeLimitSeconds;
        co_await Engine::WaitUntil([this, deadline] {
            return client_->IsDone() || client_->Failure() || Engine::Time::RealTimeSinceStartup() > deadline;
        });
        if (client_->IsDone()) {
            Finish(std::nullopt);
        } else if (client_->Failure()) {
            Finish(*client_->Failure());
        } else {
            Finish(fmt::format("no answer from the demo game server within {} s", kConversationTimeLimitSeconds));
        }
        client_.reset();
    }

    // The player's lines from the default package: the greeting, then one
    // echo per line of the echoes text.
    Engine::Routine LoadScript(std::optional<Demo::DemoScript>& script, std::string& error)
    {
        const auto package =
            defaultPackage_ ? Engine::Assets::AssetManager().TryGetPackage(*defaultPackage_) : nullptr;
        if (!package) {
            error = fmt::format("the default package {} is not there", TextOrNone(defaultPackage_));
            co_return;
        }
        const auto& textType = Engine::TypeOf<Engine::TextAsset>();
        const auto greeting = package->LoadAssetAsync(kGreetingAsset, textType);
        const auto echoes = package->LoadAssetAsync(kEchoesAsset, textType);
        co_await *greeting;
        co_await *echoes;
        const std::optional<std::string> greetingText = LoadedText(*greeting, kGreetingAsset, error);
        const std::optional<std::string> echoesText = LoadedText(*echoes, kEchoesAsset, error);
        greeting->Release();
        echoes->Release();
        if (greetingText && echoesText) {
            std::vector<std::string> greetingLines = Lines(*greetingText);
            script = Demo::DemoScript{greetingLines.empty() ? std::string() : greetingLines.front(), Lines(*echoesText),
                                      kGoodbye};
        }
    }

    // Ends the demo: the app quits either way, after a failure with an
    // error line and a non-zero exit code, so whoever runs it hears of it.
    static void Finish(const std::optional<std::string>& failure)
    {
        if (failure) {
            Engine::Log::Error(fmt::format("[Demo] Demo failed: {}", *failure));
            Engine::Application::Quit(kFailureExitCode);
        } else {
            Engine::Log::Info("[Demo] Demo exchange complete; quitting");
            Engine::Application::Quit();
        }
    }

    std::optional<std::string> defaultPackage_;
    std::unique_ptr<Demo::DemoClient> client_;
};

}  // namespace PatchScripts
