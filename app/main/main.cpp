// launcher: the desktop stand-in for the Android app that ships the
// launcher. `launcher --help` lists the options; docs/launcher-app.md
// describes what it shows and its exit codes.
#include <iostream>
#include <string>
#include <variant>
#include <vector>

#include "app/launcher_app.h"
#include "app/launcher_options.h"

int main(int argc, char** argv)
{
    auto parsed = LauncherApp::ParseLauncherOptions({argv + 1, argv + argc});
    if (const std::string* error = std::get_if<std::string>(&parsed)) {
        std::cerr << "launcher: " << *error << "\n" << LauncherApp::Usage();
        return LauncherApp::kExitBadCommandLine;
    }
    const auto& options = std::get<LauncherApp::LauncherOptions>(parsed);
    if (options.help) {
        std::cout << LauncherApp::Usage();
        return 0;
    }
    return LauncherApp::RunLauncher(options, std::cout, std::cin);
}
