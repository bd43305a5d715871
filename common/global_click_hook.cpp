/*
 * Puts a static dispatcher in the place of the event system's click function and runs checks,
 * listeners and the captured original from it. Two process-wide values outlive the single hook:
 * the captured function and a weak reference to the last installer, which OnDestroy uses to decide
 * whether to restore the field. Registration only edits the hook's own vectors, so it may come
 * before or after TryHookGlobalPointerClick, but entries take part in clicks only while the
 * dispatcher is installed.
 */
#include "common/global_click_hook.h"

#include <algorithm>

#include "platform/engine/test_reset.h"

namespace Common {

namespace {

using Engine::UI::BaseEventData;
using Engine::UI::ExecuteEvents;
using Engine::UI::IPointerClickHandler;

// The platform's dispatch function, captured at the first install.
GlobalClickHook::ClickHandler& CapturedDispatch()
{
    static auto* captured = new GlobalClickHook::ClickHandler();  // never destroyed
    return *captured;
}

// The hook that installed the dispatcher last.
Engine::WeakRef<GlobalClickHook>& Installer()
{
    static auto* installer = new Engine::WeakRef<GlobalClickHook>();  // never destroyed
    return *installer;
}

// The initialiser registers the reset callback during static initialisation; the comma expression
// only supplies a value for the constant. Both process-wide values are cleared together, so the
// next install captures afresh.
[[maybe_unused]] const bool kResetRegistered = (Engine::RegisterTestReset("common.global_click_hook",
                                                                          [] {
                                                                              CapturedDispatch() = {};
                                                                              Installer().Reset();
                                                                          }),
                                                true);

template <class Listener>
bool RemoveLast(std::vector<Listener>& listeners, const Listener& listener)
{
    auto found = std::find(listeners.rbegin(), listeners.rend(), listener);
    if (found == listeners.rend()) return false;
    // base() of a reverse iterator lies one past its element, hence the step first: for a match at
    // index 2, found.base() is index 3 and next(found).base() is index 2.
    listeners.erase(std::next(found).base());
    return true;
}

}  // namespace

void GlobalClickHook::TryHookGlobalPointerClick()
{
    Engine::Ref<GlobalClickHook> hook = Instance();
    // A hook that already holds the captured function does not install again, even if other code
    // has changed the field since.
    if (hook->_originPointerClickHandler) return;
    const ClickHandler dispatcher(&Dispatcher);
    ClickHandler& captured = CapturedDispatch();
    if (!captured) {
        const ClickHandler& current = ExecuteEvents::pointerClickHandler();
        // Capturing the dispatcher itself would make it call itself without end, so the platform's
        // default function is taken when the field already holds it.
        captured = current == dispatcher ? ClickHandler(&ExecuteEvents::DefaultPointerClickHandler) : current;
    }
    hook->_originPointerClickHandler = captured;
    ExecuteEvents::pointerClickHandler(dispatcher);
    Installer() = hook;
}

void GlobalClickHook::RegGlobalPointerClick(ClickHandler clickHandler)
{
    if (clickHandler) _onGlobalPointerClick.push_back(std::move(clickHandler));
}

bool GlobalClickHook::UnRegGlobalPointerClick(const ClickHandler& clickHandler)
{
    return RemoveLast(_onGlobalPointerClick, clickHandler);
}

void GlobalClickHook::RegGlobalPointerPostClick(ClickHandler clickHandler)
{
    if (clickHandler) _onGlobalPointerPostClick.push_back(std::move(clickHandler));
}

bool GlobalClickHook::UnRegGlobalPointerPostClick(const ClickHandler& clickHandler)
{
    return RemoveLast(_onGlobalPointerPostClick, clickHandler);
}

void GlobalClickHook::RegClickCheck(ClickCheck check)
{
    if (check) _checkConditions.push_back(std::move(check));
}

bool GlobalClickHook::UnRegClickCheck(const ClickCheck& check)
{
    // Searches from the front, unlike RemoveLast: of two equal checks, the one asked earlier goes.
    auto found = std::find(_checkConditions.begin(), _checkConditions.end(), check);
    if (found == _checkConditions.end()) return false;
    _checkConditions.erase(found);
    return true;
}

bool GlobalClickHook::CanClick(IPointerClickHandler& handler, BaseEventData& eventData) const
{
    // A check may register or remove checks: ask the ones registered now.
    const std::vector<ClickCheck> checks = _checkConditions;
    // Gives true for an empty list, so a hook without checks lets every click through.
    return std::all_of(checks.begin(), checks.end(),
                       [&](const ClickCheck& check) { return check(handler, eventData); });
}

GlobalClickHook::ClickHandler GlobalClickHook::originPointerClickHandler() const
{
    if (_originPointerClickHandler) return _originPointerClickHandler;
    const ClickHandler& current = ExecuteEvents::pointerClickHandler();
    // Handing out the dispatcher here would send a caller back through the checks and listeners.
    return current == ClickHandler(&Dispatcher) ? CapturedDispatch() : current;
}

void GlobalClickHook::OnDestroy()
{
    if (Installer().InstanceID() == InstanceID()) {
        ExecuteEvents::pointerClickHandler(CapturedDispatch());
        Installer().Reset();
    }
    // From here on the hook counts as not hooked, and originPointerClickHandler() answers from the
    // current field.
    _originPointerClickHandler = {};
}

void GlobalClickHook::CallListeners(const std::vector<ClickHandler>& listeners, IPointerClickHandler& handler,
                                    BaseEventData& eventData)
{
    // A listener may register or remove listeners: call the ones registered now.
    const std::vector<ClickHandler> snapshot = listeners;
    // A listener removed by an earlier one is still called for this click, and one added now waits
    // for the next call of this function on its list.
    for (const ClickHandler& listener : snapshot) listener(handler, eventData);
}

void GlobalClickHook::Dispatcher(IPointerClickHandler& handler, BaseEventData& eventData)
{
    Engine::Ref<GlobalClickHook> hook = Instance();
    if (!hook->CanClick(handler, eventData)) return;
    CallListeners(hook->_onGlobalPointerClick, handler, eventData);
    // Set whenever the dispatcher is installed (TryHookGlobalPointerClick).
    CapturedDispatch()(handler, eventData);
    // The delivered click may have destroyed the hook, so the reference is tested again before its
    // list is read.
    if (hook) CallListeners(hook->_onGlobalPointerPostClick, handler, eventData);
}

}  // namespace Common
