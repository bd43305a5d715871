#pragma once
// A test player whose built-in resources folder is a fresh temporary folder
// that tests fill with text resources.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include <unistd.h>

#include "platform/engine/testing/test_player.h"
#include "platform/resources/resources.h"

namespace LauncherTesting {

inline Engine::PlayerOptions OptionsWithFolders(const std::filesystem::path& root, const std::string& appVersion)
{
    Engine::PlayerOptions options;
    options.builtinFolder = (root / "resources").string();
    options.dataFolder = (root / "data").string();
    options.appVersion = appVersion;
    return options;
}

class ResourcesFolder {
public:
    ResourcesFolder()
        : root_(std::filesystem::temp_directory_path() /
                ("launcher_tests_" + std::to_string(::getpid()) + "_" + std::to_string(++counter_)))
    {
        std::filesystem::remove_all(root_);
        std::filesystem::create_directories(root_ / "resources");
        std::filesystem::create_directories(root_ / "data");
    }
    ~ResourcesFolder() { std::filesystem::remove_all(root_); }

    const std::filesystem::path& Root() const { return root_; }

    void WriteText(const std::string& name, const std::string& contents) const
    {
        std::ofstream(root_ / "resources" / (name + ".txt"), std::ios::binary) << contents;
        // Loaded resources stay cached while referenced; tests rewrite them.
        Engine::Resources::UnloadAll();
    }

private:
    static inline int counter_ = 0;
    std::filesystem::path root_;
};

// Resources folder first, so the player (declared after it) is torn down first.
class LauncherTest : public ::testing::Test {
protected:
    explicit LauncherTest(const std::string& appVersion = "1.2.0")
        : player_(OptionsWithFolders(folder_.Root(), appVersion))
    {
    }

    ResourcesFolder folder_;
    Engine::TestPlayer player_;
};

}  // namespace LauncherTesting
