#pragma once
// Test harness pieces for code that uses web transfers.
//
// WebTestPlayer is a TestPlayer whose web pump may wait briefly in curl's
// poll each frame, so that stepping frames follows loopback I/O instead of
// spinning; StepUntil steps a bounded number of frames. No sleeps: a frame
// returns as soon as the socket has news, and at the latest after the wait.
//
// FrameProbe is a component that acts in its first OnUpdate and looks again
// in every OnLateUpdate, which brackets the frame's ManagerUpdate phase: the
// way to check that something sent in a frame does not complete in it.
//
// Header-only. Threading: the test's main thread.

#include <chrono>
#include <cstdint>
#include <functional>
#include <utility>

#include "platform/engine/component.h"
#include "platform/engine/scene_node.h"
#include "platform/engine/testing/test_player.h"
#include "platform/engine/time.h"
#include "platform/web/web_transfer.h"

namespace Engine::Testing {

class WebTestPlayer : public TestPlayer {
public:
    static constexpr std::chrono::milliseconds kPollWait{20};
    // Frames StepUntil runs at most: far above what loopback I/O or a
    // one-second time-out needs, yet a hang ends the test within seconds.
    static constexpr int32_t kMaxFrames = 1000;

    WebTestPlayer() { WebTransferPump::PollWait(kPollWait); }

    // Steps frames until `done` answers true (asked before each frame);
    // false when it still answers false after `maxFrames` frames.
    bool StepUntil(const std::function<bool()>& done, int32_t maxFrames = kMaxFrames)
    {
        for (int32_t frame = 0; frame < maxFrames; ++frame) {
            if (done()) return true;
            StepFrame();
        }
        return done();
    }
};

class FrameProbe : public Component {
    ENGINE_TYPE(FrameProbe, "Engine.Testing.FrameProbe", Engine::Component)

public:
    // Runs once, in the first OnUpdate.
    std::function<void()> onFirstUpdate;
    // Runs in every OnLateUpdate, with the frame count.
    std::function<void(int32_t frame)> onLateUpdate;
    // The frame of the first OnUpdate; -1 before it.
    int32_t actedInFrame = -1;

    static Ref<FrameProbe> Add(std::function<void()> onFirstUpdate, std::function<void(int32_t)> onLateUpdate)
    {
        Ref<FrameProbe> probe = SceneNode::Create("FrameProbe")->AddComponent<FrameProbe>();
        probe->onFirstUpdate = std::move(onFirstUpdate);
        probe->onLateUpdate = std::move(onLateUpdate);
        return probe;
    }

protected:
    void OnUpdate() override
    {
        if (actedInFrame >= 0) return;
        actedInFrame = Time::FrameCount();
        if (onFirstUpdate) onFirstUpdate();
    }
    void OnLateUpdate() override
    {
        if (onLateUpdate) onLateUpdate(Time::FrameCount());
    }
};

}  // namespace Engine::Testing
