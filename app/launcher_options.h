#pragma once
// LauncherOptions: the command line of the launcher app, the desktop
// stand-in for the Android app. These are the host's options (what a device
// and its user would supply); the system's code never reads them: the app
// hands them to the platform (PlayerOptions, the recording host, the screen
// observer) before the start scene is built.
//
//   launcher [--resources DIR] [--data DIR] [--app-version TEXT]
//            [--reachability wifi|mobile|none] [--language NAME] [--udid TEXT]
//            [--answers confirm,cancel,... | --interactive] [--max-frames N]
//            [--frame-rate N] [--serve-content DIR] [--log FILE] [--trace FILE]
//            [--help]
//
// Plain values and functions; no shared state.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "platform/engine/player_options.h"

namespace LauncherApp {

struct LauncherOptions {
    // Harness facts, as the platform takes them (folders, version,
    // reachability, language, device id, scripted answers, frame cap).
    Engine::PlayerOptions player;
    // Dialog answers come from the terminal instead of the script.
    bool interactive = false;
    // Serve this content folder on a free loopback port; "" for none.
    std::string serveContent;
    std::string logFile;
    std::string traceFile;
    bool help = false;
};

// The usage text printed for --help and after a command-line error.
std::string_view Usage();

// The options, or the message of the first error ("--max-frames needs a
// whole number of at least 1, not \"x\"").
std::variant<LauncherOptions, std::string> ParseLauncherOptions(const std::vector<std::string>& arguments);

// The answers a "--answers" value names: "confirm" and "cancel", comma separated.
std::optional<std::vector<std::string>> ParseAnswers(std::string_view text);

}  // namespace LauncherApp
