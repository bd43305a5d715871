#pragma once
// PlayerOptions: what the player harness (the desktop app, a test) tells the
// engine at start-up: folders, device facts, host answers and pacing. The
// harness hands them to Application::Configure, which turns them into the
// facts that system code reads through Application and Screen; system code
// never reads this struct. Platform stand-ins that play the host's part
// (the host bridge, scripted dialogs) read their answers through
// Application::HarnessOptions().
//
// A plain value type.

#include <cstdint>
#include <string>
#include <vector>

#include "platform/engine/application.h"

namespace Engine {

struct Display {
    int32_t renderingWidth = 0;
    int32_t renderingHeight = 0;
};

struct PlayerOptions {
    // Read-only built-in resources (settings assets, text assets).
    std::string builtinFolder = "resources";
    // Writable data folder; the cache root is its "cache" subfolder.
    std::string dataFolder = "player_data";
    // The project's asset folder (Application::DataPath); edit-time tools
    // work in its parent folder.
    std::string assetsFolder = "project/Assets";
    std::string appVersion = "1.0.0";
    std::string operatingSystem = "Android OS 13 / API-33";
    std::string deviceModel = "Headless Device";
    NetworkReachability reachability = NetworkReachability::ReachableViaLocalAreaNetwork;
    SystemLanguage language = SystemLanguage::ChineseSimplified;
    // What the host answers when asked for its device id.
    std::string hostDeviceId;
    // Answers for scripted dialogs, in the order they are asked.
    std::vector<std::string> dialogAnswers;
    // Frames per second for RunUntilQuit's pacing; 0 or less runs unpaced.
    int32_t targetFrameRate = 60;
    // RunUntilQuit stops after this many frames; 0 means no cap.
    int64_t frameCap = 0;
    int32_t screenWidth = 1080;
    int32_t screenHeight = 1920;
    // Empty: one display of the screen's size.
    std::vector<Display> displays;
};

}  // namespace Engine
