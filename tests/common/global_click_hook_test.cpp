/*
 * Sends simulated clicks through the event layer and checks what the global click hook puts around
 * them. Hooking swaps the static pointer-click function for a dispatcher, which asks the
 * registered checks, runs the listeners before the click, calls the function it captured, and then
 * runs the listeners after it. Handlers append their names to the fixture's trace, so a test reads
 * the order from there. The dispatch function is global state: destroying the hook's node has to
 * put the captured one back.
 */
#include "common/global_click_hook.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "platform/core/log.h"
#include "tests/platform/ui/event_test_scene.h"

namespace {

using Common::GlobalClickHook;
using Engine::Ref;
using Engine::UI::BaseEventData;
using Engine::UI::ExecuteEvents;
using Engine::UI::IPointerClickHandler;
using Trace = std::vector<std::string>;

class GlobalClickHookTest : public Engine::UI::Testing::EventTest {
protected:
    GlobalClickHookTest()
    {
        Ref<Engine::UI::Testing::PlainGraphic> target = AddTarget(canvasNode_, "Target", 0, 0, 100, 100);
        Record<Engine::UI::Testing::ClickRecorder>(target->Node());
    }

    GlobalClickHook::ClickHandler Listener(std::string name)
    {
        // The name is captured by value because the lambda is kept and called after this returns.
        return [this, name](IPointerClickHandler&, BaseEventData&) { trace_.push_back(name); };
    }
    GlobalClickHook::ClickCheck Check(std::string name, bool answer)
    {
        return [this, name, answer](IPointerClickHandler&, BaseEventData&) {
            trace_.push_back(name);
            return answer;
        };
    }

    static bool DispatcherInstalled()
    {
        // True for any function other than the platform default, so a test that installs its own
        // must compare directly.
        return !(ExecuteEvents::pointerClickHandler() == Default());
    }
    static ExecuteEvents::PointerClickFunction Default()
    {
        return ExecuteEvents::PointerClickFunction(&ExecuteEvents::DefaultPointerClickHandler);
    }
};

TEST_F(GlobalClickHookTest, ListenersRunAroundTheControlsClick)
{
    GlobalClickHook::TryHookGlobalPointerClick();
    Ref<GlobalClickHook> hook = GlobalClickHook::Instance();
    hook->RegGlobalPointerClick(Listener("pre"));
    hook->RegGlobalPointerPostClick(Listener("post"));
    ClickAt(50, 50);
    EXPECT_EQ(TakeTrace(), (Trace{"pre", "Target:click", "post"}));
}

TEST_F(GlobalClickHookTest, TheFirstRefusingCheckSwallowsTheClick)
{
    GlobalClickHook::TryHookGlobalPointerClick();
    Ref<GlobalClickHook> hook = GlobalClickHook::Instance();
    hook->RegClickCheck(Check("first", false));
    hook->RegClickCheck(Check("second", true));
    hook->RegGlobalPointerClick(Listener("pre"));
    ClickAt(50, 50);
    // One refusal ends the click: the second check, the listener and the control itself are not
    // reached.
    EXPECT_EQ(TakeTrace(), (Trace{"first"}));

    const GlobalClickHook::ClickCheck passing = Check("passing", true);
    // Duplicates are kept as separate entries, so two removals succeed and the third finds
    // nothing.
    hook->RegClickCheck(passing);
    hook->RegClickCheck(passing);
    EXPECT_TRUE(hook->UnRegClickCheck(passing));
    EXPECT_TRUE(hook->UnRegClickCheck(passing));
    EXPECT_FALSE(hook->UnRegClickCheck(passing));
}

TEST_F(GlobalClickHookTest, UnRegRemovesTheLastAddedOccurrence)
{
    GlobalClickHook::TryHookGlobalPointerClick();
    Ref<GlobalClickHook> hook = GlobalClickHook::Instance();
    const GlobalClickHook::ClickHandler l = Listener("L");
    hook->RegGlobalPointerClick(l);
    hook->RegGlobalPointerClick(Listener("M"));
    hook->RegGlobalPointerClick(l);
    ClickAt(50, 50);
    EXPECT_EQ(TakeTrace(), (Trace{"L", "M", "L", "Target:click"}));
    // Removal searches from the end: L, M, L becomes L, M. Taking the first entry would leave M,
    // L.
    EXPECT_TRUE(hook->UnRegGlobalPointerClick(l));
    ClickAt(50, 50);
    EXPECT_EQ(TakeTrace(), (Trace{"L", "M", "Target:click"}));
    // The two listener lists are separate; l was only ever added to the one before the click.
    EXPECT_FALSE(hook->UnRegGlobalPointerPostClick(l));
}

TEST_F(GlobalClickHookTest, HookingTwiceInstallsOnceAndDestroyingRestores)
{
    GlobalClickHook::TryHookGlobalPointerClick();
    const ExecuteEvents::PointerClickFunction installed = ExecuteEvents::pointerClickHandler();
    GlobalClickHook::TryHookGlobalPointerClick();
    EXPECT_TRUE(ExecuteEvents::pointerClickHandler() == installed);
    EXPECT_TRUE(DispatcherInstalled());
    Ref<GlobalClickHook> hook = GlobalClickHook::Instance();
    // The second hooking must not capture the dispatcher as the origin, or a click would call
    // itself without end.
    EXPECT_TRUE(hook->originPointerClickHandler() == Default());
    hook->RegGlobalPointerClick(Listener("pre"));

    Engine::DestroyImmediate(hook->Node());
    EXPECT_FALSE(DispatcherInstalled());
    ClickAt(50, 50);
    // The pre listener belonged to the destroyed hook and no longer runs.
    EXPECT_EQ(TakeTrace(), (Trace{"Target:click"}));

    GlobalClickHook::TryHookGlobalPointerClick();  // a new hook
    EXPECT_TRUE(DispatcherInstalled());
    // hook still refers to the destroyed component, while Instance now gives its replacement.
    EXPECT_FALSE(hook == GlobalClickHook::Instance());
}

TEST_F(GlobalClickHookTest, AHookThatDidNotInstallNeverCallsItself)
{
    GlobalClickHook::TryHookGlobalPointerClick();
    Ref<GlobalClickHook> installer = GlobalClickHook::Instance();
    // The installer's node goes inactive; DestroySelf finds no active hook,
    // so it only forgets the stored one, and the next use makes another.
    installer->Node()->SetActive(false);
    GlobalClickHook::DestroySelf();
    Ref<GlobalClickHook> second = GlobalClickHook::Instance();
    ASSERT_FALSE(second == installer);
    EXPECT_TRUE(second->originPointerClickHandler() == Default());  // not the dispatcher
    second->RegGlobalPointerClick(Listener("second"));
    ClickAt(50, 50);
    // The installed dispatcher passes the click to the current instance, not to the hook that
    // installed it; second is served without having hooked.
    EXPECT_EQ(TakeTrace(), (Trace{"second", "Target:click"}));

    // Not yet hooked itself: hooking takes over the dispatcher.
    GlobalClickHook::TryHookGlobalPointerClick();
    EXPECT_TRUE(second->originPointerClickHandler() == Default());
    Engine::DestroyImmediate(installer->Node());
    EXPECT_TRUE(DispatcherInstalled());  // the older hook does not unhook the newer
    ClickAt(50, 50);
    EXPECT_EQ(TakeTrace(), (Trace{"second", "Target:click"}));

    Engine::DestroyImmediate(second->Node());
    // Unlike the older hook, the one that installed last does put the default function back.
    EXPECT_FALSE(DispatcherInstalled());
}

TEST_F(GlobalClickHookTest, ADestroyedHookRestoresTheCapturedPlatformFunction)
{
    // Someone else's dispatch function was in place at the first install.
    const ExecuteEvents::PointerClickFunction platform = [this](IPointerClickHandler& handler,
                                                                BaseEventData& eventData) {
        trace_.push_back("platform");
        ExecuteEvents::DefaultPointerClickHandler(handler, eventData);
    };
    ExecuteEvents::pointerClickHandler(platform);
    GlobalClickHook::TryHookGlobalPointerClick();
    Ref<GlobalClickHook> hook = GlobalClickHook::Instance();
    EXPECT_TRUE(hook->originPointerClickHandler() == platform);
    ClickAt(50, 50);
    // With no checks or listeners the hook adds nothing and calls the captured function once.
    EXPECT_EQ(TakeTrace(), (Trace{"platform", "Target:click"}));
    Engine::DestroyImmediate(hook->Node());
    EXPECT_TRUE(ExecuteEvents::pointerClickHandler() == platform);
}

TEST_F(GlobalClickHookTest, ErrorsOfChecksAndListenersReachTheEventLayer)
{
    GlobalClickHook::TryHookGlobalPointerClick();
    Ref<GlobalClickHook> hook = GlobalClickHook::Instance();
    const GlobalClickHook::ClickCheck failing = [](IPointerClickHandler&, BaseEventData&) -> bool {
        throw std::runtime_error("check failed");
    };
    hook->RegClickCheck(failing);
    hook->RegGlobalPointerPostClick(Listener("post"));
    Engine::LogCapture capture;
    ClickAt(50, 50);
    // A throwing check ends the click like a refusal: neither the control nor the post listener
    // runs. The event layer logs the exception, so ClickAt returns normally.
    EXPECT_TRUE(TakeTrace().empty());
    EXPECT_EQ(capture.Count(Engine::LogLevel::Error, "check failed"), 1);

    // Left in place, this check would throw first and the new listener would not be reached.
    hook->UnRegClickCheck(failing);
    hook->RegGlobalPointerClick([](IPointerClickHandler&, BaseEventData&) { throw std::runtime_error("pre failed"); });
    ClickAt(50, 50);
    EXPECT_TRUE(TakeTrace().empty());
    EXPECT_EQ(capture.Count(Engine::LogLevel::Error, "pre failed"), 1);
}

TEST_F(GlobalClickHookTest, CanClickWithoutChecksPasses)
{
    // CanClick works on the instance alone, without hooking; an empty check list means yes.
    Ref<GlobalClickHook> hook = GlobalClickHook::Instance();
    Engine::UI::PointerEventData data(eventSystem_);
    auto& handler = *Engine::RefCast<IPointerClickHandler>(
        canvasNode_->AddComponent<Engine::UI::Testing::ClickRecorder>());
    EXPECT_TRUE(hook->CanClick(handler, data));
    hook->RegClickCheck(Check("no", false));
    EXPECT_FALSE(hook->CanClick(handler, data));
}

}  // namespace
