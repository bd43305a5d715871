/*
 * Keeps the application's facts and run-time flags in one process-wide state that the static
 * members read and write. Configure copies the given options into it and passes them on to the
 * screen; most getters then return references into that copy. Reachability, frame rate and the
 * playing flag have their own fields, so changing them leaves the stored options alone. Quitting
 * only records a request and its exit code here.
 */
#include "platform/engine/application.h"

#include <fmt/format.h>

#include <atomic>
#include <filesystem>
#include <system_error>

#include "platform/core/log.h"
#include "platform/core/trace.h"
#include "platform/engine/player_options.h"
#include "platform/engine/screen.h"

namespace Engine {

namespace {

// The atomic members may be read from other threads; the rest belong to the main thread.
struct ApplicationState {
    // Must stay the first member: the initialisers of reachability and targetFrameRate read it,
    // and members are initialised in declaration order.
    PlayerOptions options;
    std::atomic<NetworkReachability> reachability{options.reachability};
    std::atomic<bool> quitRequested{false};
    std::atomic<int32_t> exitCode{0};
    bool playing = false;
    int32_t targetFrameRate = options.targetFrameRate;
};

// Created at the first call with default options, so the getters work before Configure.
ApplicationState& State()
{
    // Never destroyed, so nothing depends on the order of exit-time destructors.
    static ApplicationState* state = new ApplicationState();
    return *state;
}

}  // namespace

SystemLanguage SystemLanguageFromName(std::string_view name)
{
    // The match is exact, including case: "english" gives Unknown.
    for (const auto& [language, languageName] : EnumNames<SystemLanguage>::entries) {
        if (languageName == name) return language;
    }
    return SystemLanguage::Unknown;
}

std::optional<NetworkReachability> ParseReachability(std::string_view text)
{
    if (text == "wifi") return NetworkReachability::ReachableViaLocalAreaNetwork;
    if (text == "mobile") return NetworkReachability::ReachableViaCarrierDataNetwork;
    if (text == "none") return NetworkReachability::NotReachable;
    return std::nullopt;
}

void Application::Configure(const PlayerOptions& options)
{
    ApplicationState& state = State();
    // Overwrites the strings that earlier getter calls returned references to: those references
    // now show the new text, but views or character pointers into the old text may dangle. The
    // playing flag and any quit request are kept.
    state.options = options;
    state.reachability = options.reachability;
    state.targetFrameRate = options.targetFrameRate;
    Screen::Configure(options);
}

const PlayerOptions& Application::HarnessOptions() { return State().options; }

const std::string& Application::Version() { return State().options.appVersion; }

std::string_view Application::Platform() { return "Android"; }

const std::string& Application::OperatingSystem() { return State().options.operatingSystem; }

const std::string& Application::DeviceModel() { return State().options.deviceModel; }

SystemLanguage Application::Language() { return State().options.language; }

NetworkReachability Application::InternetReachability() { return State().reachability.load(); }

void Application::InternetReachability(NetworkReachability reachability) { State().reachability = reachability; }

const std::string& Application::PersistentDataPath() { return State().options.dataFolder; }

std::string Application::CachePath()
{
    namespace fs = std::filesystem;
    fs::path cache = fs::path(State().options.dataFolder) / "cache";
    std::error_code error;
    // A folder that already exists is not an error, so every call gets past this and applies the
    // permissions again.
    fs::create_directories(cache, error);
    // Owner-only, whatever the umask made of it: other apps must not read the cache.
    if (!error) fs::permissions(cache, fs::perms::owner_all, fs::perm_options::replace, error);
    if (error) Log::Error(fmt::format("cannot prepare the cache folder {}: {}", cache.string(), error.message()));
    // The path is returned even after a failure, so callers meet the problem when they use the
    // folder.
    return cache.string();
}

const std::string& Application::BuiltinResourcesPath() { return State().options.builtinFolder; }

const std::string& Application::DataPath() { return State().options.assetsFolder; }

bool Application::IsPlaying() { return State().playing; }

void Application::IsPlaying(bool playing) { State().playing = playing; }

void Application::Quit(int32_t exitCode)
{
    ApplicationState& state = State();
    Trace::Record("quit", {{"exitCode", exitCode}});
    // Quit(3) followed by Quit(0) leaves exit code 3, with both calls in the trace.
    if (state.quitRequested) return;
    // The code before the flag: a thread that sees the request sees its code.
    state.exitCode = exitCode;
    state.quitRequested = true;
}

int32_t Application::ExitCode() { return State().exitCode.load(); }

bool Application::IsQuitRequested() { return State().quitRequested.load(); }

int32_t Application::TargetFrameRate() { return State().targetFrameRate; }

void Application::TargetFrameRate(int32_t framesPerSecond) { State().targetFrameRate = framesPerSecond; }

void Application::ResetForTests()
{
    ApplicationState& state = State();
    // Resets the options, reachability, frame rate and screen; the fields below are cleared by
    // hand because Configure does not touch them.
    Configure(PlayerOptions{});
    state.playing = false;
    state.quitRequested = false;
    state.exitCode = 0;
}

}  // namespace Engine
