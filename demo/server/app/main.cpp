// demo_server: the demo game server. Listens on 127.0.0.1 and a free port,
// answers the demo game's conversation over the stable connection, and
// stops by itself once a conversation ended with its farewell and the
// client left, or when the time limit passes.
//
//   demo_server [--port-file FILE] [--time-limit SECONDS]
//
// Prints "demo_server: listening on 127.0.0.1:<port>" when it accepts
// connections; --port-file also writes "127.0.0.1:<port>" and a line feed
// to FILE (through a temporary file and a rename, so a reader never sees
// half of it). Exit codes: 0 a conversation ended, 1 none did within the
// time limit (or the server could not start), 2 a bad command line.

#include <fmt/format.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <thread>

#include "demo/server/demo_game_server.h"
#include "platform/core/log.h"

namespace {

constexpr std::chrono::seconds kDefaultTimeLimit{60};
// How long the farewell's client may take to go away before we stop anyway.
constexpr std::chrono::seconds kLeaveGrace{5};
constexpr std::chrono::milliseconds kLeavePoll{20};

int Usage()
{
    std::fprintf(stderr, "usage: demo_server [--port-file FILE] [--time-limit SECONDS]\n");
    return 2;
}

void WritePortFile(const std::filesystem::path& path, const std::string& address)
{
    std::filesystem::path temporary = path;
    temporary += ".tmp";
    {
        std::ofstream out(temporary, std::ios::trunc);
        out << address << "\n";
        if (!out.flush()) throw std::runtime_error("cannot write " + temporary.string());
    }
    std::filesystem::rename(temporary, path);
}

// Lets the farewell reach the client: its connection closes once it read it.
void WaitForClientsToLeave(const Demo::DemoGameServer& server)
{
    const auto deadline = std::chrono::steady_clock::now() + kLeaveGrace;
    while (server.LiveConnections() > 0 && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(kLeavePoll);
    }
}

}  // namespace

int main(int argc, char** argv)
{
    std::string portFile;
    std::chrono::seconds timeLimit = kDefaultTimeLimit;
    for (int i = 1; i < argc; ++i) {
        const std::string_view argument = argv[i];
        if (argument == "--help") {
            Usage();
            return 0;
        }
        if (i + 1 >= argc) return Usage();
        const std::string value = argv[++i];
        if (argument == "--port-file") {
            portFile = value;
        } else if (argument == "--time-limit") {
            char* end = nullptr;
            const long seconds = std::strtol(value.c_str(), &end, 10);
            if (end == value.c_str() || *end != '\0' || seconds <= 0) return Usage();
            timeLimit = std::chrono::seconds(seconds);
        } else {
            return Usage();
        }
    }
    try {
        Demo::DemoGameServer server;
        const std::string address = server.Address();
        if (!portFile.empty()) WritePortFile(portFile, address);
        std::printf("demo_server: listening on %s\n", address.c_str());
        std::fflush(stdout);

        if (!server.WaitForFarewell(timeLimit)) {
            Engine::Log::Error(fmt::format("demo_server: no demo conversation ended within {} s", timeLimit.count()));
            return 1;
        }
        WaitForClientsToLeave(server);
        Engine::Log::Info("demo_server: the demo conversation ended; stopping");
    } catch (const std::exception& error) {
        Engine::Log::Error(fmt::format("demo_server: {}", error.what()));
        return 1;
    }
    return 0;
}
