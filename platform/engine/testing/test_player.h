#pragma once
// TestPlayer: the engine set up for one test. Construction resets every
// engine static (test_reset.h), installs a ManualClock at 1 s, configures the
// options, makes the test thread the main thread and starts playing;
// destruction resets again. Frames run only when the test steps them.
//
//   TEST(Timers, FireInTheLatePass) {
//       Engine::TestPlayer player;
//       ...
//       player.StepFrame();           // 1/60 s
//       player.StepFrames(3, 0.5f);
//   }
//
// Declare it before the test's own refs so those are released first.
// Threading: the constructing thread is the main thread.

#include <cstdint>
#include <memory>

#include "platform/engine/application.h"
#include "platform/engine/frame_loop.h"
#include "platform/engine/player_options.h"
#include "platform/engine/test_reset.h"
#include "platform/engine/time.h"

namespace Engine {

class TestPlayer {
public:
    static constexpr float kDefaultFrameSeconds = 1.0f / 60.0f;

    explicit TestPlayer(const PlayerOptions& options = {}) : clock_(std::make_shared<ManualClock>(1.0))
    {
        ResetEngineForTests();
        Time::SetClock(clock_);
        Application::Configure(options);
        FrameLoop::InstallOnMainThread();
        Application::IsPlaying(true);
    }
    ~TestPlayer() { ResetEngineForTests(); }
    TestPlayer(const TestPlayer&) = delete;
    TestPlayer& operator=(const TestPlayer&) = delete;

    void StepFrame(float seconds = kDefaultFrameSeconds) { FrameLoop::StepFrame(seconds); }
    void StepFrames(int32_t count, float seconds = kDefaultFrameSeconds)
    {
        for (int32_t i = 0; i < count; ++i) StepFrame(seconds);
    }

    ManualClock& Clock() { return *clock_; }

private:
    std::shared_ptr<ManualClock> clock_;
};

}  // namespace Engine
