#pragma once
// FrameLoop: runs frames in the one fixed order of the engine (written out
// at the top of frame_loop.cpp and in docs/engine.md), and lets later engine
// areas (web requests, the asset manager, animation, canvases, layout,
// graphics) hook into the phases they own.
//
// A hook added during a frame first runs in the next frame; a hook removed
// during a frame does not run again, not even later in that frame. Hooks of
// one phase run in the order they were added. Each hook call is an exception
// boundary. Work a hook schedules for "the next rebuild" (dirty marks raised
// during a rebuild) is the hook owner's to keep for the next frame.
//
// The loop owns the main thread's DispatchContext and makes it the thread's
// current context; posted work is drained once per frame.
//
// Threading: main thread only (Post to MainContext() from any thread).

#include <cstdint>
#include <functional>

#include "platform/core/dispatch_context.h"

namespace Engine {

// The extension phases, in the order they run within a frame.
enum class FramePhase : int32_t {
    ManagerUpdate = 0,   // after the dispatch drain: web requests, asset manager
    Animation = 1,       // animation evaluation, before OnAfterAnimation
    PreWillRender = 2,   // after the deferred destroys
    WillRender = 3,
    LayoutRebuild = 4,
    GraphicRebuild = 5,  // vertices, then materials
};

// Identifies one added hook, for RemoveFrameHook. Ids are never reused.
struct FrameHookToken {
    uint64_t id = 0;
    bool operator==(const FrameHookToken&) const = default;
};

class FrameLoop {
public:
    static FrameHookToken AddFrameHook(FramePhase phase, std::function<void()> hook);
    // False when the token names no hook (already removed, or none).
    static bool RemoveFrameHook(FrameHookToken token);

    // The main thread's dispatch context.
    static DispatchContext& MainContext();
    // Makes the calling thread the main thread: MainContext() becomes its
    // current dispatch context, and the routine scheduler counts frames.
    static void InstallOnMainThread();

    // Runs one frame at the clock's current reading. Throws
    // InvalidOperationException when called from inside a frame.
    static void RunFrame();
    // Tests: advances the installed ManualClock by `seconds`, then runs one
    // frame. Throws InvalidOperationException when the clock is not manual.
    static void StepFrame(float seconds);
    // The app: plays (IsPlaying true) and runs frames paced by the target
    // frame rate until Application::Quit() or `frameCap` frames (0: no cap).
    // Returns the exit code, 0.
    static int RunUntilQuit(int64_t frameCap = 0);

    // True while a frame runs.
    static bool InFrame();

    // Test-only: removes every hook and replaces the main context (work still
    // queued on the old one never runs).
    static void ResetForTests();
};

}  // namespace Engine
