#pragma once
// Test bed of the launcher app's tests: a fresh folder per test, a content
// set of the test game module built with the content-set builder (served
// content plus matching built-in resources), and the `launcher` executable
// run as a child process with its log, trace and terminal output collected.

#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "app/content_set/content_set_builder.h"
#include "app/served_resources.h"
#include "platform/assets/manifest_signature.h"

namespace AppTests {

namespace fs = std::filesystem;
using Json = nlohmann::ordered_json;

inline std::string ReadText(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline void WriteText(const fs::path& path, std::string_view text)
{
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}

inline size_t CountOf(std::string_view text, std::string_view part)
{
    size_t count = 0;
    for (size_t at = text.find(part); at != std::string_view::npos; at = text.find(part, at + part.size())) ++count;
    return count;
}

// A folder of its own for the running test, removed afterwards.
class TestFolder {
public:
    TestFolder()
    {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        root_ = fs::temp_directory_path() /
                ("app_tests_" + std::to_string(::getpid()) + "_" + info->test_suite_name() + "_" + info->name());
        fs::remove_all(root_);
        fs::create_directories(root_);
    }
    ~TestFolder()
    {
        std::error_code ignored;
        fs::remove_all(root_, ignored);
    }
    TestFolder(const TestFolder&) = delete;
    TestFolder& operator=(const TestFolder&) = delete;

    const fs::path& Root() const { return root_; }

private:
    fs::path root_;
};

// The fixture's content set: packages "assets" (Resources) and "game"
// (HotUpdateDlls, the given module as Game.dll) at patch version 1.0.3.
struct ContentSetOptions {
    std::string moduleFile = APP_GAME_MODULE_PATH;
    // The ".dll.bytes" tag on the module asset, which the code loader looks for.
    bool tagCode = true;
    std::string serverState = "1";
    Json sdk = {{"ftueEvent", true}, {"gradingTip", "G"}, {"warningTip", "W"}, {"ageTip", "A"}};
    Engine::Assets::EPlayMode playMode = Engine::Assets::EPlayMode::Host;
};

inline LauncherApp::ContentSet FixtureContentSet(const fs::path& sources, const ContentSetOptions& options)
{
    WriteText(sources / "assets" / "Text" / "hello.txt", "hello from the assets package");
    fs::create_directories(sources / "game" / "Code");
    fs::copy_file(options.moduleFile, sources / "game" / "Code" / "Game.dll.bytes",
                  fs::copy_options::overwrite_existing);

    LauncherApp::ContentSet set;
    set.serverState = options.serverState;
    set.updateInfoJson =
        Json{{"min_app_version", "1.0.0"}, {"patch_version", "1.0.3"}, {"sdk", options.sdk}}.dump();
    set.defaultPackage = "assets";
    set.playMode = options.playMode;
    ContentBuild::PackageDescription assets{"assets", "1", {{"text", {}, "Text", {"text"}}}};
    ContentBuild::PackageDescription game{
        "game",
        "1",
        {{"code",
          {{"Code/Game.dll.bytes", "Game.dll", options.tagCode ? std::vector<std::string>{".dll.bytes"}
                                                               : std::vector<std::string>{}}},
          "",
          {}}}};
    set.packages = {{NativeScripts::EPackageType::Resources, sources / "assets", assets},
                    {NativeScripts::EPackageType::HotUpdateDlls, sources / "game", game}};
    return set;
}

// What one run of the launcher left behind.
struct LauncherRun {
    int exitCode = -1;
    std::string terminal;  // standard output: the screen observer's lines
    std::string errors;    // standard error: the log on the terminal, the app's own messages
    std::string log;       // the --log file
    std::vector<Json> trace;

    size_t LogCount(std::string_view part) const { return CountOf(log, part); }
    bool Logged(std::string_view part) const { return log.find(part) != std::string::npos; }

    std::vector<Json> Records(std::string_view kind) const
    {
        std::vector<Json> records;
        std::copy_if(trace.begin(), trace.end(), std::back_inserter(records),
                     [&](const Json& record) { return record.value("kind", "") == kind; });
        return records;
    }
    std::vector<Json> Records(std::string_view kind, std::string_view call) const
    {
        std::vector<Json> records = Records(kind);
        std::erase_if(records, [&](const Json& record) { return record.value("call", "") != call; });
        return records;
    }
    // "<event name>/<eventId>" of every analytics track, in order.
    std::vector<std::string> Tracks() const
    {
        std::vector<std::string> tracks;
        for (const Json& record : Records("analytics", "Track")) {
            const Json properties = Json::parse(record.value("properties", "{}"));
            tracks.push_back(record.value("eventName", "") + "/" + properties.value("eventId", ""));
        }
        return tracks;
    }
};

// Runs the launcher with `arguments` (after its own --log and --trace into
// `folder`); waits for it to end, which --max-frames guarantees.
inline LauncherRun RunLauncher(const fs::path& folder, const std::vector<std::string>& arguments)
{
    static int runNumber = 0;
    const std::string run = "run" + std::to_string(++runNumber);
    const fs::path logFile = folder / (run + ".log");
    const fs::path traceFile = folder / (run + ".trace.jsonl");
    const fs::path outFile = folder / (run + ".out");
    const fs::path errFile = folder / (run + ".err");

    std::vector<std::string> argv{LAUNCHER_PATH, "--log", logFile.string(), "--trace", traceFile.string()};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    std::vector<char*> pointers;
    for (std::string& argument : argv) pointers.push_back(argument.data());
    pointers.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    pid_t child = 0;
    const int spawned = posix_spawn(&child, LAUNCHER_PATH, &actions, nullptr, pointers.data(), environ);
    posix_spawn_file_actions_destroy(&actions);

    LauncherRun result;
    if (spawned != 0) {
        ADD_FAILURE() << "cannot start " << LAUNCHER_PATH;
        return result;
    }
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    result.terminal = ReadText(outFile);
    result.errors = ReadText(errFile);
    result.log = ReadText(logFile);
    std::ifstream trace(traceFile);
    for (std::string line; std::getline(trace, line);) result.trace.push_back(Json::parse(line));
    return result;
}

}  // namespace AppTests
