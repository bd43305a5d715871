#pragma once
// Test scaffolding for frame animation: a playing engine whose built-in
// resources and project folders live in a fresh temporary folder, with
// helpers to write resource files, and a log capture.

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <string_view>

#include "platform/core/log.h"
#include "platform/engine/player_options.h"
#include "platform/engine/testing/test_player.h"

namespace FrameAnimTesting {

class FrameAnimFixture : public ::testing::Test {
protected:
    FrameAnimFixture()
        : root_(std::filesystem::temp_directory_path() /
                ("frameanim_" + std::to_string(::getpid()) + "_" +
                 ::testing::UnitTest::GetInstance()->current_test_info()->name()))
    {
        std::filesystem::remove_all(root_);
        std::filesystem::create_directories(root_ / "resources");
        std::filesystem::create_directories(root_ / "project" / "Assets");
        Engine::PlayerOptions options;
        options.builtinFolder = (root_ / "resources").string();
        options.assetsFolder = (root_ / "project" / "Assets").string();
        options.dataFolder = (root_ / "data").string();
        player_ = std::make_unique<Engine::TestPlayer>(options);
    }
    ~FrameAnimFixture() override
    {
        player_.reset();
        std::filesystem::remove_all(root_);
    }

    // Writes a built-in resource file (path with extension, inside the folder).
    void WriteResource(const std::string& path, std::string_view contents) const
    {
        std::filesystem::path file = root_ / "resources" / path;
        std::filesystem::create_directories(file.parent_path());
        std::ofstream(file, std::ios::binary) << contents;
    }

    Engine::TestPlayer& Player() { return *player_; }
    std::filesystem::path ProjectFolder() const { return root_ / "project"; }
    const std::filesystem::path& Root() const { return root_; }

    Engine::LogCapture log_;

private:
    std::filesystem::path root_;
    std::unique_ptr<Engine::TestPlayer> player_;
};

}  // namespace FrameAnimTesting
