/*
 * Brings process-wide state back in a fixed sequence: the callbacks registered by name go first,
 * then the engine's own statics one after another. The list of callbacks is not cleared by a
 * reset, so one registration serves every later call.
 */
#include "platform/engine/test_reset.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "platform/engine/application.h"
#include "platform/engine/dispatch_guard.h"
#include "platform/engine/frame_loop.h"
#include "platform/engine/host_messages.h"
#include "platform/engine/lifecycle.h"
#include "platform/engine/object_template.h"
#include "platform/engine/routine.h"
#include "platform/engine/scene.h"
#include "platform/engine/screen.h"
#include "platform/engine/singleton_table.h"
#include "platform/engine/time.h"

namespace Engine {

namespace {

using ResetList = std::vector<std::pair<std::string, std::function<void()>>>;

ResetList& Resets()
{
    static ResetList* resets = new ResetList();  // never destroyed
    return *resets;
}

}  // namespace

void RegisterTestReset(std::string name, std::function<void()> reset)
{
    ResetList& resets = Resets();
    // A replaced entry keeps its place in the order: after registering A, B and then A again, B
    // still runs before A.
    auto it = std::find_if(resets.begin(), resets.end(), [&](const auto& entry) { return entry.first == name; });
    if (it != resets.end()) {
        it->second = std::move(reset);
    } else {
        resets.emplace_back(std::move(name), std::move(reset));
    }
}

void ResetEngineForTests()
{
    // Iterates over a copy, because a callback that calls RegisterTestReset could otherwise
    // invalidate the iterators. An entry added that way first runs at the next reset.
    const ResetList resets = Resets();
    for (auto it = resets.rbegin(); it != resets.rend(); ++it) Detail::InvokeGuarded(it->second);

    SingletonTable::ResetForTests();
    RoutineScheduler::Main().Clear();
    SceneManager::ResetForTests();
    Lifecycle::ResetForTests();
    HostMessages::ResetForTests();
    FrameLoop::ResetForTests();
    ObjectTemplates::ResetForTests();
    Time::ResetForTests();
    Application::ResetForTests();
    Screen::ResetForTests();
}

}  // namespace Engine
