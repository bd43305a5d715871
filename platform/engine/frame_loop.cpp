// The frame order. This is the one place it is written; docs/engine.md
// repeats it.
//
//    1. time           frame count and deltas (Time::BeginFrame)
//    2. host messages  those queued before this frame
//    3. starts         pending OnStart (including components enabled by an
//                      OnStart of this phase)
//    4. update         OnUpdate
//    5. routines       the routine scheduler's step
//    6. dispatch       the main DispatchContext's drain
//    7. hooks          FramePhase::ManagerUpdate
//    8. hooks          FramePhase::Animation, then OnAfterAnimation
//    9. late update    OnLateUpdate
//   10. destroys       the deferred-destroy flush (OnDisable, OnDestroy)
//   11. hooks          FramePhase::PreWillRender, then FramePhase::WillRender
//   12. hooks          FramePhase::LayoutRebuild
//   13. hooks          FramePhase::GraphicRebuild

#include "platform/engine/frame_loop.h"

#include <algorithm>
#include <memory>
#include <vector>

#include "platform/core/exceptions.h"
#include "platform/engine/application.h"
#include "platform/engine/dispatch_guard.h"
#include "platform/engine/host_messages.h"
#include "platform/engine/lifecycle.h"
#include "platform/engine/routine.h"
#include "platform/engine/time.h"

namespace Engine {

namespace {

struct FrameHook {
    uint64_t id;
    FramePhase phase;
    std::function<void()> call;
    uint64_t firstFrame;  // frame serial from which it runs
    bool removed = false;
};

struct LoopState {
    std::vector<std::shared_ptr<FrameHook>> hooks;
    std::vector<std::shared_ptr<FrameHook>> hookSnapshot;  // reused every phase
    uint64_t lastHookId = 0;
    uint64_t frameSerial = 0;  // frames run so far
    std::unique_ptr<DispatchContext> mainContext = std::make_unique<DispatchContext>();
    // Contexts replaced by a test reset stay allocated: code may still hold them.
    std::vector<std::unique_ptr<DispatchContext>> retiredContexts;
    bool inFrame = false;
};

LoopState& State()
{
    static LoopState* state = new LoopState();  // never destroyed
    return *state;
}

void RunHooks(FramePhase phase)
{
    LoopState& state = State();
    for (const std::shared_ptr<FrameHook>& hook : state.hooks) {
        if (hook->phase == phase && hook->firstFrame <= state.frameSerial) state.hookSnapshot.push_back(hook);
    }
    for (const std::shared_ptr<FrameHook>& hook : state.hookSnapshot) {
        if (!hook->removed) Detail::InvokeGuarded(hook->call);
    }
    state.hookSnapshot.clear();
}

class InFrameScope {
public:
    InFrameScope() { State().inFrame = true; }
    ~InFrameScope() { State().inFrame = false; }
    InFrameScope(const InFrameScope&) = delete;
    InFrameScope& operator=(const InFrameScope&) = delete;
};

}  // namespace

FrameHookToken FrameLoop::AddFrameHook(FramePhase phase, std::function<void()> hook)
{
    LoopState& state = State();
    const uint64_t id = ++state.lastHookId;
    state.hooks.push_back(std::make_shared<FrameHook>(FrameHook{id, phase, std::move(hook), state.frameSerial + 1}));
    return {id};
}

bool FrameLoop::RemoveFrameHook(FrameHookToken token)
{
    auto& hooks = State().hooks;
    for (auto it = hooks.begin(); it != hooks.end(); ++it) {
        if ((*it)->id != token.id) continue;
        (*it)->removed = true;
        hooks.erase(it);
        return true;
    }
    return false;
}

DispatchContext& FrameLoop::MainContext() { return *State().mainContext; }

void FrameLoop::InstallOnMainThread()
{
    DispatchContext::SetCurrent(&MainContext());
    RoutineScheduler::Main().SetFrameSource([] { return static_cast<int64_t>(Time::FrameCount()); });
}

void FrameLoop::RunFrame()
{
    LoopState& state = State();
    if (state.inFrame) throw InvalidOperationException("RunFrame called from inside a frame");
    InFrameScope scope;
    ++state.frameSerial;
    DispatchContext::SetCurrent(state.mainContext.get());

    Time::BeginFrame();
    HostMessages::DeliverQueued();
    Lifecycle::RunPendingStarts();
    Lifecycle::RunUpdate();
    Detail::InvokeGuarded([] { RoutineScheduler::Main().Step(); });
    Detail::InvokeGuarded([&] { state.mainContext->Drain(); });
    RunHooks(FramePhase::ManagerUpdate);
    RunHooks(FramePhase::Animation);
    Lifecycle::RunAfterAnimation();
    Lifecycle::RunLateUpdate();
    Lifecycle::FlushDeferredDestroys();
    RunHooks(FramePhase::PreWillRender);
    RunHooks(FramePhase::WillRender);
    RunHooks(FramePhase::LayoutRebuild);
    RunHooks(FramePhase::GraphicRebuild);
}

void FrameLoop::StepFrame(float seconds)
{
    auto* clock = dynamic_cast<ManualClock*>(&Time::GetClock());
    if (!clock) throw InvalidOperationException("StepFrame needs a ManualClock; install one with Time::SetClock");
    clock->Advance(seconds);
    RunFrame();
}

int FrameLoop::RunUntilQuit(int64_t frameCap)
{
    InstallOnMainThread();
    Application::IsPlaying(true);
    Clock& clock = Time::GetClock();
    int64_t frames = 0;
    auto done = [&] { return Application::IsQuitRequested() || (frameCap > 0 && frames >= frameCap); };
    double nextFrame = clock.Now();
    while (!done()) {
        RunFrame();
        ++frames;
        const int32_t frameRate = Application::TargetFrameRate();
        if (frameRate > 0 && !done()) {
            // A late frame does not make the next ones hurry to catch up.
            nextFrame = std::max(nextFrame + 1.0 / frameRate, clock.Now());
            clock.WaitUntil(nextFrame);
        }
    }
    RoutineScheduler::Main().Clear();
    Application::IsPlaying(false);
    return 0;
}

bool FrameLoop::InFrame() { return State().inFrame; }

void FrameLoop::ResetForTests()
{
    LoopState& state = State();
    for (const std::shared_ptr<FrameHook>& hook : state.hooks) hook->removed = true;
    state.hooks.clear();
    const bool wasCurrent = DispatchContext::Current() == state.mainContext.get();
    state.retiredContexts.push_back(std::move(state.mainContext));
    state.mainContext = std::make_unique<DispatchContext>();
    if (wasCurrent) DispatchContext::SetCurrent(state.mainContext.get());
    state.inFrame = false;
}

}  // namespace Engine
