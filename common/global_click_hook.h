#pragma once
// GlobalClickHook: lets the game see, veto and follow every pointer click
// the UI event system delivers, without touching the controls. Installed
// (TryHookGlobalPointerClick), it replaces the event system's pointer-click
// dispatch function (Engine::UI::ExecuteEvents::pointerClickHandler) by its
// own dispatcher, which for each click:
//   1. asks the checks (RegClickCheck) in registration order; the first
//      that answers false swallows the click: no listener and no control
//      sees it, and later checks are not asked;
//   2. calls the pre-click listeners;
//   3. delivers the click through the platform's dispatch function;
//   4. calls the post-click listeners.
// The dispatcher works on the current hook singleton. What a check, a
// listener or the delivery throws is not caught here; the event system's
// click execution logs it.
//
// The platform's dispatch function is captured once per process, at the
// first install; the dispatcher always delivers through that captured
// function, never through whatever the field holds, so no hook can end up
// calling its own dispatcher. The hook that installed the dispatcher last
// is responsible for it: destroying that hook writes the captured function
// back (clicks then bypass checks and listeners); destroying any other hook
// leaves the field alone. A later TryHookGlobalPointerClick installs again.
//
// Listeners are multicast: one added twice is called twice, and
// UnReg... removes the last-added equal one (delegate equality, see
// platform/core/delegate.h). Listeners and checks live on the hook and go
// with it.
//
// A scene singleton (common/scene_singleton.h), created on first use and
// kept across scene loads. Threading: main thread only.

#include <vector>

#include "common/scene_singleton.h"
#include "platform/core/delegate.h"
#include "platform/ui/execute_events.h"

namespace Common {

class GlobalClickHook final : public SceneSingleton<GlobalClickHook> {
    ENGINE_TYPE(GlobalClickHook, "Common.GlobalClickHook", Engine::Component)

public:
    // (clicked handler, event data)
    using ClickHandler = Engine::UI::ExecuteEvents::PointerClickFunction;
    using ClickCheck = Engine::Delegate<bool(Engine::UI::IPointerClickHandler& handler,
                                             Engine::UI::BaseEventData& eventData)>;

    GlobalClickHook() = default;

    // Installs the dispatcher unless the hook singleton (created if needed)
    // already holds a replaced dispatch function.
    static void TryHookGlobalPointerClick();

    // Unset listeners and checks are ignored.
    void RegGlobalPointerClick(ClickHandler clickHandler);
    bool UnRegGlobalPointerClick(const ClickHandler& clickHandler);
    void RegGlobalPointerPostClick(ClickHandler clickHandler);
    bool UnRegGlobalPointerPostClick(const ClickHandler& clickHandler);
    // Appends a check / removes its first occurrence.
    void RegClickCheck(ClickCheck check);
    bool UnRegClickCheck(const ClickCheck& check);

    // The checks in registration order; false at the first that says false.
    bool CanClick(Engine::UI::IPointerClickHandler& handler, Engine::UI::BaseEventData& eventData) const;

    // The dispatch function this hook replaced; while it replaced none, the
    // function a click goes through now (the captured platform function
    // when the field holds the dispatcher). Stores nothing.
    ClickHandler originPointerClickHandler() const;

protected:
    void OnDestroy() override;

private:
    static void Dispatcher(Engine::UI::IPointerClickHandler& handler, Engine::UI::BaseEventData& eventData);
    static void CallListeners(const std::vector<ClickHandler>& listeners, Engine::UI::IPointerClickHandler& handler,
                              Engine::UI::BaseEventData& eventData);

    std::vector<ClickHandler> _onGlobalPointerClick;
    std::vector<ClickHandler> _onGlobalPointerPostClick;
    // Set while this hook counts as hooked: the captured platform function.
    ClickHandler _originPointerClickHandler;
    std::vector<ClickCheck> _checkConditions;
};

}  // namespace Common
