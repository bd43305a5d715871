#pragma once
// The launcher app: the desktop stand-in for the Android app that ships the
// launcher. It plays the host's part: it sets the platform up from the
// options (facts, preference store, the recording host, the crash
// reporter), optionally serves a content folder on a free loopback port,
// builds the start scene (one node "NativeMain" with the hot-update driver
// and the launcher, the launcher's four object templates set), follows the
// screen for the person at the terminal (ScreenObserver) and runs the frame
// loop until the app quits.
//
//   int main(int argc, char** argv) {
//       ... ParseLauncherOptions ...
//       return LauncherApp::RunLauncher(options, std::cout, std::cin);
//   }
//
// Exit codes: the app's quit code (0 for a normal quit); kExitSetUpFailed
// when the platform cannot be set up (the reason on standard error);
// kExitFrameCap when --max-frames ran out before the app quit (said on
// standard error); kExitQuitBeforeHandOver when the app quit with 0 before
// the game's entry component was on the launcher's node (the person quit
// from a failure or update dialog). Threading: the calling thread becomes the main thread; one run per
// process.

#include <istream>
#include <ostream>

#include "app/launcher_options.h"

namespace LauncherApp {

inline constexpr int kExitSetUpFailed = 1;
inline constexpr int kExitBadCommandLine = 2;
inline constexpr int kExitFrameCap = 3;
inline constexpr int kExitQuitBeforeHandOver = 4;

// Runs the app; `out` gets the screen observer's lines, `in` the terminal
// answers of --interactive.
int RunLauncher(const LauncherOptions& options, std::ostream& out, std::istream& in);

}  // namespace LauncherApp
